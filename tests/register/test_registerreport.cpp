// The register report on a receipt book made through the stores: every
// number of the range once with its state and its receipt's data, counts
// that add up, and a number removed behind the program's back shown as 缺号.
#include "bookfixture.h"
#include "common/apperror.h"
#include "data/numberregister.h"
#include "data/registerreport.h"
#include "testdatabase.h"

#include <QTest>

using BookFixture::kCategory;

namespace {

QString field(const RegisterReport::Line &line, const QString &name)
{
    return RegisterReport::line(line).value(int(RegisterReport::fields().indexOf(name)));
}

// The counts a list of states gives, in the report's order.
QList<std::pair<QString, qint64>> countsOf(const QStringList &states)
{
    QList<std::pair<QString, qint64>> counts;
    for (const QString &s : NumberRegister::states() + QStringList{NumberRegister::kMissing})
        counts.append({s, states.count(s)});
    return counts;
}

} // namespace

class TestRegisterReport : public QObject
{
    Q_OBJECT
private slots:
    void everyNumberOnceWithItsState();
    void numberRemovedBehindTheProgramIsMissing_data();
    void numberRemovedBehindTheProgramIsMissing();
    void range_data();
    void range();
    void fileRows();
};

void TestRegisterReport::everyNumberOnceWithItsState()
{
    TestDatabase db;
    const QList<BookFixture::Expected> expected = BookFixture::build();
    const RegisterReport::Report report = RegisterReport::build(DemoDM(), kCategory);

    QCOMPARE(report.first, 1);
    QCOMPARE(report.last, 10);
    QCOMPARE(report.lines.size(), expected.size());
    QStringList states;
    for (int i = 0; i < expected.size(); ++i) {
        const RegisterReport::Line &l = report.lines[i];
        const BookFixture::Expected &e = expected[i];
        QCOMPARE(l.sjxh, e.sjxh);
        QCOMPARE(l.state, e.state);
        QCOMPARE(l.bhmc, e.bhmc);
        QCOMPARE(field(l, QStringLiteral("月份")), e.month);
        QCOMPARE(l.where, e.where);
        QCOMPARE(l.prints, e.prints);
        QVERIFY2(!l.issuer.isEmpty() && !l.issuedAt.isEmpty(), qPrintable(l.sjxh));
        states << l.state;
    }
    QCOMPARE(report.counts, countsOf(states));
    qint64 sum = 0;
    for (const auto &c : report.counts)
        sum += c.second;
    QCOMPARE(sum, report.size());

    // What a void and a reversal record, and the amount of a voided receipt
    // taken from its copy.
    QCOMPARE(report.lines[1].reason, QStringLiteral("读数抄错"));
    QCOMPARE(field(report.lines[1], QStringLiteral("金额")), QStringLiteral("20.50"));
    QCOMPARE(report.lines[2].linked, QStringLiteral("00000007"));
    QCOMPARE(report.lines[6].linked, QStringLiteral("00000003"));
    QCOMPARE(report.lines[2].reason, QStringLiteral("金额有误"));
    QCOMPARE(report.lines[9].reason, QStringLiteral("恢复备份"));
}

void TestRegisterReport::numberRemovedBehindTheProgramIsMissing_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<qint64>("last");   // the range's end; 0: the default
    QTest::addColumn<bool>("alsoRegister");   // its register row removed too
    QTest::newRow("issued, in the middle") << "00000006" << qint64(0) << true;
    QTest::newRow("voided") << "00000002" << qint64(0) << true;
    QTest::newRow("current, with a range") << "00000009" << qint64(10) << true;
    QTest::newRow("the last, with a range") << "00000010" << qint64(10) << true;
    // The register row left as it was: a state whose receipt is gone is no state.
    QTest::newRow("issued, receipt only") << "00000006" << qint64(0) << false;
    QTest::newRow("current, receipt only") << "00000009" << qint64(0) << false;
    QTest::newRow("voided, copy only") << "00000002" << qint64(0) << false;
    QTest::newRow("reversed, receipt only") << "00000003" << qint64(0) << false;
}

void TestRegisterReport::numberRemovedBehindTheProgramIsMissing()
{
    QFETCH(QString, number);
    QFETCH(qint64, last);
    QFETCH(bool, alsoRegister);
    TestDatabase db;
    BookFixture::build();
    // As with the sqlite3 shell: the receipt (and its register row) go.
    for (const char *table : {"P_ORDERD", "P_ORDERDBAK", "p_orderd_del", "bciidb"})
        if (alsoRegister || QLatin1String(table) != QLatin1String("bciidb"))
            TestSql::exec(QStringLiteral("delete from %1 where sjxh = :s").arg(QLatin1String(table)), {{"s", number}});

    const RegisterReport::Report report = RegisterReport::build(DemoDM(), kCategory, 0, last);
    QCOMPARE(report.lines.size(), 10);
    const RegisterReport::Line &gone = report.lines[number.toInt() - 1];
    QCOMPARE(gone.sjxh, number);
    QCOMPARE(gone.state, NumberRegister::kMissing);
    QCOMPARE(report.count(NumberRegister::kMissing), 1);
    qint64 sum = 0;
    for (const auto &c : report.counts)
        sum += c.second;
    QCOMPARE(sum, 10);
    QVERIFY(RegisterReport::countsText(report).contains(QStringLiteral("缺号 1")));
}

void TestRegisterReport::range_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("numbers");   // empty with refusal
    QTest::addColumn<QString>("refusal");
    QTest::newRow("defaults") << "" << "" << QStringList{"00000001", "00000010"} << "";
    QTest::newRow("part") << "3" << "00000005" << QStringList{"00000003", "00000005"} << "";
    QTest::newRow("beyond the issued") << "9" << "12" << QStringList{"00000009", "00000012"} << "";
    QTest::newRow("from only") << "00000008" << "" << QStringList{"00000008", "00000010"} << "";
    QTest::newRow("turned round") << "5" << "3" << QStringList() << "起始号码 00000005 大于截止号码 00000003";
    QTest::newRow("not a number") << "12a" << "" << QStringList() << "起始号码应为";
    QTest::newRow("zero") << "" << "0" << QStringList() << "截止号码应为";
}

void TestRegisterReport::range()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, numbers);
    QFETCH(QString, refusal);
    TestDatabase db;
    BookFixture::build();
    try {
        const RegisterReport::Report report =
            RegisterReport::build(DemoDM(), kCategory, RegisterReport::boundOf(from, QStringLiteral("起始号码")),
                                  RegisterReport::boundOf(to, QStringLiteral("截止号码")));
        QVERIFY2(refusal.isEmpty(), "refused nothing");
        QCOMPARE(report.lines.first().sjxh, numbers.first());
        QCOMPARE(report.lines.last().sjxh, numbers.last());
        QCOMPARE(report.lines.size(), report.size());
        // Numbers after the highest issued are in no state.
        for (const RegisterReport::Line &l : report.lines)
            QCOMPARE(l.state == NumberRegister::kMissing, l.sjxh.toInt() > 10);
    } catch (const AppError &e) {
        QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
    }
}

void TestRegisterReport::fileRows()
{
    TestDatabase db;
    // Nothing issued yet: an empty report, no numbers to account for.
    const RegisterReport::Report empty = RegisterReport::build(DemoDM(), kCategory);
    QVERIFY(empty.lines.isEmpty());
    QCOMPARE(empty.size(), 0);

    BookFixture::build();
    const RegisterReport::Report report = RegisterReport::build(DemoDM(), kCategory);
    const QList<QStringList> rows = RegisterReport::rows(report, RegisterReport::title(report));
    QCOMPARE(rows[0], QStringList{QStringLiteral("收据号码使用情况 销售单 00000001 至 00000010")});
    QCOMPARE(rows[1], RegisterReport::fields());
    // The number keeps its leading zeros in the file; every number a row.
    QCOMPARE(rows[2].first(), QStringLiteral("NO.00000001"));
    QCOMPARE(rows[11].first(), QStringLiteral("NO.00000010"));
    QCOMPARE(rows.last(), (QStringList{QStringLiteral("合计"), QStringLiteral("10")}));
    qint64 sum = 0;
    for (int r = 14; r < rows.size() - 1; ++r)
        sum += rows[r].value(1).toLongLong();
    QCOMPARE(sum, 10);
}

QTEST_GUILESS_MAIN(TestRegisterReport)
#include "test_registerreport.moc"
