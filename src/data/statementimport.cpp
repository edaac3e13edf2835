/*
 * Reads a statement's cell grid into lines, matches each line to a household, and records the
 * matched and hand-assigned lines as payments. parse finds the heading row by scoring each cell's
 * words, then turns the rows below it into Line values and numbers identical lines by occurrence.
 * match loads the households from hhb once, then tries a household number in the remark, and after
 * that the payer's name with exactly the amount owed; it keeps a running total of what earlier
 * lines in the same call gave each household. record re-checks each fingerprint against drjl, pays
 * through Accounts::pay and writes a drjl row, all inside one DbTransaction that is committed only
 * after the last line. The calls go in order: parse, then match, then record.
 */
#include "data/statementimport.h"

#include "common/apperror.h"
#include "data/accountstore.h"
#include "data/demodm.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/sqlengine.h"
#include "text/datetext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

namespace StatementImport {

namespace {

// How far down the headings may be: banks put a title, the account and the
// period above them.
constexpr int kHeadingSearchRows = 30;
// Household numbers shorter than this are too easily a month or a count in
// a remark ("3月电费").
constexpr int kShortestNumber = 3;
// The time given to a payment whose line has no time of its own (see record).
const QTime kNoon(12, 0);

// Cents as yuan text with two decimals, computed through a double: 12345 gives "123.45".
QString yuan(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// A forward-only query on the named connection; the false argument means Qt is not asked to open
// the connection here.
QSqlQuery query()
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    q.setForwardOnly(true);
    return q;
}

// A heading's text without blanks and the unit in brackets ("金额(元)").
QString headingText(const QString &cell)
{
    // Removes ASCII and full-width blanks first. Then removes everything from the first opening
    // bracket to the last closing one, because the match is greedy: "收入金额 (元)" becomes "收入金额".
    QString t = cell;
    t.remove(QRegularExpression(QStringLiteral("[\\s　]")));
    t.remove(QRegularExpression(QStringLiteral("[(（\\[【].*[)）\\]】]")));
    return t;
}

// FieldCount is not a field; it sizes the per-field arrays in Columns and columnsOf.
enum Field { Date, Payer, Amount, Remark, Time, FieldCount };

// How well a heading names the field: 0 not at all, higher better.
int headingScore(Field field, const QString &h)
{
    const auto is = [&h](std::initializer_list<const char16_t *> words) {
        for (const char16_t *w : words)
            if (h == QString::fromUtf16(w))
                return true;
        return false;
    };
    const auto has = [&h](const char16_t *w) { return h.contains(QString::fromUtf16(w)); };
    switch (field) {
    case Date:
        if (is({u"交易日期", u"入账日期", u"记账日期", u"日期"}))
            return 3;
        if (is({u"交易时间", u"入账时间", u"记账时间"}))
            return 2;
        return has(u"日期") ? 1 : 0;
    case Time:
        return is({u"时间", u"交易时间", u"入账时间"}) ? 1 : 0;
    case Payer:
        if (is({u"付款人", u"对方户名", u"对方名称", u"付款方", u"付款人名称", u"付款方名称", u"对方账户名"}))
            return 2;
        return has(u"付款人") || has(u"对方户名") || has(u"付款方") ? 1 : 0;
    case Amount:
        if (has(u"支出") || has(u"借方") || has(u"余额"))
            return 0;
        if (is({u"收入金额", u"入账金额", u"贷方金额", u"收入"}))
            return 4;
        if (is({u"交易金额"}))
            return 3;
        if (is({u"金额"}))
            return 2;
        return has(u"金额") ? 1 : 0;
    case Remark:
        if (is({u"备注", u"附言", u"摘要", u"用途", u"交易附言", u"转账附言"}))
            return 2;
        return has(u"备注") || has(u"附言") || has(u"摘要") || has(u"用途") ? 1 : 0;
    case FieldCount:
        break;
    }
    return 0;
}

struct Columns
{
    // -1 means no column was found for the field; row is the heading row counted from 0 and stays
    // -1 until one is found.
    int column[FieldCount] = {-1, -1, -1, -1, -1};
    int row = -1;
};

// The columns named in one row; each field takes the best heading, the
// leftmost of equals.
Columns columnsOf(const QStringList &row)
{
    Columns c;
    // Starting at 0 means a heading needs a score of at least 1. The strict > keeps the leftmost
    // column among equal scores.
    int best[FieldCount] = {0, 0, 0, 0, 0};
    for (int i = 0; i < row.size(); ++i) {
        const QString h = headingText(row[i]);
        if (h.isEmpty())
            continue;
        for (int f = 0; f < FieldCount; ++f) {
            const int score = headingScore(Field(f), h);
            if (score > best[f]) {
                best[f] = score;
                c.column[f] = i;
            }
        }
    }
    // A time column is one beside the date's, never the date's own.
    if (c.column[Time] == c.column[Date])
        c.column[Time] = -1;
    return c;
}

bool blank(const QStringList &row)
{
    // A row of only blanks or empty cells counts as blank; so does a row with no cells at all.
    return std::all_of(row.begin(), row.end(), [](const QString &s) { return s.trimmed().isEmpty(); });
}

// A total or subtotal row at the foot of the statement.
bool totalRow(const QStringList &row)
{
    // Only the start of a cell is checked, after any blanks. parse skips such a row only when its
    // date cannot be read.
    static const QRegularExpression total(QStringLiteral("^\\s*(合计|总计|小计|本页合计|汇总)"));
    return std::any_of(row.begin(), row.end(), [](const QString &s) { return total.match(s).hasMatch(); });
}

QTime parseTime(const QString &text)
{
    // Accepts H:MM or H:MM:SS; out-of-range parts such as "25:00" give an invalid QTime.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return QTime();
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

// Joins the date, the time when valid, the simplified payer, the cents and the remark with '|'.
// For example, a line on 2024-03-05 at no time from payer A for 8000 cents with remark 101 gives
// "2024-03-05|A|8000|101".
QString lineKey(const Line &line)
{
    QString when = line.date.toString(QStringLiteral("yyyy-MM-dd"));
    if (line.time.isValid())
        when += QLatin1Char(' ') + line.time.toString(QStringLiteral("hh:mm:ss"));
    QString remark = line.remark.simplified();
    // The index on drjl.zw takes texts of a sensible length.
    if (remark.size() > 120)
        remark = QString::fromLatin1(QCryptographicHash::hash(remark.toUtf8(), QCryptographicHash::Sha1).toHex());
    return QStringList{when, line.payer.simplified(), QString::number(line.cents), remark}.join(QLatin1Char('|'));
}

// Where a household's number stands in a remark as a token of its own: not
// preceded or followed by a letter or digit of a longer number or code.
QList<int> tokenPositions(const QString &remark, const QString &number)
{
    QList<int> at;
    const auto alnum = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    for (qsizetype i = remark.indexOf(number, 0, Qt::CaseInsensitive); i >= 0;
         i = remark.indexOf(number, i + 1, Qt::CaseInsensitive)) {
        const qsizetype end = i + number.size();
        if ((i > 0 && alnum(remark.at(i - 1))) || (end < remark.size() && alnum(remark.at(end))))
            continue;
        at << int(i);
    }
    return at;
}

// hh is the number, hm the name, and cmc is added to the label only when non-empty.
struct Household
{
    QString hh;
    QString hm;
    QString cmc;
    QString label() const
    {
        return cmc.isEmpty() ? QStringLiteral("%1（户号 %2）").arg(hm, hh)
                             : QStringLiteral("%1（户号 %2，%3）").arg(hm, hh, cmc);
    }
};

// Collapses inner blanks and folds case, so "A  B" and "a b" give one key for lookups and
// per-household totals.
QString nameKey(const QString &name)
{
    return name.simplified().toCaseFolded();
}

// True when drjl already holds a row with this fingerprint.
bool recorded(const QString &zw)
{
    QSqlQuery q = query();
    SqlEngine::exec(q, QStringLiteral("select count(*) from drjl where zw = :zw"), SqlEngine::NamedValues{{":zw", zw}});
    return q.next() && q.value(0).toLongLong() > 0;
}

// The distinct months of the bills in their given order; past three, only the first three are
// shown, followed by 等.
QString monthsText(const QList<Accounts::Bill> &bills)
{
    QStringList months;
    for (const Accounts::Bill &b : bills) {
        const QString m = DateText::monthText(b.nf, b.yf);
        if (!months.contains(m))
            months << m;
    }
    if (months.size() > 3)
        return months.mid(0, 3).join(QStringLiteral("、")) + QStringLiteral("等");
    return months.join(QStringLiteral("、"));
}

// What the money does to an account that owes `due` after the lines above.
QString paysText(const Accounts::Account &account, qint64 due, qint64 cents)
{
    if (account.bills.isEmpty() || due <= 0)
        return QStringLiteral("%1 元全部存入预存").arg(yuan(cents));
    if (cents < due)
        return QStringLiteral("部分付款 %1（付后仍欠 %2 元）").arg(monthsText(account.bills), yuan(due - cents));
    QString text = QStringLiteral("付清 %1 笔 %2").arg(account.bills.size()).arg(monthsText(account.bills));
    if (cents > due)
        text += QStringLiteral("，%1 元存入预存").arg(yuan(cents - due));
    return text;
}

} // namespace

// The separated form is tried first, then the compact one. An impossible day such as 2024-02-30
// gives an invalid date. A time that is present but unreadable makes the whole result invalid, and
// *time is written only on success.
QDate parseDate(const QString &text, QTime *time)
{
    static const QRegularExpression separated(QStringLiteral(
        "^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[\\sT]+(\\d{1,2}:\\d{2}(?::\\d{2})?))?$"));
    static const QRegularExpression compact(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:\\s*(\\d{2}:?\\d{2}:?\\d{2}))?$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = separated.match(t);
    QString timeText;
    if (!m.hasMatch()) {
        m = compact.match(t);
        if (!m.hasMatch())
            return QDate();
        timeText = m.captured(4);
        // A six-digit compact time "102000" becomes "10:20:00" for parseTime.
        if (timeText.size() == 6)
            timeText = timeText.left(2) + QLatin1Char(':') + timeText.mid(2, 2) + QLatin1Char(':') + timeText.mid(4);
    } else {
        timeText = m.captured(4);
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return QDate();
    QTime clock;
    if (!timeText.isEmpty()) {
        clock = parseTime(timeText);
        if (!clock.isValid())
            return QDate();
    }
    if (time)
        *time = clock;
    return date;
}

std::optional<qint64> parseCents(const QString &text)
{
    QString t = text;
    // Removes blanks, ASCII and full-width commas, both yen signs and the unit words, so
    // "¥1,234.5" becomes "1234.5".
    t.remove(QRegularExpression(QStringLiteral("[\\s　,，¥￥]|元|RMB|CNY")));
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = re.match(t);
    // The integer part is capped at 12 digits, so multiplying by 100 stays far inside qint64.
    // "80." is accepted, with an empty fraction.
    if (!m.hasMatch() || m.captured(2).size() > 12)
        return std::nullopt;
    QString fraction = m.captured(3);
    // Whole cents only: "80.500" is 80.50, "80.505" is no amount.
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() > 2)
        return std::nullopt;
    // leftJustified pads the fraction: "1234.5" gives 123400 + 50 = 123450 cents.
    const qint64 cents = m.captured(2).toLongLong() * 100 + fraction.leftJustified(2, QLatin1Char('0')).toLongLong();
    return m.captured(1) == QLatin1String("-") ? -cents : cents;
}

Parsed parse(const QList<QStringList> &cells)
{
    Parsed out;
    Columns cols;
    // Only the first kHeadingSearchRows rows are searched. The first row naming a date, an amount,
    // and either a payer or a remark wins.
    for (int r = 0; r < std::min<int>(int(cells.size()), kHeadingSearchRows); ++r) {
        const Columns c = columnsOf(cells[r]);
        if (c.column[Date] >= 0 && c.column[Amount] >= 0 && (c.column[Payer] >= 0 || c.column[Remark] >= 0)) {
            cols = c;
            cols.row = r;
            break;
        }
    }
    if (cols.row < 0) {
        out.error = QStringLiteral("在文件的前 %1 行中没有找到标题行（需要日期、金额和付款人或备注几列，"
                                   "如“交易日期”“收入金额”“对方户名”“附言”）。")
                        .arg(kHeadingSearchRows);
        return out;
    }
    // headingRow and Line::row are counted from 1, while cells is indexed from 0.
    out.headingRow = cols.row + 1;
    const auto cell = [&cols](const QStringList &row, Field f) {
        const int i = cols.column[f];
        return i >= 0 && i < row.size() ? row[i].trimmed() : QString();
    };
    // Counts lineKey values, so identical good lines get occurrence 1, 2 and so on in file order.
    // Lines with a problem are not counted.
    QHash<QString, int> seen;
    for (int r = cols.row + 1; r < cells.size(); ++r) {
        const QStringList &row = cells[r];
        if (blank(row)) {
            ++out.skipped;
            continue;
        }
        Line line;
        line.row = r + 1;
        line.payer = cell(row, Payer);
        line.remark = cell(row, Remark);
        const QString amountText = cell(row, Amount);
        const QString dateText = cell(row, Date);
        QTime time;
        line.date = parseDate(dateText, &time);
        // A total row that still has a readable date is kept and read as an ordinary line.
        if (totalRow(row) && !line.date.isValid()) {
            ++out.skipped;
            continue;
        }
        if (amountText.isEmpty()) {   // money paid out, in a column of its own
            ++out.skipped;
            continue;
        }
        // A line whose amount cannot be read keeps cents 0 and carries its problem. A zero or
        // negative amount is skipped instead.
        const std::optional<qint64> cents = parseCents(amountText);
        if (!cents) {
            line.problem = QStringLiteral("金额“%1”无法识别").arg(amountText);
        } else if (*cents <= 0) {
            ++out.skipped;
            continue;
        } else {
            line.cents = *cents;
        }
        if (!line.date.isValid()) {
            const QString why = dateText.isEmpty() ? QStringLiteral("没有日期")
                                                   : QStringLiteral("日期“%1”无法识别").arg(dateText);
            line.problem = line.problem.isEmpty() ? why : line.problem + QStringLiteral("；") + why;
        }
        // A time found in the date cell wins; the Time column is read only when there is none.
        if (line.problem.isEmpty()) {
            if (!time.isValid())
                time = parseTime(cell(row, Time));
            line.time = time;
            line.occurrence = ++seen[lineKey(line)];
        }
        out.lines << line;
    }
    return out;
}

// The occurrence keeps two equal transfers apart: "...|8000|101|#2" is the second of them.
QString fingerprint(const Line &line)
{
    return lineKey(line) + QStringLiteral("|#") + QString::number(line.occurrence);
}

QString statusText(Status status)
{
    switch (status) {
    case Status::Matched:
        return QStringLiteral("已匹配");
    case Status::Ambiguous:
        return QStringLiteral("有歧义");
    case Status::Unmatched:
        return QStringLiteral("未匹配");
    case Status::AlreadyRecorded:
        return QStringLiteral("已导入");
    case Status::Problem:
        return QStringLiteral("有问题");
    }
    return QString();
}

QStringList methods()
{
    return {QStringLiteral("银行转账"), QStringLiteral("微信"), QStringLiteral("支付宝")};
}

// Lines are handled in order, and a Matched line lowers what later lines find owed to the same
// name.
QList<Match> match(TDemoDM &dm, const QList<Line> &lines, const QDate &today)
{
    QList<Household> households;
    QHash<QString, QList<int>> byName;
    {
        QSqlQuery q = query();
        // Households are read in iid order; those with an empty name are left out of both lists.
        SqlEngine::exec(q, QStringLiteral("select hh, hm, cmc from hhb order by iid"), SqlEngine::NamedValues{});
        while (q.next()) {
            Household h{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
            if (h.hm.isEmpty())
                continue;
            byName[nameKey(h.hm)] << int(households.size());
            households << h;
        }
    }
    // Accounts read once per household and day; the lines above a line
    // count as paid when it is matched.
    QHash<QString, Accounts::Account> accounts;
    // Accounts are cached by name key and day, so each pair calls Accounts::load once per call to
    // match.
    const auto account = [&](const QString &hm, const QDate &day) -> const Accounts::Account & {
        const QString key = nameKey(hm) + QLatin1Char('|') + day.toString(Qt::ISODate);
        auto it = accounts.find(key);
        if (it == accounts.end())
            it = accounts.insert(key, Accounts::load(dm, hm, day));
        return *it;
    };
    // Cents already given by earlier matched lines in this call, by name key.
    QHash<QString, qint64> allotted;

    QList<Match> out;
    out.reserve(lines.size());
    // A line that is not matched keeps its status and why (the households
    // it might be, when it is ambiguous).
    const auto keep = [&](Match &m, Status status, const QString &reason, const QList<int> &candidates = {}) {
        m.status = status;
        for (int i : candidates)
            m.candidates << households[i].label();
        m.reason = reason;
        out << m;
    };
    for (const Line &line : lines) {
        Match m;
        m.line = line;
        // A line with a problem gets no fingerprint and no database lookup.
        if (!line.problem.isEmpty()) {
            keep(m, Status::Problem, line.problem);
            continue;
        }
        m.fingerprint = fingerprint(line);
        if (line.date > today) {
            keep(m, Status::Problem, QStringLiteral("日期 %1 晚于今天").arg(DateText::fromDate(line.date)));
            continue;
        }
        if (recorded(m.fingerprint)) {
            keep(m, Status::AlreadyRecorded, QStringLiteral("这一笔以前已经导入过"));
            continue;
        }

        // By a household number in the remark; a number inside a longer
        // one that also matched gives way to it.
        struct Hit
        {
            int household;
            int from;
            int to;
        };
        QList<Hit> hits;
        // Numbers shorter than kShortestNumber are never searched for.
        for (int i = 0; i < households.size(); ++i) {
            const QString &hh = households[i].hh;
            if (hh.size() < kShortestNumber)
                continue;
            for (int at : tokenPositions(line.remark, hh))
                hits.append({i, at, at + int(hh.size())});
        }
        QList<int> found;   // households, each name once
        QSet<QString> names;
        for (const Hit &h : hits) {
            // A hit lying inside a longer hit is dropped. For a remark "1-101" with households
            // "1-101" and "101", the "-" leaves 101 a token of its own, but it lies inside the
            // "1-101" hit, so only "1-101" counts.
            const bool inside = std::any_of(hits.begin(), hits.end(), [&h](const Hit &o) {
                return o.from <= h.from && o.to >= h.to && o.to - o.from > h.to - h.from;
            });
            if (inside)
                continue;
            if (!found.contains(h.household))
                found << h.household;
            names.insert(nameKey(households[h.household].hm));
        }
        QString hm;
        // Ambiguity is judged by distinct names: several numbers under one name still match, using
        // the first household found.
        if (names.size() > 1) {
            keep(m, Status::Ambiguous, QStringLiteral("备注中的户号对应 %1 户").arg(found.size()), found);
            continue;
        }
        if (names.size() == 1) {
            hm = households[found.first()].hm;
            m.hh = households[found.first()].hh;
            m.how = QStringLiteral("户号");
        } else {
            // By the payer's name and exactly the amount owed.
            const QString payer = line.payer.simplified();
            // A payer who has bills but no hhb row is taken by the payer's own spelling.
            const QList<int> sameName = byName.value(nameKey(payer));
            QString name;
            if (!sameName.isEmpty())
                name = households[sameName.first()].hm;
            else if (!payer.isEmpty() && !account(payer, line.date).bills.isEmpty())
                name = payer;   // a household kept only on its receipts
            if (name.isEmpty()) {
                keep(m, Status::Unmatched,
                     payer.isEmpty() ? QStringLiteral("没有付款人，备注中也没有户号")
                                     : QStringLiteral("付款人“%1”不是住户，备注中也没有户号").arg(payer));
                continue;
            }
            const Accounts::Account &a = account(name, line.date);
            // For example, a household owing 10000 whose earlier line of 10000 was matched now
            // owes 0, so an equal second line stays Unmatched.
            const qint64 due = std::max<qint64>(0, a.dueCents() - allotted.value(nameKey(name)));
            if (due == 0 || line.cents != due) {
                keep(m, Status::Unmatched,
                     due == 0 ? QStringLiteral("住户“%1”没有欠费，备注中也没有户号").arg(name)
                              : QStringLiteral("住户“%1”应交 %2 元，与金额 %3 元不符，备注中也没有户号")
                                    .arg(name, yuan(due), yuan(line.cents)));
                continue;
            }
            QSet<QString> numbers;
            for (int i : sameName)
                numbers.insert(households[i].hh);
            // Same-name households with different numbers make the line Ambiguous even when the
            // amount fits.
            if (numbers.size() > 1) {
                keep(m, Status::Ambiguous, QStringLiteral("同名住户 %1 户，金额与应交相符").arg(sameName.size()), sameName);
                continue;
            }
            hm = name;
            // With no hhb row, the number comes from the loaded account.
            m.hh = sameName.isEmpty() ? a.hh : households[sameName.first()].hh;
            m.how = QStringLiteral("户名和金额");
        }
        const Accounts::Account &a = account(hm, line.date);
        qint64 &given = allotted[nameKey(hm)];
        m.status = Status::Matched;
        m.hm = hm;
        // dueCents is what remains before this line. A number match accepts any amount, and given
        // then grows by the full amount, even past what is due.
        m.dueCents = std::max<qint64>(0, a.dueCents() - given);
        m.pays = paysText(a, m.dueCents, line.cents);
        given += line.cents;
        out << m;
    }
    return out;
}

// The name must appear in hhb, in either receipt table's bhmc, or in zhmx; the first count above
// zero is enough.
QString assignRefusal(TDemoDM &dm, const QString &hm)
{
    const QString name = hm.trimmed();
    if (name.isEmpty())
        return QStringLiteral("请输入住户的户名。");
    const auto any = [&dm, &name](const QString &sql) {
        return dm.qcx.count(sql, {{"hm", name}}) > 0;
    };
    if (any(QStringLiteral("select count(*) as expr1001 from hhb where hm = :hm"))
        || any(QStringLiteral("select count(*) as expr1001 from %1 where bhmc = :hm").arg(Receipts::kCurrentTable))
        || any(QStringLiteral("select count(*) as expr1001 from %1 where bhmc = :hm").arg(Receipts::kHistoryTable))
        || any(QStringLiteral("select count(*) as expr1001 from zhmx where hm = :hm")))
        return QString();
    return QStringLiteral("没有住户“%1”：它不在住户资料中，也没有收据或预存。").arg(name);
}

QString Result::summary() const
{
    // Optional parts are added only when above zero; the skipped sentence follows the closing full
    // stop.
    QString text = QStringLiteral("已导入 %1 笔，共 %2 元，涉及 %3 户").arg(recorded).arg(yuan(cents)).arg(households);
    if (paidBills > 0)
        text += QStringLiteral("；付账单 %1 张").arg(paidBills);
    if (toBalanceCents > 0)
        text += QStringLiteral("；%1 元存入预存").arg(yuan(toBalanceCents));
    text += QStringLiteral("。");
    if (skipped > 0)
        text += QStringLiteral("另有 %1 笔未导入（已导入过、未匹配或有问题）。").arg(skipped);
    return text;
}

// The operator and method checks come before the transaction, so a refusal there stores nothing.
Result record(TDemoDM &dm, const QList<Match> &matches, const QString &method, const QHash<int, QString> &hmByRow)
{
    const Operators::Operator &op = Operators::current();
    Operators::require(op, Operators::Action::TakePayment);
    if (!methods().contains(method))
        throw AppError(QStringLiteral("导入的收款方式应是%1之一。").arg(methods().join(QStringLiteral("、"))));
    Result result;
    QSet<QString> households;
    DbTransaction tx(dm);
    for (const Match &m : matches) {
        // Only Unmatched and Ambiguous lines take a name from hmByRow, which is keyed by the
        // line's file row. A name given for any other line is ignored.
        const bool assignable = m.status == Status::Unmatched || m.status == Status::Ambiguous;
        const QString assigned = assignable ? hmByRow.value(m.line.row).trimmed() : QString();
        if (m.status != Status::Matched && assigned.isEmpty()) {
            ++result.skipped;
            continue;
        }
        const QString zw = fingerprint(m.line);
        // Checked again inside the transaction, because the preview's AlreadyRecorded status may
        // be out of date.
        if (recorded(zw)) {   // by another desk since the preview
            ++result.skipped;
            continue;
        }
        const QString hm = m.status == Status::Matched ? m.hm : assigned;
        if (!assigned.isEmpty()) {
            const QString why = assignRefusal(dm, hm);
            if (!why.isEmpty())
                throw AppError(QStringLiteral("第%1行：%2").arg(m.line.row).arg(why));
        }
        Accounts::PayOrder order;
        order.hm = hm;
        order.tenderedCents = m.line.cents;
        order.method = method;
        order.when = QDateTime(m.line.date, m.line.time.isValid() ? m.line.time : kNoon);
        // Only matched lines list their bills' keys, loaded again for the line's day. Assigned
        // lines leave order.keys empty.
        if (assigned.isEmpty())
            for (const Accounts::Bill &b : Accounts::load(dm, hm, m.line.date).bills)
                order.keys << b.key();
        Accounts::Outcome done;
        try {
            done = Accounts::pay(dm, order);
        } catch (const AppError &e) {
            // Rethrown with the row and the amount before tx.commit() is reached.
            throw AppError(QStringLiteral("第%1行（%2，%3 元）无法记录：%4").arg(m.line.row).arg(hm, yuan(m.line.cents), e.message()));
        }
        QSqlQuery q = query();
        // sj is the time of recording, not the payment time, which goes into order.when.
        SqlEngine::exec(q,
                        QStringLiteral("insert into drjl (zw, sj, czy, hm, je, jyh) values (:zw, :sj, :czy, :hm, :je, :jyh)"),
                        SqlEngine::NamedValues{{":zw", zw},
                                               {":sj", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                                               {":czy", op.name},
                                               {":hm", hm},
                                               {":je", TDemoDM::money(double(m.line.cents) / 100.0)},
                                               {":jyh", done.jyh}});
        ++result.recorded;
        result.cents += m.line.cents;
        result.paidBills += int(done.payments.size());
        result.toBalanceCents += done.plan.toBalanceCents;
        // Households are counted once per name key across all lines.
        households.insert(nameKey(hm));
    }
    // Committed only after every line has been paid and written to drjl.
    tx.commit();
    result.households = int(households.size());
    return result;
}

} // namespace StatementImport
