/*
 * Writes the reading sheet given to meter readers and reads a filled one back. sheetRows lays out
 * a title row, the headings row and one row per household holding last month's readings, with this
 * month's two cells left empty. On import, recognise finds the headings row among the first rows
 * and maps each field to a column by the words in its heading; rowsOf then turns every later
 * non-blank row into a SheetRow through that map. period calls recognise itself to know where the
 * title may be, and parseCsv turns a refused progress report into a Cancelled exception.
 */
#include "billing/readingsheet.h"

#include "common/apperror.h"
#include "sheet/sheetcells.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QFileInfo>
#include <QRegularExpression>


namespace ReadingSheet {

const QStringList &headings()
{
    static const QStringList h{QStringLiteral("社区"),       QStringLiteral("户号"),       QStringLiteral("户名"),
                               QStringLiteral("上月电表数"), QStringLiteral("上月水表数"), QStringLiteral("本月电表数"),
                               QStringLiteral("本月水表数")};
    return h;
}

QList<QStringList> sheetRows(const QList<Billing::SheetHousehold> &households, const QString &title)
{
    QList<QStringList> rows;
    // The two extra rows are the title row and the headings row.
    rows.reserve(households.size() + 2);
    rows.append({title});
    rows.append(headings());
    for (const Billing::SheetHousehold &h : households)
        rows.append({h.cmc, h.hh, h.hm, FloatToText(h.last.electricity), FloatToText(h.last.water), QString(), QString()});
    return rows;
}

QString title(const QString &nf, const QString &yf, const QString &community)
{
    // An empty community is written as kAllCommunitiesTitle, which period() turns back into
    // allCommunities. The month part comes from DateText::monthText and has to stay matchable by
    // titleMonth().
    return QStringLiteral("抄表单 %1 %2").arg(DateText::monthText(nf, yf), community.isEmpty() ? kAllCommunitiesTitle : community);
}

namespace {

// "2026年9月" (blanks allowed), and the text after it.
const QRegularExpression &titleMonth()
{
    // The groups are the year, a month of one or two digits, and everything after 月. The community
    // comes from the third group.
    static const QRegularExpression re(QStringLiteral("(\\d{4})\\s*年\\s*(\\d{1,2})\\s*月(.*)$"));
    return re;
}

// "202609", "2026-9", "2026年9月" in a file name, the month not followed by a digit.
const QRegularExpression &nameMonth()
{
    // The lookbehind and lookahead stop a year or month being taken from inside a longer run of
    // digits. 1[0-2] is tried before 0?[1-9], so "202612" gives month 12 and not month 1.
    static const QRegularExpression re(QStringLiteral("(?<!\\d)((?:19|20)\\d{2})\\s*[年._-]?\\s*(1[0-2]|0?[1-9])(?!\\d)"));
    return re;
}

bool setMonth(Period &p, const QString &year, const QString &month)
{
    // Text that is not a number converts to 0, so it is rejected along with months 13 and above.
    const int m = month.toInt();
    if (m < 1 || m > 12)
        return false;
    p.nf = year;
    // The month is zero-padded: "9" becomes "09".
    p.yf = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return true;
}

} // namespace

Period period(const QList<QStringList> &cells, const QString &fileName)
{
    Period p;
    // The title is above the headings: the rows before the first that
    // names the household.
    const int headingRow = recognise(cells).headingRow;
    // Only the rows above the headings are searched. If the headings are in row 0 or were not
    // found, row 0 alone is searched; headings found in row 2, for example, mean rows 0 and 1 are
    // searched.
    const int scan = std::min<int>(int(cells.size()), headingRow > 0 ? headingRow : 1);
    for (int r = 0; r < scan && !p.known(); ++r)
        for (const QString &cell : cells[r]) {
            const QRegularExpressionMatch m = titleMonth().match(cell.simplified());
            // A cell whose month is out of range is passed over, and the next cell is tried.
            if (!m.hasMatch() || !setMonth(p, m.captured(1), m.captured(2)))
                continue;
            const QString rest = m.captured(3).trimmed();
            // A title with nothing after the month leaves namesCommunity false and the community
            // empty.
            if (!rest.isEmpty()) {
                p.namesCommunity = true;
                p.allCommunities = rest == kAllCommunitiesTitle;
                p.community = p.allCommunities ? QString() : rest;
            }
            break;
        }
    // The file name is used only when no title gave a month, and it never gives a community.
    if (!p.known() && !fileName.isEmpty()) {
        const QRegularExpressionMatch m = nameMonth().match(QFileInfo(fileName).completeBaseName());
        if (m.hasMatch())
            setMonth(p, m.captured(1), m.captured(2));
    }
    return p;
}

namespace {

int columnOf(const QString &rawHeading)
{
    QString h = rawHeading;
    // Both ASCII and ideographic spaces are dropped, so a spaced-out heading like "本 月 电 表" still
    // matches.
    h.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    if (h.isEmpty())
        return -1;
    auto has = [&](const char16_t *word) { return h.contains(QString::fromUtf16(word)); };
    // A meter heading must contain exactly one of 电 and 水; a heading with both matches none of the
    // four reading columns. The reading checks run before the name checks.
    const bool electricity = has(u"电");
    const bool water = has(u"水");
    if (has(u"本月") && electricity && !water)
        return ThisElectricity;
    if (has(u"本月") && water && !electricity)
        return ThisWater;
    if (has(u"上月") && electricity && !water)
        return LastElectricity;
    if (has(u"上月") && water && !electricity)
        return LastWater;
    if (has(u"户名") || has(u"姓名") || has(u"业主"))
        return Name;
    if (has(u"户号") || has(u"房号"))
        return Number;
    if (has(u"社区") || has(u"小区"))
        return Community;
    // An unrecognised heading gives -1, which leaves that field unmapped.
    return -1;
}

} // namespace

ColumnMap recognise(const QList<QStringList> &cells)
{
    ColumnMap best;
    // Only the first ten rows are searched for headings.
    const int scan = std::min<int>(cells.size(), 10);
    // A title row ("抄表单 2026年09月 全部社区") is one filled cell: never the
    // headings, though its words may name a column.
    auto isTitle = [&](int r) {
        // A row with fewer than two filled cells counts as a title.
        return std::count_if(cells[r].cbegin(), cells[r].cend(), [](const QString &c) { return !c.trimmed().isEmpty(); }) < 2;
    };
    for (int r = 0; r < scan; ++r) {
        if (isTitle(r))
            continue;
        ColumnMap map;
        map.headingRow = r;
        for (int c = 0; c < cells[r].size(); ++c) {
            const int field = columnOf(cells[r][c]);
            // When two columns name the same field, the leftmost one is kept.
            if (field >= 0 && map.column[field] < 0)
                map.column[field] = c;
        }
        // The first row that has a name heading wins outright, even if a later row would recognise
        // more columns.
        if (map.column[Name] >= 0)
            return map;
        // Without a name heading: the row that recognises most, for the mapping step.
        auto found = [](const ColumnMap &m) { return int(std::count_if(std::begin(m.column), std::end(m.column), [](int c) { return c >= 0; })); };
        // Only a strictly larger count replaces the current best, so on a tie the earlier row is
        // kept.
        if (found(map) > found(best))
            best = map;
    }
    // No row recognised any heading. The headings row then becomes the first non-title row, or 0,
    // with every column still -1, so the mapping step has to supply all of them.
    if (best.headingRow < 0 && !cells.isEmpty()) {
        best.headingRow = 0;
        for (int r = 0; r < scan; ++r)
            if (!isTitle(r)) {
                best.headingRow = r;
                break;
            }
    }
    return best;
}

bool isRequired(Column column)
{
    // Community, household number and last month's readings are optional for an import.
    return column == Name || column == ThisElectricity || column == ThisWater;
}

QStringList missingFields(const ColumnMap &map)
{
    QStringList out;
    for (int c = 0; c < ColumnCount; ++c)
        if (isRequired(Column(c)) && map.column[c] < 0)
            out.append(headings()[c]);
    return out;
}

QList<Billing::SheetRow> rowsOf(const QList<QStringList> &cells, const ColumnMap &map)
{
    QList<Billing::SheetRow> out;
    auto cell = [&](const QStringList &row, Column c) {
        const int i = map.column[c];
        // A missing column, or a row shorter than the mapped column, gives empty text.
        return i >= 0 && i < row.size() ? row[i].trimmed() : QString();
    };
    for (int r = map.headingRow + 1; r < cells.size(); ++r) {
        const QStringList &row = cells[r];
        if (std::all_of(row.begin(), row.end(), [](const QString &s) { return s.trimmed().isEmpty(); }))
            continue;
        Billing::SheetRow s;
        s.line = r + 1;
        s.cmc = cell(row, Community);
        s.bhh = cell(row, Number);
        s.bhmc = cell(row, Name);
        s.bccjd = cell(row, ThisElectricity);
        s.bccjds = cell(row, ThisWater);
        s.sccjd = cell(row, LastElectricity);
        s.sccjds = cell(row, LastWater);
        out.append(s);
    }
    return out;
}

QList<QStringList> parseCsv(const QByteArray &data, const Billing::Progress &progress)
{
    // Without a progress callback the tick stays empty and the parser reports nothing.
    SheetCells::Tick tick;
    if (progress)
        tick = [&progress](int done, int total) {
            if (!progress(done, total))
                throw Billing::Cancelled(QStringLiteral("已取消导入，没有保存任何数据。"));
        };
    return SheetCells::parseCsv(data, tick);
}

} // namespace ReadingSheet
