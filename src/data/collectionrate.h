#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TDemoDM;

// The collection rate (收缴率) of the billing months: what the month's
// bills ask for (应收), what was paid of them (实收), what is still
// outstanding (欠收) and the share paid, per community and month.
//
// How the amounts are counted:
// - 应收 of a month is the sum of the amounts of every receipt of that
//   billing month (nf, yf), current and archived, reversing receipts (红冲单)
//   included with their negative amount: a reversed bill and its reversing
//   receipt carry the same month and community, so together they ask for
//   nothing. Voided receipts are not receipts any more and do not count.
// - 实收 of a month is the sum of every payment row (skjlb) of those
//   receipts, whenever it was paid: undone payments and refunds count with
//   their negative amounts, so a reversed bill that was paid and refunded
//   adds nothing here either. A receipt marked 已付款 without any payment
//   row was paid before payments were recorded: it counts as paid in full.
// - 欠收 = 应收 - 实收; 收缴率 = 实收 / 应收 in percent with one decimal,
//   none when nothing is asked for (应收 0 or less).
// - The community is the one on the receipt (the community the bill was
//   issued under), not the household's present one.
// Amounts are whole cents.
namespace CollectionRate {

// Year and month as one number: 2024-03 is 202403.
inline int period(int year, int month) { return year * 100 + month; }
// The period `months` months after (before, when negative) the period.
int addMonths(int period, int months);
// "2024-03".
QString periodText(int period);

struct Filter
{
    int fromPeriod = 0;   // first billing month; 0: no bound
    int toPeriod = 0;     // last billing month, included; 0: no bound
    QString cmc;          // community on the receipt; empty: every community
};

struct Sums
{
    qint64 billedCents = 0;   // 应收
    qint64 paidCents = 0;     // 实收
    qint64 owedCents() const { return billedCents - paidCents; }   // 欠收
};

// One community's month.
struct Line
{
    QString cmc;
    int period = 0;
    Sums sums;
};

// A month over the communities.
struct MonthTotal
{
    int period = 0;
    Sums sums;
};

struct Report
{
    QString cmc;                    // the filter's community; empty: every one
    QList<Line> lines;              // by month, then community
    QList<MonthTotal> months;       // each month that has lines, in order
    Sums total;
};

// The report of the filter's months. Months without any receipt have no
// lines; a month whose receipts add up to nothing (bills of 0.00) has them,
// with zeros.
Report report(TDemoDM &dm, const Filter &filter);

// The twelve months up to and including `toPeriod` for the chart, each with
// its sums over the communities (or of the one community `cmc`); a month
// without bills has zeros.
QList<MonthTotal> lastTwelveMonths(TDemoDM &dm, int toPeriod, const QString &cmc);

// The months from..to (included), each with the sums the report has for it
// and zeros for the others.
QList<MonthTotal> everyMonth(const QList<MonthTotal> &months, int fromPeriod, int toPeriod);

// The collection rate in tenths of a percent, rounded half away from zero
// (1/3 paid: 333); none when nothing is billed.
std::optional<qint64> rateTenths(const Sums &sums);
// "33.3%", "" when there is no rate.
QString rateText(const Sums &sums);
// Cents as yuan with two decimals: "1234.50", "-0.05".
QString yuanText(qint64 cents);

// The columns of the report as listed, exported and printed:
// 社区, 月份, 应收, 实收, 欠收, 收缴率.
QStringList fields();
// The report's rows under fields(): each community's month, after each
// month its total over the communities ("小计" in the community column;
// not when the report is of one community), and the grand total ("合计")
// at the end. Amounts as yuan with two decimals.
QList<QStringList> rows(const Report &report);
// The title of a report: "收缴率统计 2024-01 至 2024-12 社区：全部".
QString title(const Filter &filter);

} // namespace CollectionRate
