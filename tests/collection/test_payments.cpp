// Payments at the desk, the arrears and the takings lists, and the upgrade
// of a version 5 file, on a fresh database.
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/schema.h"
#include "data/sqlengine.h"
#include "scratchdir.h"
#include "faulttrigger.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// Every receipt in this file has this lbmc, and payments name it alongside the sjxh.
const QString kCat = QStringLiteral("销售单");

struct Db : TestDatabase
{
    void exec(const QString &sql) const { TestSql::exec(sql); }
    qint64 count(const QString &sql) const { return TestSql::value(sql).toLongLong(); }
    QString fkzt(const QString &table, const QString &sjxh) const
    {
        const QVariant v = TestSql::value(QStringLiteral("select fkzt from %1 where sjxh= :s").arg(table), {{"s", sjxh}});
        return v.isValid() ? v.toString() : QStringLiteral("<none>");
    }
};

// The receipt fields a test sets. It is unpaid and current unless the test says otherwise.
struct Bill
{
    QString sjxh;
    QString cmc;
    QString bhh;
    QString bhmc;
    QString nf;
    QString yf;
    double cost;
    QString fkzt = ReceiptTerms::kUnpaid;
    bool archived = false;
};

// Stores the receipt as a current one; an archived one is then moved as
// archiving moves rows (whole, with every column).
void store(const Bill &b)
{
    ReceiptRow row;
    row.sjxh = b.sjxh;
    row.lbmc = kCat;
    row.cmc = b.cmc;
    row.bhh = b.bhh;
    row.bhmc = b.bhmc;
    row.nf = b.nf;
    row.yf = b.yf;
    row.cost = b.cost;
    row.fkzt = b.fkzt;
    // yf is padded to two digits, so nf "2024" with yf "2" gives rq "2024-02-01".
    row.rq = b.nf + QStringLiteral("-") + b.yf.rightJustified(2, QLatin1Char('0')) + QStringLiteral("-01");
    Receipts::insert(DemoDM(), row);
    if (b.archived) {
        const TNamedQuery::Binds key{{"sjxh", b.sjxh}};
        // select * copies the row column by column in order, so P_ORDERDBAK must have the same
        // columns in the same order as P_ORDERD.
        DemoDM().qup.run(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD where sjxh= :sjxh"), key);
        DemoDM().qup.run(QStringLiteral("delete from P_ORDERD where sjxh= :sjxh"), key);
    }
}

// Two communities, current and archived receipts, paid and unpaid, months
// across a year's end and a month written with and without its zero.
const QList<Bill> &fixtureBills()
{
    // Built once and shared by every test that stores it. The unpaid receipts are 1, 2 and 3 for
    // A01 (100.5 + 80.25 + 90 = 270.75), 5, 6 and 8, which makes 6 receipts totalling 419.55.
    // Receipts 4 and 7 are paid and never listed.
    static const QList<Bill> bills{
        {"00000001", "东区", "A01", "张三", "2023", "12", 100.5, ReceiptTerms::kUnpaid, true},
        {"00000002", "东区", "A01", "张三", "2024", "01", 80.25, ReceiptTerms::kUnpaid, true},
        {"00000003", "东区", "A01", "张三", "2024", "2", 90, ReceiptTerms::kUnpaid, false},
        {"00000004", "东区", "A02", "李四", "2024", "01", 70, ReceiptTerms::kPaid, true},
        {"00000005", "东区", "A02", "李四", "2024", "02", 60, ReceiptTerms::kUnpaid, false},
        {"00000006", "西区", "B01", "王五", "2024", "01", 55.5, ReceiptTerms::kUnpaid, true},
        {"00000007", "西区", "B01", "王五", "2024", "02", 44, ReceiptTerms::kPaid, false},
        {"00000008", "西区", "B02", "张三丰", "2024", "03", 33.3, ReceiptTerms::kUnpaid, false},
    };
    return bills;
}

// Renders a line as "cmc/bhh/bhmc months sum [sjxh,...]" with the sum at two decimals, for example
// "东区/A02/李四 1 60.00 [00000005]".
QString lineText(const Payments::ArrearsLine &l)
{
    QStringList months;
    for (const auto &r : l.receipts)
        months << r.sjxh;
    return QStringLiteral("%1/%2/%3 %4 %5 [%6]")
        .arg(l.cmc, l.bhh, l.bhmc)
        .arg(l.months)
        .arg(l.sum, 0, 'f', 2)
        .arg(months.join(QLatin1Char(',')));
}

// A moment in March 2024, always at minute 5, so at(5, 10) is stored as "2024-03-05 10:05:00".
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 5, 0));
}

} // namespace

class TestPayments : public QObject
{
    Q_OBJECT

private slots:
    // A receipt is paid once, wherever it is; a receipt entered at the desk
    // (paid when it was made) and a missing one cannot be paid.
    void payOnceOnly_data()
    {
        // Each check below runs once with the receipts current and once with them archived.
        QTest::addColumn<bool>("archived");
        QTest::newRow("current") << false;
        QTest::newRow("archived") << true;
    }
    void payOnceOnly()
    {
        QFETCH(bool, archived);
        Db db;
        store({"00000001", "东区", "A01", "张三", "2024", "03", 123.45, ReceiptTerms::kUnpaid, archived});
        store({"00000002", "东区", "A02", "李四", "2024", "03", 10, ReceiptTerms::kPaid, archived});
        // fkzt is checked in whichever table the receipt lives in.
        const QString table = archived ? Receipts::kHistoryTable : Receipts::kCurrentTable;

        // The payment's je is the receipt's cost, and its sksj is the given time in full.
        const Payments::Payment p = PayAs("收款员甲", DemoDM(), "00000001", kCat, "微信", at(5, 10));
        QCOMPARE(p.je, 123.45);
        QCOMPARE(p.sksj, QStringLiteral("2024-03-05 10:05:00"));
        QCOMPARE(db.fkzt(table, "00000001"), ReceiptTerms::kPaid);
        const auto stored = Payments::paymentOf(DemoDM(), "00000001", kCat);
        QVERIFY(stored);
        QCOMPARE(stored->skfs, QStringLiteral("微信"));
        QCOMPARE(stored->skr, QStringLiteral("收款员甲"));

        // Returns the refusal message, or an empty string when the payment went through.
        const auto refused = [](const QString &sjxh, const QString &method) -> QString {
            try {
                PayAs("收款员乙", DemoDM(), sjxh, kCat, method, at(6, 9));
            } catch (const AppError &e) {
                return e.message();
            }
            return QString();
        };
        // A second payment is refused, and the message names the time of the first. A receipt
        // stored as already paid, a missing sjxh and the method 支票 are refused with their own
        // messages, and skjlb keeps its one row.
        const QString again = refused("00000001", "现金");
        QVERIFY2(again.contains(QStringLiteral("不能重复收款")) && again.contains("2024-03-05 10:05:00"), qPrintable(again));
        QVERIFY(refused("00000002", "现金").contains(QStringLiteral("不能收款")));
        QVERIFY(refused("00000099", "现金").contains(QStringLiteral("找不到收据")));
        QVERIFY(refused("00000001", "支票").contains(QStringLiteral("无效")));
        QCOMPARE(db.count("select count(*) as expr1001 from skjlb"), 1);
        QCOMPARE(db.fkzt(table, "00000002"), ReceiptTerms::kPaid);

        // The database itself keeps one payment per receipt.
        bool rejected = false;
        try {
            // This insert bypasses Payments, so it tests the database's own rule of one skjlb row
            // per receipt. The rejection surfaces as an AppError, and no transaction may be left
            // open.
            db.exec("insert into skjlb(sksj, skr, skfs, je, sjxh, lbmc) values('2024-03-07 08:00:00', 'x', '现金', 1, '00000001', '销售单')");
        } catch (const AppError &) {
            rejected = true;
        }
        QVERIFY(rejected);
        QCOMPARE(DemoDM().transactionDepth(), 0);
    }

    // The payment and the receipt's new state are stored together: a failure
    // at either step leaves neither.
    void paymentAndStateTogether_data()
    {
        // The fault is raised either on the payment insert or on the fkzt update of the table that
        // holds the receipt.
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("table");
        QTest::newRow("payment fails") << false << "INSERT" << "skjlb";
        QTest::newRow("state of a current receipt fails") << false << "UPDATE OF fkzt" << "P_ORDERD";
        QTest::newRow("state of an archived receipt fails") << true << "UPDATE OF fkzt" << "P_ORDERDBAK";
    }
    void paymentAndStateTogether()
    {
        QFETCH(bool, archived);
        QFETCH(QString, event);
        QFETCH(QString, table);
        Db db;
        store({"00000001", "东区", "A01", "张三", "2024", "03", 50, ReceiptTerms::kUnpaid, archived});
        // The failure message must carry the text given here, so the catch below can tell the
        // injected fault apart from any other error.
        QVERIFY(FaultTrigger::create("fault", event, table, "injected fault"));
        bool failed = false;
        try {
            PayAs("甲", DemoDM(), "00000001", kCat, "现金", at(5, 10));
        } catch (const AppError &e) {
            failed = e.message().contains(QStringLiteral("injected fault"));
        }
        QVERIFY(failed);
        // After the failure, no transaction is open, skjlb is empty and the receipt is still
        // unpaid, so both steps were undone together.
        QCOMPARE(DemoDM().transactionDepth(), 0);
        QCOMPARE(db.count("select count(*) as expr1001 from skjlb"), 0);
        QCOMPARE(db.fkzt(archived ? Receipts::kHistoryTable : Receipts::kCurrentTable, "00000001"), ReceiptTerms::kUnpaid);
        // Once the fault is gone the same receipt can be paid.
        QVERIFY(FaultTrigger::drop("fault", table));
        PayAs("甲", DemoDM(), "00000001", kCat, "现金", at(5, 11));
        QCOMPARE(db.count("select count(*) as expr1001 from skjlb"), 1);
    }

    void arrearsListExactlyTheUnpaid_data()
    {
        // from and to are yyyymm numbers, and 0 leaves that end open. household matches part of
        // bhmc or bhh, as the 张三 and A02 rows show.
        QTest::addColumn<QString>("cmc");
        QTest::addColumn<QString>("household");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("total");
        QTest::newRow("all") << "" << "" << 0 << 0
            << QStringList{"东区/A01/张三 3 270.75 [00000001,00000002,00000003]", "东区/A02/李四 1 60.00 [00000005]",
                           "西区/B01/王五 1 55.50 [00000006]", "西区/B02/张三丰 1 33.30 [00000008]"}
            << 6 << 419.55;
        QTest::newRow("community") << "西区" << "" << 0 << 0
            << QStringList{"西区/B01/王五 1 55.50 [00000006]", "西区/B02/张三丰 1 33.30 [00000008]"} << 2 << 88.8;
        QTest::newRow("name part") << "" << "张三" << 0 << 0
            << QStringList{"东区/A01/张三 3 270.75 [00000001,00000002,00000003]", "西区/B02/张三丰 1 33.30 [00000008]"}
            << 4 << 304.05;
        QTest::newRow("household number") << "" << "A02" << 0 << 0 << QStringList{"东区/A02/李四 1 60.00 [00000005]"}
            << 1 << 60.0;
        // % finds nothing, so the text is matched literally rather than as a LIKE pattern.
        QTest::newRow("wildcards are plain text") << "" << "%" << 0 << 0 << QStringList{} << 0 << 0.0;
        // 202312 to 202401 takes in 00000001 and 00000002 of A01 (180.75) and 00000006 of B01
        // (55.50), for 3 receipts totalling 236.25.
        QTest::newRow("months across the year's end") << "" << "" << 202312 << 202401
            << QStringList{"东区/A01/张三 2 180.75 [00000001,00000002]", "西区/B01/王五 1 55.50 [00000006]"} << 3
            << 236.25;
        // 00000003 has yf "2", yet it falls within 202402.
        QTest::newRow("from a month written without zero") << "东区" << "" << 202402 << 202402
            << QStringList{"东区/A01/张三 1 90.00 [00000003]", "东区/A02/李四 1 60.00 [00000005]"} << 2 << 150.0;
    }
    void arrearsListExactlyTheUnpaid()
    {
        QFETCH(QString, cmc);
        QFETCH(QString, household);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, lines);
        QFETCH(int, count);
        QFETCH(double, total);
        Db db;
        for (const Bill &b : fixtureBills())
            store(b);
        // The filter fields are given in the order cmc, household, from, to.
        const Payments::Arrears a = Payments::arrears(DemoDM(), {cmc, household, from, to});
        QStringList got;
        for (const auto &l : a.lines)
            got << lineText(l);
        QCOMPARE(got, lines);
        QCOMPARE(a.count, count);
        QCOMPARE(a.total, total);

        // Paying takes a receipt off the list, archived or not.
        PayAs("甲", DemoDM(), "00000001", kCat, "现金", at(1, 9));
        PayAs("甲", DemoDM(), "00000003", kCat, "现金", at(1, 9));
        const Payments::Arrears after = Payments::arrears(DemoDM(), {});
        QCOMPARE(lineText(after.lines.first()), QStringLiteral("东区/A01/张三 1 80.25 [00000002]"));
        QCOMPARE(after.count, 4);
    }

    // An opening month billed at 0.00 is owed by no one: not a line, not a
    // month, not a receipt of the count; household numbers come in the
    // order people read them.
    void arrearsWithoutZeroBillsInNaturalOrder()
    {
        Db db;
        // The 0 bills and the 0.004 bill, which is below a cent, are left out. 孙八, who owes only a
        // 0 bill, disappears entirely, and the rest total 8 + 15.5 + 20 = 43.5. Ordering by number
        // puts 1-10, 2-101 and 10-202 in that sequence, where ordering by text would put 10-202
        // first.
        for (const Bill &b : QList<Bill>{
                 {"00000011", "阳光小区", "10-202", "赵六", "2026", "08", 0, ReceiptTerms::kUnpaid, true},
                 {"00000012", "阳光小区", "10-202", "赵六", "2026", "09", 20, ReceiptTerms::kUnpaid, false},
                 {"00000013", "阳光小区", "2-101", "钱七", "2026", "08", 0.004, ReceiptTerms::kUnpaid, false},
                 {"00000014", "阳光小区", "2-101", "钱七", "2026", "09", 15.5, ReceiptTerms::kUnpaid, false},
                 {"00000015", "阳光小区", "1-9", "孙八", "2026", "08", 0, ReceiptTerms::kUnpaid, false},
                 {"00000016", "阳光小区", "1-10", "周九", "2026", "09", 8, ReceiptTerms::kUnpaid, false},
             })
            store(b);
        const Payments::Arrears a = Payments::arrears(DemoDM(), {});
        QStringList got;
        for (const auto &l : a.lines)
            got << lineText(l);
        QCOMPARE(got, (QStringList{"阳光小区/1-10/周九 1 8.00 [00000016]", "阳光小区/2-101/钱七 1 15.50 [00000014]",
                                   "阳光小区/10-202/赵六 1 20.00 [00000012]"}));
        QCOMPARE(a.count, 3);
        QCOMPARE(a.total, 43.5);
        // Filtered to the month of the opening bills: nothing owed.
        const Payments::Arrears opening = Payments::arrears(DemoDM(), {{}, {}, 202608, 202608});
        QCOMPARE(opening.lines.size(), 0);
        QCOMPARE(opening.count, 0);
    }

    // The arrears query reads the unpaid receipts through their own index.
    void arrearsUseTheUnpaidIndex()
    {
        Db db;
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
        if (SqlEngine::isServer(QSqlDatabase::database(TDemoDM::kConnectionName)))
            QSKIP("the plan asked for is the file engine's; the server plans a table this small by a scan");
        for (const QString &t : {QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK")}) {
            // In SQLite's EXPLAIN QUERY PLAN result, column 3 is the detail text. For both tables
            // the detail must name the index called after the table with the suffix _unpaid.
            QVERIFY(q.exec(QStringLiteral("explain query plan select cost from %1 where fkzt = '未付款' and cmc = 'x'").arg(t)));
            QString plan;
            while (q.next())
                plan += q.value(3).toString();
            QVERIFY2(plan.contains(t + QStringLiteral("_unpaid")), qPrintable(plan));
        }
    }

    void takingsByMethod()
    {
        Db db;
        // sjxh runs from 00000001 to 00000006, and the cost is 10·i + 0.25, so 10.25 up to 60.25.
        // Even-numbered receipts are archived, and 00000006 stays unpaid.
        for (int i = 1; i <= 6; ++i)
            store({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), "东区", QStringLiteral("A%1").arg(i),
                   QStringLiteral("户%1").arg(i), "2024", "02", 10.0 * i + 0.25, ReceiptTerms::kUnpaid, i % 2 == 0});
        // Every time is at minute 5, so 23:05 on the 4th and 00:05 on the 6th lie just outside the
        // 5th, while 00:05 and 23:05 on the 5th fall inside it.
        PayAs("甲", DemoDM(), "00000001", kCat, "现金", at(4, 23));   // the day before
        PayAs("甲", DemoDM(), "00000002", kCat, "现金", at(5, 0));
        PayAs("乙", DemoDM(), "00000003", kCat, "微信", at(5, 12));
        PayAs("乙", DemoDM(), "00000004", kCat, "现金", at(5, 23));
        PayAs("甲", DemoDM(), "00000005", kCat, "银行转账", at(6, 0)); // the day after

        // Formats the per-method lines, then each payment as the last digit of its sjxh followed
        // by its bhmc, then the count and the total.
        const auto text = [](const Payments::Takings &t) {
            QStringList out;
            for (const auto &m : t.byMethod)
                out << QStringLiteral("%1 %2 %3").arg(m.method).arg(m.count).arg(m.sum, 0, 'f', 2);
            QStringList rows;
            for (const auto &r : t.rows)
                rows << r.payment.sjxh.right(1) + r.bhmc;
            return QStringLiteral("%1 | %2 | %3 %4").arg(out.join(", "), rows.join(","), QString::number(t.count), QString::number(t.total, 'f', 2));
        };
        // On the 5th: 现金 20.25 + 40.25 = 60.50 and 微信 30.25, for 3 payments totalling 90.75.
        // Filtering by 乙 keeps receipts 3 and 4 (70.50). 甲 over the 4th to the 6th has receipts 1,
        // 2 and 5, with 现金 10.25 + 20.25 = 30.50. An empty range formats as empty lists with 0
        // 0.00.
        QCOMPARE(text(Payments::takings(DemoDM(), {QDate(2024, 3, 5), QDate(2024, 3, 5), {}})),
                 QStringLiteral("现金 2 60.50, 微信 1 30.25 | 2户2,3户3,4户4 | 3 90.75"));
        QCOMPARE(text(Payments::takings(DemoDM(), {QDate(2024, 3, 5), QDate(2024, 3, 5), "乙"})),
                 QStringLiteral("现金 1 40.25, 微信 1 30.25 | 3户3,4户4 | 2 70.50"));
        QCOMPARE(text(Payments::takings(DemoDM(), {QDate(2024, 3, 4), QDate(2024, 3, 6), "甲"})),
                 QStringLiteral("现金 2 30.50, 银行转账 1 50.25 | 1户1,2户2,5户5 | 3 80.75"));
        QCOMPARE(text(Payments::takings(DemoDM(), {QDate(2024, 3, 7), QDate(2024, 3, 31), {}})), QStringLiteral(" |  | 0 0.00"));
    }

    // A file of the previous version gets the payments table and indexes;
    // every receipt, current, archived and deleted, is still there as it was.
    void upgradeFromVersion5()
    {
        if (TDemoDM::connection().isServer())
            QSKIP("an old file is upgraded where it lies: the file engine only");
        ScratchDir dir;
        const QString path = dir.file(TDemoDM::kDatabaseFileName);
        QStringList before;
        QMap<QString, QString> columns;
        {
            // Writes a version 5 file at the path the data module opens.
            QVERIFY(OldDatabase::write(path, 5, false));
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v5"));
            old.setDatabaseName(path);
            QVERIFY(old.open());
            QSqlQuery q(old);
            int n = 0;
            // Fills all three tables with one paid and one unpaid row each. n runs from 1 to 6,
            // giving sjxh 00000001 to 00000006, a cost of n × 1.25, and pxxh n. dj and jed carry
            // four decimals so that any change to them shows in the comparison.
            for (const QString &t : {QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del")})
                for (const QString &state : {ReceiptTerms::kPaid, ReceiptTerms::kUnpaid}) {
                    ++n;
                    QVERIFY(q.exec(QStringLiteral("insert into %1(sjxh, lbmc, bhmc, cmc, nf, yf, cost, fkzt, rq, pxxh, dj, jed) "
                                                  "values('%2', '销售单', '户%2', '东区', '2024', '03', %3, '%4', '2024-03-01', %5, 0.5123, 12.3456)")
                                   .arg(t, QString::number(n).rightJustified(8, QLatin1Char('0')))
                                   .arg(n * 1.25)
                                   .arg(state)
                                   .arg(n)));
                }
            // The query is finished before the records are read and the connection is closed.
            q.finish();
            // The columns the file had: later versions add their own.
            for (const QString &t : {QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del")}) {
                QStringList names;
                const QSqlRecord record = old.record(t);
                for (int c = 0; c < record.count(); ++c)
                    names << record.fieldName(c);
                columns[t] = names.join(QLatin1Char(','));
                before << TestSql::rows(old, t, columns[t]);
            }
            old.close();
        }
        // Removed only after every object using the connection has left scope.
        QSqlDatabase::removeDatabase(QStringLiteral("v5"));

        TDemoDM dm;
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
        // The opened file must report the current schema version through user_version.
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        QCOMPARE(q.value(0).toInt(), Schema::currentVersion());
        q.finish();
        QStringList after;
        for (const QString &t : {QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del")})
            after << TestSql::rows(QSqlDatabase::database(TDemoDM::kConnectionName), t, columns[t]);
        QCOMPARE(after.size(), 6);
        QCOMPARE(after, before);
        // The upgraded file takes payments and lists its arrears.
        QCOMPARE(Payments::arrears(dm, {}).count, 2);
        PayAs("甲", dm, "00000002", kCat, "支付宝", at(5, 10));
        QCOMPARE(Payments::arrears(dm, {}).count, 1);
    }
};

QTEST_GUILESS_MAIN(TestPayments)
#include "test_payments.moc"
