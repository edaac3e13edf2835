/*
 * Builds the number-usage report of one receipt category and turns it into rows for the screen,
 * the workbook and the print, plus the count text and the title. build reads the register table
 * bciidb and the three receipt tables for a range of numbers, merges both views per number and
 * assigns every number one state. fields, line, rows, printRows, countsText and title only format
 * a Report that build returned; line gives the cells in the order fields() names them, and rows
 * and printRows add the title, headings and count rows around them. Queries run on a plain
 * forward-only QSqlQuery with positional values on the data module's connection.
 */
#include "data/registerreport.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "data/sqlportable.h"
#include "data/dberror.h"
#include "data/sqlengine.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace RegisterReport {

namespace {

// Returns the query after execution, standing before its first row.
QSqlQuery run(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    q.setForwardOnly(true);
    SqlEngine::exec(q, sql, values);
    return q;
}

// A receipt of the range as one of the receipt tables holds it.
struct Kept
{
    // Which of the three tables held the receipt, as one of the kWhere labels below.
    QString where;
    QString bhmc;
    QString nf;
    QString yf;
    double cost = 0;
    QString czy;
    QString rq;
    QString hcdh;
};

// The number of a serial text; -1 for a text that is not one.
qint64 numberOf(const QString &serial)
{
    bool ok = false;
    const qint64 n = serial.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// These labels are shown in the report's location column and compared against in build.
const QString kWhereCurrent = QStringLiteral("当前收据");
const QString kWhereHistory = QStringLiteral("历史收据");
const QString kWhereDeleted = QStringLiteral("作废收据");

} // namespace

// A state the report does not list gives 0.
qint64 Report::count(const QString &state) const
{
    for (const auto &[s, n] : counts)
        if (s == state)
            return n;
    return 0;
}

QStringList categories(TDemoDM &dm)
{
    Q_UNUSED(dm);
    // union drops the categories present in both tables, so each appears once.
    QSqlQuery q = run(QStringLiteral("select lbmc from sjxhb where lbmc is not null union"
                                     " select lbmc from bciidb where lbmc is not null"));
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    // In the order of their characters, letters without regard to case, on
    // either engine (a server orders text by its own collation).
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        // Case-insensitive order first, then plain code-unit order as the tie-break: "b", "A", "a"
        // sort to "A", "a", "b".
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    // The category every receipt is issued in comes first.
    if (list.removeAll(ReceiptTerms::kCategory) > 0)
        list.prepend(ReceiptTerms::kCategory);
    return list;
}

Report build(TDemoDM &dm, const QString &lbmc, qint64 first, qint64 last)
{
    Report report;
    report.lbmc = lbmc;
    // A bound of 0 or below takes the default: 1 for first, the highest issued number for last.
    report.first = first > 0 ? first : 1;
    report.last = last > 0 ? last : NumberRegister::highest(dm, lbmc);
    // Every state starts at 0 in the register's order, with the missing count last, so the count
    // list always has the same entries even when a state never occurs.
    for (const QString &state : NumberRegister::states())
        report.counts.append({state, 0});
    report.counts.append({NumberRegister::kMissing, 0});
    // Only an omitted last bound with nothing issued yet gives the empty report; an explicit last
    // still lists the range.
    if (report.last <= 0 && last <= 0) {
        report.last = 0;   // nothing issued yet
        return report;
    }
    if (report.first > report.last)
        throw AppError(QStringLiteral("起始号码 %1 大于截止号码 %2。")
                           .arg(Serials::SerialText(report.first), Serials::SerialText(report.last)));
    // first 1, last 1000000 lists exactly kMostNumbers and passes; last 1000001 is refused.
    if (report.last - report.first + 1 > kMostNumbers)
        throw AppError(QStringLiteral("号码范围太大，一次最多列出 %1 个号码。").arg(kMostNumbers));
    const QVariantList range{lbmc, report.first, report.last};
    // This expression of column sjxh, built for the connection's engine, is what the range bounds
    // are compared against.
    const QString number = SqlPortable::integerOf(QSqlDatabase::database(TDemoDM::kConnectionName, false),
                                                  QStringLiteral("sjxh"));

    // The receipts of the range; the current one wins over the history and
    // both over a copy among the voided ones.
    QHash<qint64, Kept> kept;
    // Read in this order because a later insert replaces an earlier one: a number present among
    // both the voided and the current receipts ends up with location "当前收据".
    const QList<std::pair<QString, QString>> tables{{Receipts::kDeletedTable, kWhereDeleted},
                                                    {Receipts::kHistoryTable, kWhereHistory},
                                                    {Receipts::kCurrentTable, kWhereCurrent}};
    for (const auto &[table, where] : tables) {
        QSqlQuery q = run(QStringLiteral("select sjxh, bhmc, nf, yf, cost, czy, rq, hcdh from %1"
                                         " where lbmc = ? and %2 between ? and ?")
                              .arg(table, number),
                          range);
        while (q.next()) {
            Kept k{where,
                   q.value(1).toString(),
                   q.value(2).toString(),
                   q.value(3).toString(),
                   q.value(4).toDouble(),
                   q.value(5).toString(),
                   q.value(6).toString(),
                   q.value(7).toString()};
            kept.insert(numberOf(q.value(0).toString()), k);
        }
    }

    QHash<qint64, Line> registered;
    {
        QSqlQuery q = run(QStringLiteral("select sjxh, zt, bhmc, nf, yf, je, kpr, kpsj, czy, czsj, yy, glh, dycs"
                                         " from bciidb where lbmc = ? and %1 between ? and ?").arg(number),
                          range);
        while (q.next()) {
            Line l;
            l.sjxh = q.value(0).toString();
            l.state = q.value(1).toString();
            l.bhmc = q.value(2).toString();
            l.nf = q.value(3).toString();
            l.yf = q.value(4).toString();
            l.je = q.value(5).toDouble();
            l.issuer = q.value(6).toString();
            l.issuedAt = q.value(7).toString();
            l.changedBy = q.value(8).toString();
            l.changedAt = q.value(9).toString();
            l.reason = q.value(10).toString();
            l.linked = q.value(11).toString();
            l.prints = q.value(12).toInt();
            const qint64 n = numberOf(l.sjxh);
            // Two spellings of one number: the number is not in one state.
            if (registered.contains(n))
                l.state = QString();
            registered.insert(n, l);
        }
    }

    report.lines.reserve(report.last - report.first + 1);
    for (qint64 n = report.first; n <= report.last; ++n) {
        // A number absent from the register gets an empty Line, whose empty state makes it missing
        // below.
        Line l = registered.value(n);
        l.sjxh = Serials::SerialText(n);
        if (!NumberRegister::states().contains(l.state)) {
            // An unknown state text is recorded as the reason unless the register already gave
            // one; an empty state gets no such reason.
            if (!l.state.isEmpty() && l.reason.isEmpty())
                l.reason = QStringLiteral("登记状态“%1”无效").arg(l.state);
            l.state = NumberRegister::kMissing;
        }
        // The register's own values win; the receipt fills only what the register left empty. The
        // year and month are taken together, and an amount of 0 counts as empty.
        if (const auto it = kept.constFind(n); it != kept.constEnd()) {
            const Kept &k = *it;
            l.where = k.where;
            if (l.bhmc.isEmpty())
                l.bhmc = k.bhmc;
            if (l.nf.isEmpty() && l.yf.isEmpty()) {
                l.nf = k.nf;
                l.yf = k.yf;
            }
            if (l.je == 0)
                l.je = k.cost;
            if (l.issuer.isEmpty())
                l.issuer = k.czy;
            if (l.issuedAt.isEmpty())
                l.issuedAt = k.rq;
            if (l.linked.isEmpty())
                l.linked = k.hcdh;
        }
        // A state whose receipt is not where the state says (removed behind
        // the program's back) is no state: the number is shown missing.
        const bool live = l.state == NumberRegister::kIssued || l.state == NumberRegister::kReversed
            || l.state == NumberRegister::kReversing;
        const bool copyKept = l.where == kWhereDeleted;
        const bool receiptThere = !l.where.isEmpty() && l.where != kWhereDeleted;
        // A voided number with no receipt anywhere stays voided only when its reason contains "跳号"
        // or "无留底".
        if ((live && !receiptThere) || (l.state == NumberRegister::kVoided && !copyKept && l.where.isEmpty()
                                        && !l.reason.contains(QStringLiteral("跳号"))
                                        && !l.reason.contains(QStringLiteral("无留底")))) {
            l.reason = QStringLiteral("登记为“%1”，但找不到这张收据").arg(l.state);
            l.state = NumberRegister::kMissing;
        }
        // By this point each line's state is one of the prefilled count entries, so each line is
        // counted once.
        for (auto &[state, count] : report.counts)
            if (state == l.state)
                ++count;
        report.lines.append(l);
    }
    return report;
}

qint64 boundOf(const QString &text, const QString &which)
{
    // "" and blanks give 0; " 00012 " gives 12. "0", "+5", "-1" and "123456789" are all refused:
    // the digit test catches the sign that toLongLong would accept.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok || n <= 0 || n > 99999999 || !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
        throw AppError(QStringLiteral("%1应为1到8位数字的收据号。").arg(which));
    return n;
}

QStringList fields()
{
    // The order here is the order of line()'s cells; rows and printRows find their columns by
    // these names, so a heading renamed here must be renamed there too.
    return {QStringLiteral("收据号"),   QStringLiteral("状态"),     QStringLiteral("户名"),
            QStringLiteral("月份"),     QStringLiteral("金额"),     QStringLiteral("开票人"),
            QStringLiteral("开票时间"), QStringLiteral("经办人"),   QStringLiteral("经办时间"),
            QStringLiteral("原因"),     QStringLiteral("关联号"),   QStringLiteral("打印次数"),
            QStringLiteral("所在")};
}

QStringList line(const Line &l)
{
    // The amount is shown only for a number that has a state or a receipt, and then only when it
    // is nonzero or the household is known; a missing number with no receipt gets no amount.
    const bool hasReceipt = l.state != NumberRegister::kMissing || !l.where.isEmpty();
    // No month is shown only when both the year and the month are empty.
    const QString month = l.nf.isEmpty() && l.yf.isEmpty() ? QString()
                                                           : DateText::monthText(l.nf, l.yf);
    return {l.sjxh,
            l.state,
            l.bhmc,
            month,
            hasReceipt && (l.je != 0 || !l.bhmc.isEmpty()) ? FormatMoney(l.je) : QString(),
            l.issuer,
            l.issuedAt,
            l.changedBy,
            l.changedAt,
            l.reason,
            l.linked,
            l.prints > 0 ? QString::number(l.prints) : QString(),
            l.where};
}

QList<QStringList> rows(const Report &report, const QString &title)
{
    QList<QStringList> out{{title}, fields()};
    // Positions are looked up by heading name, so reordering fields() does not break the prefixing
    // below.
    const int number = int(fields().indexOf(QStringLiteral("收据号")));
    const int linked = int(fields().indexOf(QStringLiteral("关联号")));
    for (const Line &l : report.lines) {
        QStringList cells = line(l);
        // In the file "NO." keeps the number text, leading zeros and all.
        cells[number].prepend(QStringLiteral("NO."));
        if (!cells[linked].isEmpty())
            cells[linked].prepend(QStringLiteral("NO."));
        out.append(cells);
    }
    // After an empty separator row come the per-state counts, and the final total is the number of
    // lines.
    out.append(QStringList());
    out.append({QStringLiteral("状态"), QStringLiteral("张数")});
    for (const auto &[state, count] : report.counts)
        out.append({state, QString::number(count)});
    out.append({QStringLiteral("合计"), QString::number(report.lines.size())});
    return out;
}

QList<QStringList> printRows(const Report &report, const QString &title)
{
    // The number's column is followed by an empty one: the printed list's
    // columns have the sheet's default width, and "No.00000001" reaches
    // into the next column, which must be empty to show it whole.
    const QStringList names{QStringLiteral("收据号"), QString(),           QStringLiteral("状态"),
                            QStringLiteral("户名"),   QStringLiteral("金额"), QStringLiteral("经办人"),
                            QStringLiteral("原因")};
    QList<QStringList> out{{title}, names};
    for (const Line &l : report.lines) {
        const QStringList cells = line(l);
        // A heading not found gives index -1, and value() then returns an empty cell.
        const auto cell = [&cells](const char *name) {
            return cells.value(int(fields().indexOf(QString::fromUtf8(name))));
        };
        QString reason = l.reason;
        if (!l.linked.isEmpty()) {
            // A reversing number is shown with "冲 No." before its linked number, any other state
            // with "红冲单 No."; for a linked "00000007" and no reason, the cell reads "冲
            // No.00000007". An existing reason is kept, with the link joined after it by "；".
            const QString link = (l.state == NumberRegister::kReversing ? QStringLiteral("冲 No.") : QStringLiteral("红冲单 No."))
                + l.linked;
            reason = reason.isEmpty() ? link : reason + QStringLiteral("；") + link;
        }
        out.append({QStringLiteral("No.") + l.sjxh, QString(), l.state, l.bhmc, cell("金额"), cell("经办人"), reason});
    }
    out.append(QStringList());
    out.append({QStringLiteral("状态"), QString(), QStringLiteral("张数")});
    for (const auto &[state, count] : report.counts)
        out.append({state, QString(), QString::number(count)});
    out.append({QStringLiteral("合计"), QString(), QString::number(report.lines.size())});
    return out;
}

QString countsText(const Report &report)
{
    QStringList parts;
    // Each state with its count, in the report's order, joined by full-width spaces and followed
    // by the total number of lines.
    for (const auto &[state, count] : report.counts)
        parts << QStringLiteral("%1 %2").arg(state).arg(count);
    parts << QStringLiteral("合计 %1").arg(report.lines.size());
    return parts.join(QStringLiteral("　"));
}

QString title(const Report &report)
{
    // An empty report has no range to show, so only the category is named.
    if (report.lines.isEmpty())
        return QStringLiteral("收据号码使用情况 %1").arg(report.lbmc);
    return QStringLiteral("收据号码使用情况 %1 %2 至 %3")
        .arg(report.lbmc, Serials::SerialText(report.first), Serials::SerialText(report.last));
}

} // namespace RegisterReport
