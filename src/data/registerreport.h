#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class TDemoDM;

// "收据号码使用情况": every number of a category's range once, with the state
// the register gives it, its household, month, amount, who issued it and
// when, who changed it last, why, its linked number and how often it was
// printed. What the register lacks (the month of a voided receipt, the
// household of a number taken in by an upgrade) comes from the receipt
// itself, wherever it is kept. A number of the range that the register does
// not hold in one of its states is listed as 缺号 and counted: the counts
// always add up to the size of the range, so a gap shows instead of
// disappearing.
namespace RegisterReport {

struct Line
{
    QString sjxh;
    QString state;       // one of NumberRegister::states(), or kMissing
    QString bhmc;
    QString nf;
    QString yf;
    double je = 0;
    QString issuer;
    QString issuedAt;
    QString changedBy;
    QString changedAt;
    QString reason;
    QString linked;
    int prints = 0;
    QString where;       // where the receipt is kept ("当前收据", "历史收据", "作废收据", "")
};

struct Report
{
    QString lbmc;
    qint64 first = 0;
    qint64 last = 0;
    QList<Line> lines;                              // first .. last, each number once
    QList<std::pair<QString, qint64>> counts;       // per state, in the register's order, then 缺号

    qint64 size() const { return last >= first && last > 0 ? last - first + 1 : 0; }
    qint64 count(const QString &state) const;
};

// The most numbers one report lists.
inline constexpr qint64 kMostNumbers = 1000000;

// The categories that have numbers: those of the counter and of the register.
QStringList categories(TDemoDM &dm);

// The report of numbers first .. last of the category. first <= 0 starts at
// 1, last <= 0 ends at the highest number issued so far
// (NumberRegister::highest); nothing issued yet gives an empty report.
// Throws AppError for a range that is turned round or too long.
Report build(TDemoDM &dm, const QString &lbmc, qint64 first = 0, qint64 last = 0);

// A bound of the range as a field holds it: "" gives 0 (the default
// bound), digits their number; anything else throws AppError naming
// `which` ("起始号码").
qint64 boundOf(const QString &text, const QString &which);

// The list as the screen, the workbook and the print show it: the column
// names, a line's cells, and the whole: a title row, the headings, a row
// per number (its number as "NO.…", so the file keeps the leading zeros),
// an empty row and the counts.
QStringList fields();
QStringList line(const Line &line);
QList<QStringList> rows(const Report &report, const QString &title);

// The list as it is printed on a page: the columns that fit its width
// (number, state, household, amount, who changed it last, the reason with
// the linked number), the numbers as "No.…", then the counts. The month and
// the times are in the workbook.
QList<QStringList> printRows(const Report &report, const QString &title);

// "已开 5　作废 1　…　缺号 0　合计 8".
QString countsText(const Report &report);
// "收据号码使用情况 销售单 00000001 至 00000008".
QString title(const Report &report);

} // namespace RegisterReport
