/*
 * Turns arrears and takings results from Payments into rows of cell texts for the collection
 * screen, its spreadsheet exports and its printed lists. Each list pairs a headings function with
 * a line function that gives cells in the same column order, so screen models, exported rows and
 * printed lists share one layout. The rows functions stack a title row, headings, data lines and a
 * total for export. The print functions fill a ListPrint::List with period and scope texts, money
 * columns, sum texts and signatures. periodOf checks a typed year and month and turns them into a
 * period bound.
 */
#include "collection/collectionlists.h"

#include "common/apperror.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QRegularExpression>

namespace CollectionLists {

// Months are listed in the order they first appear among the receipts, so two receipts of one
// month give that month once; a line without receipts gives an empty string.
QString monthsOf(const Payments::ArrearsLine &line)
{
    QStringList months;
    for (const Payments::UnpaidReceipt &r : line.receipts) {
        const QString m = Payments::monthText(r.nf, r.yf);
        if (!months.contains(m))
            months.append(m);
    }
    return months.join(QStringLiteral("、"));
}

QStringList arrearsFields()
{
    return {QStringLiteral("社区"),     QStringLiteral("户号"),     QStringLiteral("户名"),
            QStringLiteral("欠费月数"), QStringLiteral("欠费金额"), QStringLiteral("欠费月份")};
}

QStringList arrearsLine(const Payments::ArrearsLine &line)
{
    // The cells follow arrearsFields in order: the month count is line.months as a number, and the
    // last cell spells out which months.
    return {line.cmc, line.bhh, line.bhmc, QString::number(line.months), FormatMoney(line.sum), monthsOf(line)};
}

QList<QStringList> arrearsRows(const Payments::Arrears &arrears, const QString &title)
{
    // The title row holds a single cell; the headings come second so the data lines sit under
    // them.
    QList<QStringList> rows{{title}, arrearsFields()};
    for (const Payments::ArrearsLine &l : arrears.lines)
        rows.append(arrearsLine(l));
    // The total row fills only five cells under the first five headings: the label, the household
    // count, the receipt count, an empty cell under the month count, then the total sum.
    rows.append({QStringLiteral("合计"), QStringLiteral("%1户").arg(arrears.lines.size()),
                 QStringLiteral("%1张收据").arg(arrears.count), QString(), FormatMoney(arrears.total)});
    return rows;
}

QStringList unpaidFields()
{
    return {QStringLiteral("月份"), QStringLiteral("收据号"), QStringLiteral("金额"), QStringLiteral("所在")};
}

QStringList unpaidLine(const Payments::UnpaidReceipt &receipt)
{
    // The last cell comes from the receipt's archived flag.
    return {Payments::monthText(receipt.nf, receipt.yf), receipt.sjxh, FormatMoney(receipt.cost),
            receipt.archived ? QStringLiteral("历史收据") : QStringLiteral("当前收据")};
}

QStringList methodFields()
{
    return {QStringLiteral("收款方式"), QStringLiteral("笔数"), QStringLiteral("金额")};
}

QList<QStringList> methodLines(const Payments::Takings &takings)
{
    QList<QStringList> lines;
    for (const Payments::MethodSum &m : takings.byMethod)
        lines.append({m.method, QString::number(m.count), FormatMoney(m.sum)});
    lines.append({QStringLiteral("合计"), QString::number(takings.count), FormatMoney(takings.total)});
    return lines;
}

QStringList takingsFields()
{
    return {QStringLiteral("收款时间"), QStringLiteral("收款人"), QStringLiteral("收款方式"),
            QStringLiteral("金额"),     QStringLiteral("收据号"), QStringLiteral("社区"),
            QStringLiteral("户号"),     QStringLiteral("户名"),   QStringLiteral("月份")};
}

namespace {

// A bill's month; a row of the balance says what it was (预存, 滞纳金 of a
// month, 退款, ...).
QString monthOrKind(const Payments::TakingsRow &row)
{
    // A row without a year has no month text.
    const QString month = row.nf.isEmpty() ? QString() : Payments::monthText(row.nf, row.yf);
    // Plain payment rows, kind empty or "收款", show only their month.
    if (row.kind.isEmpty() || row.kind == QStringLiteral("收款"))
        return month;
    // A row with a nonzero yid is marked as an undoing of its kind, e.g. kind "预存" reads "撤销预存";
    // with a month it becomes "2024年03月 撤销预存".
    const QString kind = row.payment.yid ? QStringLiteral("撤销") + row.kind : row.kind;
    return month.isEmpty() ? kind : month + QLatin1Char(' ') + kind;
}

} // namespace

QStringList takingsLine(const Payments::TakingsRow &row)
{
    // The time stays whole here; takingsPrint shortens it for paper.
    return {row.payment.sksj, row.payment.skr, row.payment.skfs, FormatMoney(row.payment.je), row.payment.sjxh,
            row.cmc,          row.bhh,         row.bhmc,         monthOrKind(row)};
}

QList<QStringList> takingsRows(const Payments::Takings &takings, const QString &title)
{
    QList<QStringList> rows{{title}, methodFields()};
    rows.append(methodLines(takings));
    rows.append(QStringList());
    rows.append(takingsFields());
    // The receipt column is found by its heading, so the prefix follows it if takingsFields
    // changes order.
    const int receipt = int(takingsFields().indexOf(QStringLiteral("收据号")));
    for (const Payments::TakingsRow &r : takings.rows) {
        QStringList line = takingsLine(r);
        // In the file "NO." keeps the number text, leading zeros and all.
        line[receipt].prepend(QStringLiteral("NO."));
        rows.append(line);
    }
    return rows;
}

QString takingsTitle(const Payments::TakingsFilter &filter)
{
    // Both dates as yyyy-MM-dd; an empty payee reads "全部".
    return QStringLiteral("收费日报 %1 至 %2 收款人：%3")
        .arg(filter.from.toString(QStringLiteral("yyyy-MM-dd")), filter.to.toString(QStringLiteral("yyyy-MM-dd")),
             filter.payee.isEmpty() ? QStringLiteral("全部") : filter.payee);
}

ListPrint::List takingsPrint(const Payments::Takings &takings, const Payments::TakingsFilter &filter)
{
    ListPrint::List list;
    list.kind = ListPrint::Kind::Takings;
    list.title = QStringLiteral("收费日报");
    const QString from = filter.from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = filter.to.toString(QStringLiteral("yyyy-MM-dd"));
    // A one-day range prints that date alone, e.g. "2024-03-05"; otherwise "2024-03-01 至
    // 2024-03-05".
    list.period = from == to ? from : QStringLiteral("%1 至 %2").arg(from, to);
    list.scope = QStringLiteral("收款人：%1").arg(filter.payee.isEmpty() ? QStringLiteral("全部") : filter.payee);
    list.headings = takingsFields();
    const int receipt = int(list.headings.indexOf(QStringLiteral("收据号")));
    for (const Payments::TakingsRow &r : takings.rows) {
        QStringList line = takingsLine(r);
        line[receipt].prepend(QStringLiteral("NO."));
        // To the minute: the seconds only crowd the page.
        line[0] = line[0].left(16);
        list.rows.append(line);
    }
    // Only the amount column is marked as money.
    list.moneyColumns = {int(list.headings.indexOf(QStringLiteral("金额")))};
    // Every method line, the total included, becomes one sum text: method, count and the
    // FormatMoney text.
    for (const QStringList &m : methodLines(takings))
        list.sums.append(QStringLiteral("%1：%2笔，%3元").arg(m[0], m[1], m[2]));
    list.signatures = ListPrint::signaturesOf(list.kind);
    return list;
}

ListPrint::List arrearsPrint(const Payments::Arrears &arrears, const Payments::ArrearsFilter &filter)
{
    ListPrint::List list;
    list.kind = ListPrint::Kind::Arrears;
    list.title = QStringLiteral("欠费清单");
    // A period is split as year = period / 100 and month = period % 100, so 202403 gives "2024"
    // and "3".
    const auto month = [](int period) {
        return DateText::monthText(QString::number(period / 100), QString::number(period % 100));
    };
    // A bound of 0 is absent: both bounds, only the start ("起"), only the end ("至"), or neither
    // ("全部月份").
    if (filter.fromPeriod > 0 && filter.toPeriod > 0)
        list.period = QStringLiteral("%1 至 %2").arg(month(filter.fromPeriod), month(filter.toPeriod));
    else if (filter.fromPeriod > 0)
        list.period = QStringLiteral("%1 起").arg(month(filter.fromPeriod));
    else if (filter.toPeriod > 0)
        list.period = QStringLiteral("至 %1").arg(month(filter.toPeriod));
    else
        list.period = QStringLiteral("全部月份");
    list.scope = QStringLiteral("社区：%1").arg(filter.cmc.isEmpty() ? QStringLiteral("全部") : filter.cmc);
    // The household filter is added after an ideographic space only when one was given.
    if (!filter.household.isEmpty())
        list.scope += QStringLiteral("　住户：%1").arg(filter.household);
    list.headings = arrearsFields();
    for (const Payments::ArrearsLine &l : arrears.lines)
        list.rows.append(arrearsLine(l));
    list.moneyColumns = {int(list.headings.indexOf(QStringLiteral("欠费金额")))};
    list.sums = {QStringLiteral("合计：%1户，%2张收据，欠费%3元")
                     .arg(arrears.lines.size())
                     .arg(arrears.count)
                     .arg(FormatMoney(arrears.total))};
    list.signatures = ListPrint::signaturesOf(list.kind);
    return list;
}

int periodOf(const QString &year, const QString &month, const QString &which)
{
    const QString y = year.trimmed();
    // An empty year means no bound, and the month is then not checked at all.
    if (y.isEmpty())
        return 0;
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    // After trimming, anything but exactly four digits throws, e.g. "24" or "2024a"; `which` names
    // the field in the message.
    if (!fourDigits.match(y).hasMatch())
        throw AppError(QStringLiteral("%1的年份应为4位数字，比如2024。").arg(which));
    bool ok = false;
    const int m = month.trimmed().toInt(&ok);
    // The month must parse as an integer from 1 to 12 after trimming, so "", "0" or "13" throw.
    if (!ok || m < 1 || m > 12)
        throw AppError(QStringLiteral("%1的月份应为1到12。").arg(which));
    return Payments::period(y.toInt(), m);
}

} // namespace CollectionLists
