// The collection rate report over a small book of two communities across a
// year end: bills current and archived, paid in full (late), in parts,
// paid and undone, paid and reversed (红冲), of 0.00, paid before payments
// were recorded, and unpaid. Every figure is checked against the plain sums
// of the fixture's own table of bills and payments.
#include "data/accountstore.h"
#include "data/collectionrate.h"
#include "data/demodm.h"
#include "data/receiptbook.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QMap>
#include <QTest>

namespace {

const QString kCat = QStringLiteral("销售单");
const QString kEast = QStringLiteral("东区");
const QString kWest = QStringLiteral("西区");

struct Bill
{
    const char *sjxh;
    QString cmc;
    int year;
    int month;
    qint64 cents;
    bool archived;
    bool paidUnrecorded;            // marked 已付款 with no payment row (paid before payments were recorded)
    QList<qint64> payments;         // acts at the desk, each paying part of it, in order
    bool lastPaymentUndone;         // the last act is undone afterwards
    bool reversed;                  // paid in full, then reversed (红冲): the refund follows
};

// The book. Dates of payment are all after the bills' months (a bill of
// November paid in January counts in November).
const QList<Bill> &book()
{
    static const QList<Bill> bills{
        // 东区
        {"00000001", kEast, 2023, 11, 10000, true, false, {10000}, false, false},   // paid in full, late
        {"00000002", kEast, 2023, 12, 8000, false, false, {3000}, false, false},    // paid in part
        {"00000003", kEast, 2024, 1, 12000, false, false, {12000}, true, false},    // paid, then undone
        {"00000004", kEast, 2023, 10, 0, false, false, {}, false, false},           // a bill of 0.00, alone in its month
        {"00000005", kEast, 2024, 2, 5050, true, true, {}, false, false},           // paid before payments were recorded
        // 西区
        {"00000006", kWest, 2023, 12, 20000, true, false, {20000}, false, true},    // paid, then reversed
        {"00000007", kWest, 2023, 12, 6000, false, false, {}, false, false},        // unpaid
        {"00000008", kWest, 2024, 1, 9000, false, false, {4500, 1500}, false, false},   // paid in two parts
        {"00000009", kWest, 2024, 3, 7000, false, false, {}, false, false},         // unpaid
    };
    return bills;
}

QString household(const QString &cmc)
{
    return cmc == kEast ? QStringLiteral("张三") : QStringLiteral("李四");
}

QString key(const char *sjxh)
{
    return QString::fromLatin1(sjxh) + QLatin1Char('|') + kCat;
}

void storeBill(const Bill &b)
{
    ReceiptRow row;
    row.sjxh = QString::fromLatin1(b.sjxh);
    row.lbmc = kCat;
    row.cmc = b.cmc;
    row.bhh = b.cmc == kEast ? QStringLiteral("E01") : QStringLiteral("W01");
    row.bhmc = household(b.cmc);
    row.nf = QString::number(b.year);
    row.yf = QString::number(b.month).rightJustified(2, QLatin1Char('0'));
    row.cost = double(b.cents) / 100.0;
    row.fkzt = b.paidUnrecorded ? ReceiptTerms::kPaid : ReceiptTerms::kUnpaid;
    row.rq = row.nf + QLatin1Char('-') + row.yf + QStringLiteral("-01");
    Receipts::insert(DemoDM(), row);
    if (b.archived) {
        const TNamedQuery::Binds k{{"sjxh", row.sjxh}};
        DemoDM().qup.run(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD where sjxh= :sjxh"), k);
        DemoDM().qup.run(QStringLiteral("delete from P_ORDERD where sjxh= :sjxh"), k);
    }
}

// The book stored through the program's own acts: the payments at the
// desk, their undoing and the reversals.
void storeBook()
{
    for (const Bill &b : book())
        storeBill(b);
    TestSql::adoptReceipts();
    AsOperator admin(QStringLiteral("管理员"), Operators::Role::Admin);
    int day = 1;
    for (const Bill &b : book()) {
        qint64 last = 0;
        for (const qint64 cents : b.payments) {
            const QDateTime when(QDate(2024, 4, day++), QTime(10, 0));
            last = Accounts::pay(DemoDM(), {household(b.cmc), {key(b.sjxh)}, cents, QStringLiteral("现金"), false, when}).jyh;
        }
        const QDateTime later(QDate(2024, 5, day++), QTime(10, 0));
        if (b.lastPaymentUndone)
            Accounts::undo(DemoDM(), last, QStringLiteral("收错了"), later);
        if (b.reversed)
            ReceiptBook::reverse(DemoDM(), QString::fromLatin1(b.sjxh), kCat, QStringLiteral("读数错了"), later);
    }
}

// The reference: the plain sums of the book per (month, community).
QMap<std::pair<int, QString>, CollectionRate::Sums> expected(const CollectionRate::Filter &f)
{
    QMap<std::pair<int, QString>, CollectionRate::Sums> out;
    for (const Bill &b : book()) {
        const int p = b.year * 100 + b.month;
        if ((f.fromPeriod && p < f.fromPeriod) || (f.toPeriod && p > f.toPeriod) || (!f.cmc.isEmpty() && b.cmc != f.cmc))
            continue;
        CollectionRate::Sums &s = out[{p, b.cmc}];
        s.billedCents += b.cents;
        if (b.paidUnrecorded)
            s.paidCents += b.cents;
        qint64 paid = 0;
        for (const qint64 cents : b.payments)
            paid += cents;
        if (b.lastPaymentUndone)
            paid -= b.payments.last();
        s.paidCents += paid;
        if (b.reversed) {
            // The reversing receipt asks for the amount back and refunds
            // what was paid.
            s.billedCents -= b.cents;
            s.paidCents -= paid;
        }
    }
    return out;
}

CollectionRate::Sums sumOf(const QList<CollectionRate::Sums> &list)
{
    CollectionRate::Sums s;
    for (const auto &x : list) {
        s.billedCents += x.billedCents;
        s.paidCents += x.paidCents;
    }
    return s;
}

QString text(const CollectionRate::Sums &s)
{
    return QStringLiteral("%1/%2").arg(s.billedCents).arg(s.paidCents);
}

} // namespace

Q_DECLARE_METATYPE(CollectionRate::Filter)

class TestCollectionRate : public QObject
{
    Q_OBJECT

private slots:
    // What was billed and paid per community and month, the months' totals
    // and the grand total, for the filters of the report.
    void report_data()
    {
        QTest::addColumn<CollectionRate::Filter>("filter");
        QTest::addColumn<int>("months");   // months listed
        QTest::newRow("everything") << CollectionRate::Filter{0, 0, {}} << 6;
        QTest::newRow("across the year end") << CollectionRate::Filter{202312, 202401, {}} << 2;
        QTest::newRow("one community") << CollectionRate::Filter{0, 0, kWest} << 3;
        QTest::newRow("a community over a range") << CollectionRate::Filter{202311, 202402, kEast} << 4;
        QTest::newRow("first month only") << CollectionRate::Filter{202311, 202311, {}} << 1;
        QTest::newRow("from a month on") << CollectionRate::Filter{202402, 0, {}} << 2;
        QTest::newRow("up to a month") << CollectionRate::Filter{0, 202312, {}} << 3;
        QTest::newRow("months without bills") << CollectionRate::Filter{202305, 202309, {}} << 0;
        QTest::newRow("a community without bills") << CollectionRate::Filter{0, 0, QStringLiteral("南区")} << 0;
    }
    void report()
    {
        QFETCH(CollectionRate::Filter, filter);
        QFETCH(int, months);
        TestDatabase db;
        storeBook();

        const CollectionRate::Report r = CollectionRate::report(DemoDM(), filter);
        const auto want = expected(filter);
        QMap<std::pair<int, QString>, CollectionRate::Sums> got;
        for (const CollectionRate::Line &l : r.lines) {
            QVERIFY2(!got.contains({l.period, l.cmc}), qPrintable(QStringLiteral("%1 %2 listed twice").arg(l.period).arg(l.cmc)));
            got[{l.period, l.cmc}] = l.sums;
        }
        QCOMPARE(got.keys(), want.keys());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QVERIFY2(text(got[it.key()]) == text(it.value()),
                     qPrintable(QStringLiteral("%1 %2: %3, expected %4")
                                    .arg(it.key().first)
                                    .arg(it.key().second, text(got[it.key()]), text(it.value()))));
        // Lines by month, then community.
        for (qsizetype i = 1; i < r.lines.size(); ++i)
            QVERIFY(std::pair(r.lines[i - 1].period, r.lines[i - 1].cmc) < std::pair(r.lines[i].period, r.lines[i].cmc));

        QCOMPARE(r.months.size(), months);
        for (const CollectionRate::MonthTotal &m : r.months) {
            QList<CollectionRate::Sums> parts;
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                if (it.key().first == m.period)
                    parts << it.value();
            QCOMPARE(text(m.sums), text(sumOf(parts)));
        }
        QCOMPARE(text(r.total), text(sumOf(want.values())));
    }

    // The acts of the book: the figures count each of them as stored.
    void bookAsStored()
    {
        TestDatabase db;
        storeBook();
        // The undone payment and the refund are rows of their own with a
        // negative amount naming the payment they reverse.
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from skjlb where je < 0 and yid is not null")).toInt(), 2);
        QCOMPARE(TestSql::value(QStringLiteral("select fkzt from P_ORDERD where sjxh = '00000002'")).toString(),
                 ReceiptTerms::kPartlyPaid);
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from P_ORDERD where hcdh = '00000006' and cost < 0")).toInt(), 1);

        const CollectionRate::Report r = CollectionRate::report(DemoDM(), {0, 0, {}});
        // The reversed bill and its reversing receipt leave 西区's December
        // with the unpaid bill alone.
        for (const CollectionRate::Line &l : r.lines) {
            if (l.period == 202312 && l.cmc == kWest) {
                QCOMPARE(l.sums.billedCents, qint64(6000));
                QCOMPARE(l.sums.paidCents, qint64(0));
                QCOMPARE(CollectionRate::rateText(l.sums), QStringLiteral("0.0%"));
            }
            if (l.period == 202312 && l.cmc == kEast)
                QCOMPARE(l.sums.owedCents(), qint64(5000));
            // A month of a bill of 0.00 alone is listed, with no rate.
            if (l.period == 202310) {
                QCOMPARE(text(l.sums), QStringLiteral("0/0"));
                QCOMPARE(CollectionRate::rateText(l.sums), QString());
            }
        }
    }

    // The rows of the list: a line per community and month, the month's
    // total after each month when every community is listed, the grand total
    // last; the amounts as yuan.
    void rows_data()
    {
        QTest::addColumn<QString>("cmc");
        QTest::newRow("every community") << QString();
        QTest::newRow("one community") << kEast;
    }
    void rows()
    {
        QFETCH(QString, cmc);
        TestDatabase db;
        storeBook();
        const CollectionRate::Report r = CollectionRate::report(DemoDM(), {202311, 202402, cmc});
        const QList<QStringList> rows = CollectionRate::rows(r);
        const qsizetype subtotals = cmc.isEmpty() ? r.months.size() : 0;
        QCOMPARE(rows.size(), r.lines.size() + subtotals + 1);
        QCOMPARE(rows.last().first(), QStringLiteral("合计"));
        QCOMPARE(rows.last()[2], CollectionRate::yuanText(r.total.billedCents));
        QCOMPARE(rows.last()[4], CollectionRate::yuanText(r.total.owedCents()));
        qint64 listed = 0;
        int subtotalRows = 0;
        for (const QStringList &row : rows.mid(0, rows.size() - 1)) {
            QCOMPARE(row.size(), CollectionRate::fields().size());
            if (row.first() == QStringLiteral("小计")) {
                ++subtotalRows;
                continue;
            }
            listed += qRound64(row[3].toDouble() * 100);
        }
        QCOMPARE(subtotalRows, int(subtotals));
        QCOMPARE(listed, r.total.paidCents);
    }

    // The rate: one decimal, rounded half away from zero; none when nothing
    // is billed. Amounts as yuan.
    void rate_data()
    {
        QTest::addColumn<qint64>("billed");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("rate");
        QTest::newRow("all paid") << qint64(8000) << qint64(8000) << "100.0%";
        QTest::newRow("nothing paid") << qint64(8000) << qint64(0) << "0.0%";
        QTest::newRow("a third") << qint64(300) << qint64(100) << "33.3%";
        QTest::newRow("two thirds") << qint64(300) << qint64(200) << "66.7%";
        QTest::newRow("a half tenth rounds up") << qint64(1600) << qint64(100) << "6.3%";
        QTest::newRow("negative, away from zero") << qint64(1600) << qint64(-100) << "-6.3%";
        QTest::newRow("more than billed") << qint64(10000) << qint64(10100) << "101.0%";
        QTest::newRow("nothing billed") << qint64(0) << qint64(0) << "";
        QTest::newRow("paid without a bill") << qint64(0) << qint64(500) << "";
        QTest::newRow("billed below zero") << qint64(-500) << qint64(-500) << "";
        QTest::newRow("large amounts") << qint64(900000000000) << qint64(899999999999) << "100.0%";
    }
    void rate()
    {
        QFETCH(qint64, billed);
        QFETCH(qint64, paid);
        QFETCH(QString, rate);
        QCOMPARE(CollectionRate::rateText({billed, paid}), rate);
    }

    void yuan_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("cents") << qint64(5) << "0.05";
        QTest::newRow("negative cents") << qint64(-5) << "-0.05";
        QTest::newRow("yuan") << qint64(123450) << "1234.50";
        QTest::newRow("negative yuan") << qint64(-20000) << "-200.00";
    }
    void yuan()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(CollectionRate::yuanText(cents), text);
    }

    // The chart's twelve months: every month up to the one given, the
    // months without bills at zero, across the year end.
    void twelveMonths_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("cmc");
        QTest::newRow("up to February") << 202402 << QString();
        QTest::newRow("up to March, one community") << 202403 << kWest;
        QTest::newRow("up to a month before any bill") << 202310 << QString();
        QTest::newRow("a year later") << 202502 << kEast;
    }
    void twelveMonths()
    {
        QFETCH(int, to);
        QFETCH(QString, cmc);
        TestDatabase db;
        storeBook();
        const QList<CollectionRate::MonthTotal> months = CollectionRate::lastTwelveMonths(DemoDM(), to, cmc);
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.last().period, to);
        const auto want = expected({0, 0, cmc});
        for (qsizetype i = 0; i < months.size(); ++i) {
            if (i > 0)   // consecutive months, December to January included
                QCOMPARE(months[i].period,
                         months[i - 1].period % 100 == 12 ? months[i - 1].period + 89 : months[i - 1].period + 1);
            QList<CollectionRate::Sums> parts;
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                if (it.key().first == months[i].period)
                    parts << it.value();
            QCOMPARE(text(months[i].sums), text(sumOf(parts)));
        }
    }

    void monthArithmetic_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("result");
        QTest::newRow("next") << 202403 << 1 << 202404;
        QTest::newRow("over the year end") << 202312 << 1 << 202401;
        QTest::newRow("back over the year end") << 202402 << -11 << 202303;
        QTest::newRow("back a whole year") << 202401 << -12 << 202301;
        QTest::newRow("back from January") << 202401 << -1 << 202312;
    }
    void monthArithmetic()
    {
        QFETCH(int, period);
        QFETCH(int, months);
        QFETCH(int, result);
        QCOMPARE(CollectionRate::addMonths(period, months), result);
    }
};

QTEST_GUILESS_MAIN(TestCollectionRate)
#include "test_collectionrate.moc"
