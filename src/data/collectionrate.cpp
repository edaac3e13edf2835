/*
 * Computes collection-rate figures from the current and history receipt tables. addTable runs one
 * grouped query per table and adds billed and paid cents per (period, community) into a single map
 * shared by both calls, so a month combines current and archived receipts. report folds that map,
 * ordered by period and then community, into lines, month totals and a grand total. rows depends
 * on that same order when it interleaves lines with subtotals, and the text helpers turn cents and
 * rates into text.
 */
#include "data/collectionrate.h"

#include "data/demodm.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"

#include <QMap>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <cstdlib>
#include <utility>

namespace CollectionRate {

namespace {

const QString kAll = QStringLiteral("全部");

// Whole cents of a sum the engine hands over (a REAL on the file, the exact
// NUMERIC text on the server; both hold whole cents already).
qint64 centsOf(const QVariant &v)
{
    // Rounding rather than truncating keeps a sum such as 123449.99999 as 123450 cents.
    return qRound64(v.toDouble());
}

// The sums of one table's receipts per community and billing month, in one
// grouped statement: each receipt's amount and, through the payments'
// index (sjxh, lbmc), what its payments add up to. The year is compared as
// text first, so the index on (nf, yf, ...) narrows the rows read; the exact
// month bounds follow.
void addTable(TDemoDM &dm, const QString &table, const Filter &filter, QMap<std::pair<int, QString>, Sums> &sums)
{
    // Builds the month as one integer: nf "2024" and yf "3" give 202403, the same form as the
    // filter's periods.
    const QString month = QStringLiteral("(cast(r.nf as integer) * 100 + cast(r.yf as integer))");
    QString where;
    TNamedQuery::Binds binds{{"paid", ReceiptTerms::kPaid}};
    if (filter.fromPeriod > 0) {
        where += QStringLiteral(" and r.nf >= :y1 and %1 >= :p1").arg(month);
        // fromPeriod 202403 binds y1 as the text "2024" for the index range, and p1 as 202403 for
        // the exact bound.
        binds.append({QStringLiteral("y1"), QString::number(filter.fromPeriod / 100)});
        binds.append({QStringLiteral("p1"), filter.fromPeriod});
    }
    if (filter.toPeriod > 0) {
        where += QStringLiteral(" and r.nf <= :y2 and %1 <= :p2").arg(month);
        binds.append({QStringLiteral("y2"), QString::number(filter.toPeriod / 100)});
        binds.append({QStringLiteral("p2"), filter.toPeriod});
    }
    if (!filter.cmc.isEmpty()) {
        where += QStringLiteral(" and r.cmc = :cmc");
        binds.append({QStringLiteral("cmc"), filter.cmc});
    }
    // A receipt's payments in cents, each rounded as stored; none at all on
    // a receipt marked paid: paid in full before payments were recorded.
    const QString paid = QStringLiteral(
        "coalesce((select sum(round(p.je * 100)) from skjlb p where p.sjxh = r.sjxh and p.lbmc = r.lbmc),"
        " case when r.fkzt = :paid then round(r.cost * 100) else 0 end)");
    // Receipts whose cost is NULL are left out of both sums.
    const QString sql = QStringLiteral("select r.cmc as cmc, r.nf as nf, r.yf as yf,"
                                       " sum(round(r.cost * 100)) as billed, sum(%1) as paid"
                                       " from %2 r where r.cost is not null%3 group by r.cmc, r.nf, r.yf")
                            .arg(paid, table, where);
    // The data module's shared query is opened here and closed below, so the two addTable calls
    // from report have to run one after the other.
    TNamedQuery &q = dm.qsq;
    q.openWith(sql, binds);
    for (bool more = q.first(); more; more = q.next()) {
        const QSqlRecord rec = q.model()->record(q.row());
        bool yearOk = false;
        bool monthOk = false;
        const int year = rec.value(QStringLiteral("nf")).toString().trimmed().toInt(&yearOk);
        const int m = rec.value(QStringLiteral("yf")).toString().trimmed().toInt(&monthOk);
        if (!yearOk || !monthOk || m < 1 || m > 12)
            continue;   // a receipt of no month: in no month's figures
        // "3" and "03" are one month.
        Sums &s = sums[{period(year, m), rec.value(QStringLiteral("cmc")).toString()}];
        s.billedCents += centsOf(rec.value(QStringLiteral("billed")));
        s.paidCents += centsOf(rec.value(QStringLiteral("paid")));
    }
    q.close();
}

void add(Sums &to, const Sums &s)
{
    to.billedCents += s.billedCents;
    to.paidCents += s.paidCents;
}

} // namespace

int addMonths(int p, int months)
{
    // Counts months from year 0. addMonths(202401, -1) gives index 2024 * 12 + 0 - 1 = 24287,
    // which is year 2023 with remainder 11, so the result is 202312.
    const int index = (p / 100) * 12 + (p % 100 - 1) + months;
    return period(index / 12, index % 12 + 1);
}

QString periodText(int p)
{
    // Zero-padded: 202403 gives "2024-03".
    return QStringLiteral("%1-%2").arg(p / 100, 4, 10, QLatin1Char('0')).arg(p % 100, 2, 10, QLatin1Char('0'));
}

Report report(TDemoDM &dm, const Filter &filter)
{
    QMap<std::pair<int, QString>, Sums> sums;
    addTable(dm, Receipts::kCurrentTable, filter, sums);
    addTable(dm, Receipts::kHistoryTable, filter, sums);

    Report out;
    out.cmc = filter.cmc;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const int p = it.key().first;
        out.lines.append(Line{it.key().second, p, it.value()});
        // The map is ordered by period first, so each month's lines are contiguous and a new total
        // starts only when the period changes.
        if (out.months.isEmpty() || out.months.last().period != p)
            out.months.append(MonthTotal{p, {}});
        add(out.months.last().sums, it.value());
        add(out.total, it.value());
    }
    return out;
}

QList<MonthTotal> everyMonth(const QList<MonthTotal> &months, int fromPeriod, int toPeriod)
{
    QMap<int, Sums> byPeriod;
    for (const MonthTotal &m : months)
        add(byPeriod[m.period], m.sums);
    QList<MonthTotal> out;
    // Steps one month at a time with addMonths; when fromPeriod is after toPeriod the list is
    // empty.
    for (int p = fromPeriod; p <= toPeriod; p = addMonths(p, 1))
        out.append(MonthTotal{p, byPeriod.value(p)});
    return out;
}

QList<MonthTotal> lastTwelveMonths(TDemoDM &dm, int toPeriod, const QString &cmc)
{
    // Eleven months back, so both ends are included: toPeriod 202403 gives from 202304.
    const int from = addMonths(toPeriod, -11);
    return everyMonth(report(dm, Filter{from, toPeriod, cmc}).months, from, toPeriod);
}

std::optional<qint64> rateTenths(const Sums &sums)
{
    if (sums.billedCents <= 0)
        return std::nullopt;
    // Paid 1 of 3 cents gives num 1000, q 333, r 1; 2 < 3, so the result stays 333. Paid 2 of 3
    // gives 666 with r 2; 4 >= 3, so it becomes 667.
    const qint64 num = sums.paidCents * 1000;
    qint64 q = num / sums.billedCents;
    const qint64 r = num % sums.billedCents;
    // Rounds half away from zero, also for negative paid sums: -1 of 2 gives q -500, r 0, so the
    // result stays -500.
    if (2 * std::llabs(r) >= sums.billedCents)
        q += num < 0 ? -1 : 1;
    return q;
}

QString rateText(const Sums &sums)
{
    const auto tenths = rateTenths(sums);
    if (!tenths)
        return QString();
    const qint64 t = *tenths;
    // The sign is written separately so -5 tenths shows as "-0.5%" rather than "0.-5%".
    return QStringLiteral("%1%2.%3%").arg(t < 0 ? QStringLiteral("-") : QString()).arg(std::llabs(t) / 10).arg(std::llabs(t) % 10);
}

QString yuanText(qint64 cents)
{
    const qint64 a = std::llabs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QStringList fields()
{
    return {QStringLiteral("社区"), QStringLiteral("月份"), QStringLiteral("应收"),
            QStringLiteral("实收"), QStringLiteral("欠收"), QStringLiteral("收缴率")};
}

QList<QStringList> rows(const Report &report)
{
    const auto row = [](const QString &cmc, const QString &month, const Sums &s) {
        return QStringList{cmc, month, yuanText(s.billedCents), yuanText(s.paidCents), yuanText(s.owedCents()), rateText(s)};
    };
    QList<QStringList> out;
    // One index walks all the lines once, because lines and months share the same period order.
    qsizetype next = 0;
    for (const MonthTotal &m : report.months) {
        const QString month = periodText(m.period);
        for (; next < report.lines.size() && report.lines[next].period == m.period; ++next)
            out.append(row(report.lines[next].cmc, month, report.lines[next].sums));
        // The subtotal row appears only when no community is filtered; with one community it would
        // repeat that community's line.
        if (report.cmc.isEmpty())
            out.append(row(QStringLiteral("小计"), month, m.sums));
    }
    out.append(row(QStringLiteral("合计"), QString(), report.total));
    return out;
}

QString title(const Filter &filter)
{
    return QStringLiteral("收缴率统计 %1 至 %2 社区：%3")
        .arg(filter.fromPeriod > 0 ? periodText(filter.fromPeriod) : QStringLiteral("不限"),
             filter.toPeriod > 0 ? periodText(filter.toPeriod) : QStringLiteral("不限"),
             filter.cmc.isEmpty() ? kAll : filter.cmc);
}

} // namespace CollectionRate
