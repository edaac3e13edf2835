/*
 * Prints a List (headings, rows, sums, signatures) by filling a flat OpenDocument spreadsheet
 * template and having the spreadsheet engine export it as PDF. fill parses the template without
 * namespaces, keeps its first sheet and finds the rows marked for headings, details and sums. It
 * rebuilds those once per heading, row and sum, spans single-cell lines across the list's width,
 * replaces the column definitions with widths estimated from the text and the page, and
 * substitutes the page fields. exportPdf chooses the user's template or the built-in one and
 * writes the filled text into a temporary folder for the engine; print routes that through
 * PdfPrint. readingSheet, templateFileName and signaturesOf supply what each Kind needs.
 */
#include "print/listprint.h"

#include "common/apperror.h"
#include "common/apppaths.h"
#include "print/pdfprint.h"
#include "sheet/spreadsheetengine.h"
#include "text/datetext.h"
#include "text/naturalorder.h"
#include "text/numtext.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace ListPrint {

namespace {

// The heading, text and money marks must be a cell's whole trimmed text (findCell); the sum mark
// is looked for inside the first cell's text.
const QString kHeadingMark = QStringLiteral("{列标题}");
const QString kTextMark = QStringLiteral("{列}");
const QString kMoneyMark = QStringLiteral("{金额}");
const QString kSumMark = QStringLiteral("{小计}");

// The width of a printed character at the lists' 10 pt: a Chinese character
// takes a full em, a digit or a Latin letter a little over half of it; a
// cell has its padding on both sides.
constexpr double kWideCharMm = 3.7;
constexpr double kNarrowCharMm = 2.1;
constexpr double kCellPaddingMm = 4.0;
constexpr double kWriteColumnMm = 35.0;   // room for a reading written by hand
// Used when the template gives no page layout properties or no page width.
constexpr double kDefaultUsableMm = 180.0;

// Direct child elements only, in document order; an empty tag takes them all.
QList<QDomElement> children(const QDomElement &parent, const QString &tag = QString())
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (tag.isEmpty() || e.tagName() == tag)
            out.append(e);
    return out;
}

// Any depth, so rows inside table:table-header-rows or row groups are found too.
QList<QDomElement> descendants(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> out;
    const QDomNodeList found = parent.elementsByTagName(tag);
    for (int i = 0; i < found.size(); ++i)
        out.append(found.at(i).toElement());
    return out;
}

// text() gathers the text of spans inside a paragraph as well; paragraphs are joined by newlines,
// as setCellText splits them.
QString cellText(const QDomElement &cell)
{
    QStringList lines;
    for (const QDomElement &p : children(cell, QStringLiteral("text:p")))
        lines.append(p.text());
    return lines.join(QLatin1Char('\n'));
}

// Covered cells count too, so positions in a row with a spanned cell stay in step with the
// columns.
bool isCell(const QDomElement &e)
{
    return e.tagName() == QLatin1String("table:table-cell") || e.tagName() == QLatin1String("table:covered-table-cell");
}

QList<QDomElement> cellsOf(const QDomElement &row)
{
    QList<QDomElement> out;
    for (const QDomElement &e : children(row))
        if (isCell(e))
            out.append(e);
    return out;
}

// The cell holds the text as a string (never a number: "0012" stays so).
void setCellText(QDomDocument &doc, QDomElement &cell, const QString &text)
{
    // All old content and values go, formulas included, so the engine shows the new text and no
    // stale value; dropping number-columns-repeated makes a cloned prototype one cell, not e.g.
    // five.
    while (!cell.firstChild().isNull())
        cell.removeChild(cell.firstChild());
    for (const QString &a : {QStringLiteral("office:value"), QStringLiteral("office:date-value"),
                             QStringLiteral("office:time-value"), QStringLiteral("office:boolean-value"),
                             QStringLiteral("table:formula"), QStringLiteral("table:number-columns-repeated")})
        cell.removeAttribute(a);
    // An empty text leaves the cell with no value type at all: empty, not an empty string.
    if (text.isEmpty()) {
        cell.removeAttribute(QStringLiteral("office:value-type"));
        cell.removeAttribute(QStringLiteral("calcext:value-type"));
        return;
    }
    cell.setAttribute(QStringLiteral("office:value-type"), QStringLiteral("string"));
    if (cell.hasAttribute(QStringLiteral("calcext:value-type")))
        cell.setAttribute(QStringLiteral("calcext:value-type"), QStringLiteral("string"));
    // One text:p per line, so "a\nb" reads back through cellText unchanged.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QDomElement p = doc.createElement(QStringLiteral("text:p"));
        p.appendChild(doc.createTextNode(line));
        cell.appendChild(p);
    }
}

// The row's first cell spans `columns` columns, the others go.
void spanRow(QDomDocument &doc, QDomElement &row, int columns)
{
    // The row must have a cell; isSingleCellRow, checked before the only call, ensures it.
    QList<QDomElement> cells = cellsOf(row);
    QDomElement first = cells.first();
    for (int i = 1; i < cells.size(); ++i)
        row.removeChild(cells[i]);
    first.removeAttribute(QStringLiteral("table:number-columns-repeated"));
    first.setAttribute(QStringLiteral("table:number-columns-spanned"), QString::number(columns));
    // After the spanned cell, columns - 1 covered cells keep the row's width: seven columns give
    // one spanned and six covered.
    for (int i = 1; i < columns; ++i)
        row.appendChild(doc.createElement(QStringLiteral("table:covered-table-cell")));
}

// A row of one cell with something in it, the rest empty: a line across
// the list (title, period, sums, signatures).
bool isSingleCellRow(const QDomElement &row)
{
    const QList<QDomElement> cells = cellsOf(row);
    if (cells.isEmpty() || cellText(cells.first()).isEmpty())
        return false;
    // For example a title row holding "{标题}" with only empty cells after it.
    return std::all_of(cells.begin() + 1, cells.end(), [](const QDomElement &c) { return cellText(c).isEmpty(); });
}

QDomElement findCell(const QDomElement &row, const QString &mark)
{
    for (const QDomElement &c : cellsOf(row))
        if (cellText(c).trimmed() == mark)
            return c;
    return {};
}

// Only mm, cm, in and pt are read: "21cm" gives 210 and "72pt" gives 25.4; anything else (no unit,
// percent, empty) gives the fallback.
double lengthMm(const QString &value, double fallback)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9.]+)\\s*(mm|cm|in|pt)\\s*$"));
    const QRegularExpressionMatch m = re.match(value);
    if (!m.hasMatch())
        return fallback;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("cm"))
        return v * 10;
    if (unit == QLatin1String("in"))
        return v * 25.4;
    if (unit == QLatin1String("pt"))
        return v * 25.4 / 72;
    return v;
}

// The first element with that tag and style:name anywhere under root, or a null element whose
// attributes all read empty.
QDomElement namedStyle(const QDomElement &root, const QString &tag, const QString &name)
{
    for (const QDomElement &e : descendants(root, tag))
        if (e.attribute(QStringLiteral("style:name")) == name)
            return e;
    return {};
}

// The width the list may take on the page of the table's page style.
double usableWidthMm(const QDomElement &root, const QDomElement &table)
{
    // Follows the table's style to its master page ("Default" when none is named) and on to its
    // page layout; failing that the document's first page layout.
    QDomElement layout;
    const QDomElement tableStyle = namedStyle(root, QStringLiteral("style:style"), table.attribute(QStringLiteral("table:style-name")));
    const QString masterName = tableStyle.attribute(QStringLiteral("style:master-page-name"), QStringLiteral("Default"));
    const QDomElement master = namedStyle(root, QStringLiteral("style:master-page"), masterName);
    if (!master.isNull())
        layout = namedStyle(root, QStringLiteral("style:page-layout"), master.attribute(QStringLiteral("style:page-layout-name")));
    if (layout.isNull())
        layout = descendants(root, QStringLiteral("style:page-layout")).value(0);
    const QDomElement props = layout.firstChildElement(QStringLiteral("style:page-layout-properties"));
    if (props.isNull())
        return kDefaultUsableMm;
    // A page with no readable width falls back to 180 mm; missing margins count as 20 mm each.
    const double width = lengthMm(props.attribute(QStringLiteral("fo:page-width")), 0);
    if (width <= 0)
        return kDefaultUsableMm;
    const double left = lengthMm(props.attribute(QStringLiteral("fo:margin-left")), 20);
    const double right = lengthMm(props.attribute(QStringLiteral("fo:margin-right")), 20);
    // A little kept back: the engine shrinks nothing, a column that ends
    // exactly at the margin may move to a page of its own.
    return std::max(40.0, width - left - right - 2);
}

// A character at U+2E80 or above counts wide: "户号12" is 2 × 3.7 + 2 × 2.1 = 11.6 mm; the widest
// line of the text counts.
double textWidthMm(const QString &text)
{
    double widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        double w = 0;
        for (const QChar c : line)
            w += c.unicode() >= 0x2E80 ? kWideCharMm : kNarrowCharMm;
        widest = std::max(widest, w);
    }
    return widest;
}

// The columns' widths: each as wide as its widest text, hand-written
// columns at least kWriteColumnMm; room left over goes to the hand-written
// columns (or to all), too little shrinks all alike (cells wrap).
QList<double> columnWidths(const List &list, int columns, double usable)
{
    QList<double> widths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        double w = textWidthMm(list.headings.value(c));
        for (const QStringList &row : list.rows)
            w = std::max(w, textWidthMm(list.moneyColumns.contains(c) ? moneyText(row.value(c)) : row.value(c)));
        // For example heading "户名" is 7.4 mm plus 4 mm padding, 11.4 mm.
        widths[c] = w + kCellPaddingMm;
        if (list.writeColumns.contains(c))
            widths[c] = std::max(widths[c], kWriteColumnMm);
    }
    double total = 0;
    for (double w : std::as_const(widths))
        total += w;
    // Guards the divisions below: only with no columns is the total zero.
    if (total <= 0)
        return widths;
    // Spare room is shared in proportion to width: with usable 168 and widths 20, 20, 40, 40 (the
    // last two hand-written), the 48 mm left go 24 each to those two, giving 20, 20, 64, 64.
    if (total < usable) {
        QList<int> growing;
        for (int c = 0; c < columns; ++c)
            if (list.writeColumns.contains(c))
                growing.append(c);
        if (growing.isEmpty())
            for (int c = 0; c < columns; ++c)
                growing.append(c);
        double base = 0;
        for (int c : std::as_const(growing))
            base += widths[c];
        const double extra = usable - total;
        for (int c : std::as_const(growing))
            widths[c] += extra * widths[c] / base;
    } else {
        for (double &w : widths)
            w *= usable / total;
    }
    return widths;
}

void replaceColumns(QDomDocument &doc, QDomElement &root, QDomElement &table, const QList<double> &widths)
{
    // When missing, the automatic styles go before the master styles, or before the body; with
    // neither, insertBefore with a null reference appends them.
    QDomElement automatic = root.firstChildElement(QStringLiteral("office:automatic-styles"));
    if (automatic.isNull()) {
        automatic = doc.createElement(QStringLiteral("office:automatic-styles"));
        root.insertBefore(automatic, root.firstChildElement(QStringLiteral("office:master-styles")).isNull()
                                         ? root.firstChildElement(QStringLiteral("office:body"))
                                         : root.firstChildElement(QStringLiteral("office:master-styles")));
    }
    // The template's own columns give way; the list's go before the rows.
    for (const QString &tag : {QStringLiteral("table:table-column"), QStringLiteral("table:table-columns"),
                               QStringLiteral("table:table-header-columns"), QStringLiteral("table:table-column-group")})
        for (QDomElement e : children(table, tag))
            table.removeChild(e);
    // The first row-like element: the new column elements go in front of it, as a table's columns
    // precede its rows.
    QDomElement before;
    for (QDomElement e = table.firstChildElement(); !e.isNull() && before.isNull(); e = e.nextSiblingElement())
        if (e.tagName().startsWith(QLatin1String("table:table-row")) || e.tagName() == QLatin1String("table:table-header-rows")
            || e.tagName() == QLatin1String("table:table-rows"))
            before = e;
    for (int c = 0; c < widths.size(); ++c) {
        // Styles are named listco1, listco2 ... and added to the automatic styles.
        const QString name = QStringLiteral("listco%1").arg(c + 1);
        QDomElement style = doc.createElement(QStringLiteral("style:style"));
        style.setAttribute(QStringLiteral("style:name"), name);
        style.setAttribute(QStringLiteral("style:family"), QStringLiteral("table-column"));
        QDomElement props = doc.createElement(QStringLiteral("style:table-column-properties"));
        props.setAttribute(QStringLiteral("fo:break-before"), QStringLiteral("auto"));
        // One decimal in millimetres, e.g. "64.0mm".
        props.setAttribute(QStringLiteral("style:column-width"), QString::number(widths[c], 'f', 1) + QStringLiteral("mm"));
        style.appendChild(props);
        automatic.appendChild(style);
        QDomElement column = doc.createElement(QStringLiteral("table:table-column"));
        column.setAttribute(QStringLiteral("table:style-name"), name);
        if (before.isNull())
            table.appendChild(column);
        else
            table.insertBefore(column, before);
    }
}

// Replaces the fields in every text of the document; a text that had one
// loses the blanks at its ends (an empty field leaves no gap there).
void replaceFields(QDomNode node, const QList<std::pair<QString, QString>> &fields)
{
    // Walks every node depth-first, so fields in headers, footers and cells alike are replaced.
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText()) {
            QDomText t = n.toText();
            QString s = t.data();
            bool changed = false;
            for (const auto &[field, value] : fields) {
                if (s.contains(field)) {
                    // Every occurrence of each field is replaced, in the order of the list.
                    s.replace(field, value);
                    changed = true;
                }
            }
            // Trimmed only when a field was there: "{单位} " with an empty office becomes "".
            if (changed)
                t.setData(s.trimmed());
        } else {
            replaceFields(n, fields);
        }
    }
}

QString sheetName(const QString &title)
{
    QString name = title;
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]*?:/\\\\']"));
    name.remove(forbidden);
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("清单") : name;
}

} // namespace

List readingSheet(const QList<Billing::SheetHousehold> &households, const QString &nf, const QString &yf,
                  const QString &community)
{
    List list;
    list.kind = Kind::ReadingSheet;
    list.title = QStringLiteral("抄表单");
    list.period = DateText::monthText(nf, yf);
    list.scope = QStringLiteral("社区：%1").arg(community.isEmpty() ? QStringLiteral("全部") : community);
    list.headings = {QStringLiteral("社区"),     QStringLiteral("户号"),     QStringLiteral("户名"),
                     QStringLiteral("上月电表"), QStringLiteral("本月电表"), QStringLiteral("上月水表"),
                     QStringLiteral("本月水表")};
    // Ordered by cmc, then NaturalOrder::less on hh; the stable sort keeps the given order of
    // equal households.
    QList<Billing::SheetHousehold> sorted = households;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Billing::SheetHousehold &a, const Billing::SheetHousehold &b) {
        return a.cmc != b.cmc ? a.cmc < b.cmc : NaturalOrder::less(a.hh, b.hh);
    });
    for (const Billing::SheetHousehold &h : std::as_const(sorted))
        list.rows.append({h.cmc, h.hh, h.hm, FloatToText(h.last.electricity), QString(), FloatToText(h.last.water), QString()});
    list.writeColumns = {4, 6};
    list.signatures = signaturesOf(list.kind);
    return list;
}

QString templateFileName(Kind kind)
{
    switch (kind) {
    case Kind::ReadingSheet: return QStringLiteral("抄表单模板.fods");
    case Kind::Takings: return QStringLiteral("收费日报模板.fods");
    case Kind::Arrears: return QStringLiteral("欠费清单模板.fods");
    case Kind::NumberUse: return QStringLiteral("收据号码使用情况模板.fods");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QStringList signaturesOf(Kind kind)
{
    switch (kind) {
    case Kind::ReadingSheet: return {QStringLiteral("抄表人"), QStringLiteral("复核人")};
    case Kind::Takings: return {QStringLiteral("收款人"), QStringLiteral("财务")};
    case Kind::Arrears:
    case Kind::NumberUse: return {QStringLiteral("制表人"), QStringLiteral("审核人")};
    }
    return {};
}

QString moneyText(const QString &text)
{
    bool ok = false;
    // Only text that reads whole as a number is formatted; "" or "—" comes back as it was.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? FormatMoney(value) : text;
}

QString fill(const QString &templateText, const List &list, const QDateTime &printed)
{
    QDomDocument doc;
    // Namespace processing is off, so elements keep their prefixed names such as "table:table-row"
    // and are matched by them.
    if (!doc.setContent(templateText, false))
        throw AppError(QStringLiteral("“%1”的模板不是可以读取的表格文件。").arg(list.title));
    QDomElement root = doc.documentElement();
    // With no spreadsheet or sheet, value(0) gives a null element whose child is null too, which
    // the check below turns into the error.
    QDomElement table = descendants(root, QStringLiteral("office:spreadsheet")).value(0).firstChildElement(QStringLiteral("table:table"));
    if (table.isNull())
        throw AppError(QStringLiteral("“%1”的模板里没有工作表。").arg(list.title));
    table.setAttribute(QStringLiteral("table:name"), sheetName(list.title));
    // The template's other sheets are not printed.
    for (QDomElement other = table.nextSiblingElement(QStringLiteral("table:table")); !other.isNull();) {
        QDomElement next = other.nextSiblingElement(QStringLiteral("table:table"));
        other.parentNode().removeChild(other);
        other = next;
    }

    // As many columns as the longest of the headings and rows, at least one; shorter rows get
    // empty cells through value(c).
    int columns = int(list.headings.size());
    for (const QStringList &row : list.rows)
        columns = std::max(columns, int(row.size()));
    columns = std::max(columns, 1);

    QDomElement headingRow, detailRow, sumRow;
    // The first row with each mark is taken, checked in the order heading, detail, sum, so one row
    // is never two kinds.
    for (const QDomElement &row : descendants(table, QStringLiteral("table:table-row"))) {
        if (headingRow.isNull() && !findCell(row, kHeadingMark).isNull())
            headingRow = row;
        else if (detailRow.isNull() && (!findCell(row, kTextMark).isNull() || !findCell(row, kMoneyMark).isNull()))
            detailRow = row;
        else if (sumRow.isNull() && cellText(cellsOf(row).value(0)).contains(kSumMark))
            sumRow = row;
    }
    // Only the detail row is required; without a heading or sum row those parts are left out.
    if (detailRow.isNull())
        throw AppError(QStringLiteral("“%1”的模板里找不到“%2”一行，无法填入清单。").arg(list.title, kTextMark));

    // Lines across the list span its width (the marked rows are rebuilt).
    for (QDomElement row : descendants(table, QStringLiteral("table:table-row")))
        if (row != headingRow && row != detailRow && isSingleCellRow(row)) {
            row.removeAttribute(QStringLiteral("table:number-rows-repeated"));
            spanRow(doc, row, columns);
        }

    if (!headingRow.isNull()) {
        // The marked heading cell is the prototype: cloned with its style for each column, while
        // the row's other cells go.
        const QDomElement prototype = findCell(headingRow, kHeadingMark);
        headingRow.removeAttribute(QStringLiteral("table:number-rows-repeated"));
        for (QDomElement c : cellsOf(headingRow))
            headingRow.removeChild(c);
        for (int c = 0; c < columns; ++c) {
            QDomElement cell = prototype.cloneNode(true).toElement();
            setCellText(doc, cell, list.headings.value(c));
            headingRow.appendChild(cell);
        }
    }

    {
        QDomElement textCell = findCell(detailRow, kTextMark);
        QDomElement moneyCell = findCell(detailRow, kMoneyMark);
        if (textCell.isNull())
            textCell = moneyCell;
        if (moneyCell.isNull())
            moneyCell = textCell;
        QDomNode parent = detailRow.parentNode();
        for (const QStringList &line : list.rows) {
            // The shallow clone keeps the row's attributes but no cells; money columns copy the
            // {金额} cell, others the {列} cell, and when only one mark exists both use it.
            QDomElement row = detailRow.cloneNode(false).toElement();
            row.removeAttribute(QStringLiteral("table:number-rows-repeated"));
            for (int c = 0; c < columns; ++c) {
                const bool money = list.moneyColumns.contains(c);
                QDomElement cell = (money ? moneyCell : textCell).cloneNode(true).toElement();
                setCellText(doc, cell, money ? moneyText(line.value(c)) : line.value(c));
                row.appendChild(cell);
            }
            // Inserting before the template row keeps list.rows in order; with no rows the list
            // has no detail lines at all.
            parent.insertBefore(row, detailRow);
        }
        parent.removeChild(detailRow);
    }

    if (!sumRow.isNull()) {
        QDomNode parent = sumRow.parentNode();
        for (const QString &sum : list.sums) {
            // One sum row per entry of sums with {小计} replaced; with no sums the row disappears.
            QDomElement row = sumRow.cloneNode(true).toElement();
            replaceFields(row, {{kSumMark, sum}});
            parent.insertBefore(row, sumRow);
        }
        parent.removeChild(sumRow);
    }

    replaceColumns(doc, root, table, columnWidths(list, columns, usableWidthMm(root, table)));

    QStringList lines;
    for (const QString &label : list.signatures)
        lines.append(label + QStringLiteral("：＿＿＿＿＿＿＿＿"));
    // Run over the whole document, so the fields also work in headers and footers of the master
    // styles.
    replaceFields(root, {{QStringLiteral("{标题}"), list.title},
                         {QStringLiteral("{单位}"), list.office},
                         {QStringLiteral("{期间}"), list.period},
                         {QStringLiteral("{范围}"), list.scope},
                         {QStringLiteral("{打印时间}"), printed.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                         {QStringLiteral("{签名}"), lines.join(QStringLiteral("　　　　"))}});
    // No indentation: blanks added inside a paragraph would be printed.
    return doc.toString(-1);
}

void exportPdf(const List &list, const QString &pdfPath)
{
    // The copy the user may have edited; when there is none (and none to
    // copy), the one built into the program.
    QString path = AppPaths::templatePath(templateFileName(list.kind));
    if (!QFileInfo(path).isFile())
        path = QStringLiteral(":/listtemplates/") + templateFileName(list.kind);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取%1模板：%2").arg(list.title, QDir::toNativeSeparators(path)));
    const QString filled = fill(QString::fromUtf8(in.readAll()), list, QDateTime::currentDateTime());
    in.close();
    // The folder and the filled file are removed when dir goes out of scope, after the engine has
    // exported.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw AppError(QStringLiteral("无法建立临时文件夹：%1").arg(dir.errorString()));
    const QString fods = dir.filePath(QStringLiteral("list.fods"));
    QFile out(fods);
    // An open, write or flush that fails throws before the engine sees a half-written file.
    if (!out.open(QIODevice::WriteOnly) || out.write(filled.toUtf8()) < 0 || !out.flush())
        throw AppError(QStringLiteral("无法写入临时文件 %1").arg(QDir::toNativeSeparators(fods)));
    out.close();
    // Only the first sheet is exported; after fill it is the list's only sheet.
    SpreadsheetEngine::open(fods)->exportFirstSheetPdf(pdfPath);
}

int print(const List &list)
{
    // The list's title names the print job; exportPdf writes the PDF at the path PdfPrint gives
    // the callback.
    return PdfPrint::print(list.title, QStringLiteral("list.pdf"), [&](const QString &pdf) { exportPdf(list, pdf); });
}

QString sentMessage(int job)
{
    return QStringLiteral("已发送到打印机，任务号%1。").arg(job);
}

} // namespace ListPrint
