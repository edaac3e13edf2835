// The check of the log and the register on a receipt book made through the
// stores: it holds as the program left it, and each way of changing the
// file behind the program's back (as with the sqlite3 shell) is found and
// named.
#include "bookfixture.h"
#include "data/bookcheck.h"
#include "data/eventlog.h"
#include "scratchdir.h"
#include "enginesql.h"
#include "testdatabase.h"

#include <QTest>

// Checks that the book check passes on the fixture book and on an upgraded older file. The
// data-driven case changes the fixture directly and expects a failure whose findings contain a
// given text.
class TestBookCheck : public QObject
{
    Q_OBJECT
private slots:
    void holdsAsTheProgramLeftIt();
    void holdsOnAnOlderFileUpgraded();
    void findsWhatWasChanged_data();
    void findsWhatWasChanged();
};

void TestBookCheck::holdsAsTheProgramLeftIt()
{
    TestDatabase db;
    BookFixture::build();
    const BookCheck::Result result = BookCheck::run(DemoDM());
    QVERIFY2(result.ok(), qPrintable(result.findings.join(QLatin1Char('\n'))));
    QVERIFY(result.chain.ok);
    // Every action logs a row, so the chain is longer than the ten numbers.
    QVERIFY(result.chain.rows > 10);
    QCOMPARE(result.numbers, 10);
    // Nine receipts, not ten: lost 00000010 has a number in the register but no receipt.
    QCOMPARE(result.receipts, 9);
    QVERIFY(BookCheck::summary(result).startsWith(QStringLiteral("核对无误")));
}

void TestBookCheck::holdsOnAnOlderFileUpgraded()
{
    // A file in use from before the register and the log: the upgrade takes
    // its receipts in, and the book then holds.
    ScratchDir dir;
    QVERIFY(OldDatabase::write(TDemoDM::databasePath(), 5, true));
    TDemoDM dm;
    QVERIFY(dm.open());
    // The skip comes only after the older file has been written and opened.
    if (EngineSql::onServer())
        QSKIP("a database of an older version is a SQLite file; a server database starts at the current version");
    const BookCheck::Result result = BookCheck::run(dm);
    QVERIFY2(result.ok(), qPrintable(result.findings.join(QLatin1Char('\n'))));
    QCOMPARE(result.numbers, 6);
    QCOMPARE(result.receipts, 6);
}

void TestBookCheck::findsWhatWasChanged_data()
{
    QTest::addColumn<QStringList>("statements");
    // Each entry may hold several statements joined by "; ". findsWhatWasChanged splits them and
    // runs them in order.
    QTest::addColumn<QString>("finding");   // a part of one finding
    // Rows that alter the log table czrzb drop both of its triggers first, so that the update or
    // delete reaches the table.
    const QString dropTriggers = QStringLiteral("drop trigger czrzb_no_update; drop trigger czrzb_no_delete");
    QTest::newRow("a log row edited")
        << QStringList{dropTriggers, "update czrzb set nr = replace(nr, '读数抄错', '客户要求') where lx = '作废'"}
        << "的内容与它的校验值不符";
    // Deleting log row 3 leaves a gap that is reported at the next row, 4.
    QTest::newRow("a log row removed")
        << QStringList{dropTriggers, "delete from czrzb where xh = 3"} << "日志第 4 行之前缺少第 3 行";
    QTest::newRow("a voided receipt edited")
        << QStringList{"update p_orderd_del set cost = 1.5 where sjxh = '00000002'"}
        << "收据号 00000002（销售单）（作废收据）的内容与日志第";
    QTest::newRow("a paid receipt edited in the history")
        << QStringList{"update P_ORDERDBAK set jed = 99, cost = 99 where sjxh = '00000004'"}
        << "收据号 00000004（销售单）（历史收据）的内容与日志第";
    // Copies current receipt 00000008 into the voided table. The new iid is one past the largest
    // there, or 1 if the table is empty.
    QTest::newRow("a number in two tables")
        << QStringList{"insert into p_orderd_del(iid, sjxh, lbmc, bhmc, cost) select"
                       " (select coalesce(max(iid), 0) + 1 from p_orderd_del), sjxh, lbmc, bhmc, cost from P_ORDERD"
                       " where sjxh = '00000008'"}
        << "收据号 00000008（销售单）同时出现在当前收据和作废收据中";
    QTest::newRow("a number twice in one table")
        << QStringList{"insert into P_ORDERDBAK(iid, sjxh, lbmc, bhmc, cost) select"
                       " (select max(iid) + 1 from P_ORDERDBAK), sjxh, lbmc, bhmc, cost from P_ORDERDBAK"
                       " where sjxh = '00000001'"}
        << "收据号 00000001（销售单）在历史收据中出现了两次";
    QTest::newRow("a number gone from the register")
        << QStringList{"delete from bciidb where sjxh = '00000006'"} << "销售单有 1 个号码不在号码登记中（缺号）：00000006";
    QTest::newRow("a number without a state")
        << QStringList{"update bciidb set zt = null where sjxh = '00000009'"} << "收据号 00000009（销售单）在号码登记中没有状态";
    QTest::newRow("an unknown state")
        << QStringList{"update bciidb set zt = '已删除' where sjxh = '00000009'"} << "登记状态“已删除”不是有效状态";
    // The register holds numbers up to 00000010, so a counter of 4 is below an issued number.
    QTest::newRow("the counter set back")
        << QStringList{"update sjxhb set sjxh = 4"} << "销售单的收据号计数器是 00000004，小于已登记的号码 00000010";
    QTest::newRow("voided in the register, kept as issued")
        << QStringList{"update bciidb set zt = '作废' where sjxh = '00000001'"}
        << "收据号 00000001（销售单）登记为作废，收据却在历史收据中";
    QTest::newRow("issued in the register, kept as voided")
        << QStringList{"update bciidb set zt = '已开', nf = null where sjxh = '00000005'"}
        << "收据号 00000005（销售单）登记为已开，收据却在作废收据中";
    QTest::newRow("lost in the register, kept")
        << QStringList{"update bciidb set zt = '丢失' where sjxh = '00000004'"}
        << "收据号 00000004（销售单）登记为丢失，收据却在历史收据中";
    QTest::newRow("issued in the register, nowhere")
        << QStringList{"delete from P_ORDERD where sjxh = '00000009'"} << "收据号 00000009（销售单）登记为已开，却找不到这张收据";
    // Number 11 is registered and the counter is moved to 11 first. The current receipt 00000012
    // is then inserted with no register row.
    QTest::newRow("a receipt not registered")
        << QStringList{"insert into bciidb(sjxh, lbmc, zt) values('00000011', '销售单', '作废')",
                       "update sjxhb set sjxh = 11",
                       "insert into P_ORDERD(sjxh, lbmc, bhmc, cost) values('00000012', '销售单', '住户9', 5)"}
        << "收据号 00000012（销售单）（当前收据）不在号码登记中";
    // Renaming 00000009's household to 住户1 gives 住户1 two live receipts for 2024年02月: numbers 8 and
    // 9.
    QTest::newRow("two live receipts of one month")
        << QStringList{"update bciidb set nf = null, yf = null where sjxh = '00000009'",
                       "update P_ORDERD set bhmc = '住户1' where sjxh = '00000009'"}
        << "用户“住户1”2024年02月（销售单）有多张有效收据：";
}

void TestBookCheck::findsWhatWasChanged()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, finding);
    TestDatabase db;
    BookFixture::build();
    for (const QString &statement : std::as_const(statements))
        for (const QString &one : statement.split(QStringLiteral("; "))) {
            // The prefix "drop trigger " is 13 characters, so mid(13) leaves only the trigger
            // name, such as czrzb_no_update. That name goes to EngineSql::dropTrigger for the log
            // table, and every other statement goes to TestSql::exec.
            if (one.startsWith(QLatin1String("drop trigger ")))
                EngineSql::dropTrigger(one.mid(13), EventLog::kTable);
            else
                TestSql::exec(one);
        }

    const BookCheck::Result result = BookCheck::run(DemoDM());
    QVERIFY(!result.ok());
    const QString all = result.findings.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(finding), qPrintable(all));
    QVERIFY(BookCheck::summary(result).contains(result.findings.first()));
    // The report's last line carries the number of the last finding: with 3 findings it contains
    // "3. ".
    QVERIFY(BookCheck::reportLines(result).last().contains(QStringLiteral("%1. ").arg(result.findings.size())));
}

QTEST_GUILESS_MAIN(TestBookCheck)
#include "test_bookcheck.moc"
