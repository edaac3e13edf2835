// The day's close: what is frozen equals the day's payments; a closed day
// takes no more money of its payee, while a correction made later is
// dated the day it is made; the takings by day and payee.
#include "common/apperror.h"
#include "data/accountstore.h"
#include "data/dayclose.h"
#include "data/demodm.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "print/handoverslip.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QFile>
#include <QTest>

namespace {

const QString kCat = QStringLiteral("销售单");

// Stores one unpaid receipt of the shared category for account hm, in year 2024 and month yf,
// dated the first of that month; cost is in yuan, while payments pass cents. For example, yf "01"
// gives rq "2024-01-01".
void storeBill(const QString &sjxh, const QString &hm, const QString &yf, double cost)
{
    ReceiptRow row;
    row.sjxh = sjxh;
    row.lbmc = kCat;
    row.cmc = QStringLiteral("东区");
    row.bhh = hm;
    row.bhmc = hm;
    row.nf = QStringLiteral("2024");
    row.yf = yf;
    row.cost = cost;
    row.fkzt = ReceiptTerms::kUnpaid;
    row.rq = QStringLiteral("2024-") + yf + QStringLiteral("-01");
    Receipts::insert(DemoDM(), row);
}

// Builds a moment in March 2024 on the hour. For example, at(5, 18) is 18:00 on March 5, the time
// every test uses for closing a day.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

// Runs the act and returns the AppError message it threw, or an empty string when it went through;
// any other exception passes on to the test.
QString refusalOf(const std::function<void()> &act)
{
    try {
        act();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

// Loads the payee's bills as of the payment's date and pays all of their keys at once with the
// given cents, so a single call settles the whole account.
Accounts::Outcome payAll(const QString &hm, qint64 cents, const QString &method, const QDateTime &when)
{
    QStringList keys;
    for (const Accounts::Bill &b : Accounts::load(DemoDM(), hm, when.date()).bills)
        keys << b.key();
    return Accounts::pay(DemoDM(), {hm, keys, cents, method, false, when});
}

} // namespace

class TestDayClose : public QObject
{
    Q_OBJECT

private slots:
    void closedDayIsFrozenAndRefusesMoney()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("收款员甲"));
        storeBill("00000001", "甲户", "01", 100);
        storeBill("00000002", "乙户", "01", 55.5);
        storeBill("00000003", "丙户", "01", 80);
        storeBill("00000004", "丁户", "01", 30);
        payAll("甲户", 12000, QStringLiteral("现金"), at(5, 9));     // 100, 20.00 given back
        payAll("乙户", 5550, QStringLiteral("微信"), at(5, 10));
        Accounts::pay(DemoDM(), {QStringLiteral("丙户"), {}, 3000, QStringLiteral("支付宝"), false, at(5, 11)});   // prepaid
        payAll("丁户", 3000, QStringLiteral("现金"), at(6, 9));     // the next day

        const DayClose::Day open = DayClose::day(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 5));
        QVERIFY(!open.closed);
        const Payments::Takings live = Payments::takings(DemoDM(), {QDate(2024, 3, 5), QDate(2024, 3, 5), QStringLiteral("收款员甲")});
        // 185.5 is 100 + 55.5 + 30. The prepaid 30 of 丙户 counts. The change of 20.00 and 丁户's
        // payment on the 6th do not.
        QCOMPARE(open.total, 100 + 55.5 + 30.0);
        QCOMPARE(open.total, live.total);

        // Closing returns the frozen day. The following reads must match the live takings taken
        // before the close, count and each method's line alike.
        const DayClose::Day done = DayClose::close(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 5), at(5, 18));
        QVERIFY(done.closed);
        const DayClose::Day read = DayClose::day(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 5));
        QVERIFY(read.closed);
        QCOMPARE(read.count, live.count);
        QCOMPARE(read.total, live.total);
        QCOMPARE(read.byMethod.size(), live.byMethod.size());
        for (int i = 0; i < live.byMethod.size(); ++i) {
            QCOMPARE(read.byMethod[i].method, live.byMethod[i].method);
            QCOMPARE(read.byMethod[i].count, live.byMethod[i].count);
            QCOMPARE(read.byMethod[i].sum, live.byMethod[i].sum);
        }

        // Money on the closed day: refused, nothing stored.
        storeBill("00000005", "戊户", "01", 10);
        // The rows of both tables are counted together. An equal count after the three refused
        // attempts shows none of them stored anything.
        const qint64 before = TestSql::value(QStringLiteral("select count(*) from skjlb")).toLongLong()
            + TestSql::value(QStringLiteral("select count(*) from zhmx")).toLongLong();
        // All three routes into the closed day must refuse: paying all of an account's bills,
        // paying one receipt by its serial, and a prepayment with no bill keys.
        QVERIFY(refusalOf([] { payAll("戊户", 1000, QStringLiteral("现金"), at(5, 19)); }).contains(QStringLiteral("日结")));
        QVERIFY(refusalOf([] { Payments::pay(DemoDM(), "00000005", kCat, QStringLiteral("现金"), at(5, 20)); })
                    .contains(QStringLiteral("日结")));
        QVERIFY(refusalOf([] {
                    Accounts::pay(DemoDM(), {QStringLiteral("丙户"), {}, 100, QStringLiteral("现金"), false, at(5, 21)});
                }).contains(QStringLiteral("日结")));
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from skjlb")).toLongLong()
                     + TestSql::value(QStringLiteral("select count(*) from zhmx")).toLongLong(),
                 before);
        // Another payee's day is his own.
        {
            // The same payment at 19:00 on March 5 goes through for 收款员乙, whose own day is not
            // closed.
            AsOperator other(QStringLiteral("收款员乙"));
            QCOMPARE(refusalOf([] { payAll("戊户", 1000, QStringLiteral("现金"), at(5, 19)); }), QString());
        }

        // A correction is made the day it is made: the closed day keeps its sums.
        const qint64 act = TestSql::value(QStringLiteral("select min(jyh) from skjyb")).toLongLong();
        {
            AsOperator finance(QStringLiteral("财务乙"), Operators::Role::Finance);
            // An undo dated on the closed day is refused. The same undo dated March 7 is accepted
            // and lands on that day.
            QVERIFY(refusalOf([act] { Accounts::undo(DemoDM(), act, QStringLiteral("错收"), at(5, 22)); })
                        .contains(QStringLiteral("日结")));
            Accounts::undo(DemoDM(), act, QStringLiteral("错收"), at(7, 9));
        }
        // The closed day keeps 185.5 even after its first payment is undone.
        QCOMPARE(DayClose::day(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 5)).total, live.total);
        QCOMPARE(DayClose::day(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 7)).total, -100.0);
    }

    // Today is fixed at March 8, the date passed to closeRefusal. March 1 is closed in the setup,
    // which is what the "twice" row refuses. An empty "says" means no refusal is expected.
    void closeRefusals_data()
    {
        QTest::addColumn<QString>("payee");
        QTest::addColumn<int>("role");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("says");
        QTest::newRow("own day") << "收款员甲" << int(Operators::Role::Clerk) << QDate(2024, 3, 5) << "";
        QTest::newRow("today") << "收款员甲" << int(Operators::Role::Clerk) << QDate(2024, 3, 8) << "";
        QTest::newRow("another's day") << "收款员乙" << int(Operators::Role::Clerk) << QDate(2024, 3, 5) << "只能为自己";
        QTest::newRow("finance, another's day") << "收款员乙" << int(Operators::Role::Finance) << QDate(2024, 3, 5) << "";
        QTest::newRow("tomorrow") << "收款员甲" << int(Operators::Role::Clerk) << QDate(2024, 3, 9) << "还没到";
        QTest::newRow("twice") << "收款员甲" << int(Operators::Role::Clerk) << QDate(2024, 3, 1) << "已经日结过";
        QTest::newRow("no payee") << "" << int(Operators::Role::Finance) << QDate(2024, 3, 5) << "请选择";
    }
    void closeRefusals()
    {
        QFETCH(QString, payee);
        QFETCH(int, role);
        QFETCH(QDate, date);
        QFETCH(QString, says);
        TestDatabase db;
        {
            AsOperator clerk(QStringLiteral("收款员甲"));
            // The March 1 close is made before the row's role is taken, so it succeeds whatever
            // the row tests.
            DayClose::close(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 1), at(1, 18));
        }
        // The acting operator is always 收款员甲 and only the role varies. The payee column names
        // whose day is being closed.
        AsOperator op(QStringLiteral("收款员甲"), Operators::Role(role));
        const QString said = DayClose::closeRefusal(DemoDM(), payee, date, QDate(2024, 3, 8));
        if (says.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(says), qPrintable(said));
    }

    // The 交款单 carries the frozen sums: a line a method, the total.
    void slipCarriesTheFrozenSums()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("收款员甲"));
        storeBill("00000001", "甲户", "01", 12.34);
        storeBill("00000002", "乙户", "01", 100);
        payAll("甲户", 1234, QStringLiteral("现金"), at(5, 9));
        payAll("乙户", 10000, QStringLiteral("银行转账"), at(5, 10));
        const DayClose::Day day = DayClose::close(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 5), at(5, 18));
        const QList<QStringList> lines = HandoverSlip::lines(day);
        // The slip has one header line, one line per method, and the total. The counts 1 + 1 give
        // 2, and the sums 12.34 + 100 give 112.34, each printed with two decimals.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], (QStringList{QStringLiteral("现金"), QStringLiteral("1"), QStringLiteral("12.34")}));
        QCOMPARE(lines[2], (QStringList{QStringLiteral("银行转账"), QStringLiteral("1"), QStringLiteral("100.00")}));
        QCOMPARE(lines[3], (QStringList{QStringLiteral("合计"), QStringLiteral("2"), QStringLiteral("112.34")}));
        const QString path = db.dir.file(QStringLiteral("交款单.pdf"));
        HandoverSlip::writePdf(day, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A written PDF starts with the five bytes "%PDF-".
        QVERIFY(f.read(5) == "%PDF-");
        // A copy is written to a folder only when the environment variable names one; otherwise
        // nothing extra is produced.
        if (const QString shots = qEnvironmentVariable("MTRFEE_SHOT_DIR"); !shots.isEmpty())
            HandoverSlip::writePdf(day, shots + QStringLiteral("/handover.pdf"));
    }

    // 收费日报 by day and payee.
    void gridByDayAndPayee()
    {
        // The grid has one row per day and one column per payee, sums[day][payee]. March 5 to 7
        // gives 3 days. 收款员甲 has 10 on the 5th and 40 on the 7th, and 收款员乙 has 20 on the 5th. So
        // the day totals are 30, 0 and 40, the payee totals are 20 and 50, and the overall total
        // is 70. Only 收款员甲's March 5 is closed.
        TestDatabase db;
        storeBill("00000001", "甲户", "01", 10);
        storeBill("00000002", "乙户", "01", 20);
        storeBill("00000003", "丙户", "01", 40);
        {
            AsOperator a(QStringLiteral("收款员甲"));
            payAll("甲户", 1000, QStringLiteral("现金"), at(5, 9));
            payAll("丙户", 4000, QStringLiteral("微信"), at(7, 9));
            DayClose::close(DemoDM(), QStringLiteral("收款员甲"), QDate(2024, 3, 5), at(5, 18));
        }
        {
            AsOperator b(QStringLiteral("收款员乙"));
            payAll("乙户", 2000, QStringLiteral("现金"), at(5, 10));
        }
        const DayClose::Grid g = DayClose::grid(DemoDM(), QDate(2024, 3, 5), QDate(2024, 3, 7));
        // The payees come out with 收款员乙 before 收款员甲, and every sums row follows that column order.
        QCOMPARE(g.payees, (QStringList{QStringLiteral("收款员乙"), QStringLiteral("收款员甲")}));
        QCOMPARE(g.days.size(), 3);
        QCOMPARE(g.sums[0], (QList<double>{20, 10}));
        QCOMPARE(g.sums[1], (QList<double>{0, 0}));
        QCOMPARE(g.sums[2], (QList<double>{0, 40}));
        QCOMPARE(g.dayTotals, (QList<double>{30, 0, 40}));
        QCOMPARE(g.payeeTotals, (QList<double>{20, 50}));
        QCOMPARE(g.total, 70.0);
        QCOMPARE(g.closed[0], (QList<bool>{false, true}));
    }
};

// QTEST_MAIN supplies main and runs every private slot as a test; the moc include that follows
// provides the Q_OBJECT code.
QTEST_MAIN(TestDayClose)
#include "test_dayclose.moc"
