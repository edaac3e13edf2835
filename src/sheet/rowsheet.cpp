/*
 * Turns rows of cell texts into a spreadsheet file whose number and money cells are typed by
 * column. Columns maps titles to kinds, and kindsOf gives each row the kinds of the nearest title
 * row above it. plainNumber decides whether a cell's text may become a number. saveWith has
 * SheetFile check the format, the row limit and the operator's consent, then fills a temporary
 * file either through DirectSheet or through a blank engine workbook fed by engineValues, with the
 * same text-or-number choice per cell on both paths.
 */
#include "sheet/rowsheet.h"

#include "common/apperror.h"
#include "sheet/directsheet.h"
#include "sheet/sheetfile.h"
#include "sheet/spreadsheetengine.h"

#include <algorithm>

namespace RowSheet {

// A title given twice keeps the kind of its last entry, since QHash::insert replaces the earlier
// one.
Columns::Columns(std::initializer_list<std::pair<QString, Kind>> titles)
{
    for (const auto &[title, kind] : titles)
        m_kinds.insert(title, kind);
}

const Columns &Columns::standard()
{
    using K = Kind;
    // Built once on the first call and kept for the program's life, so callers may hold on to the
    // reference.
    static const Columns columns{
        // who and where
        {QStringLiteral("社区"), K::Text},
        {QStringLiteral("户号"), K::Text},
        {QStringLiteral("户名"), K::Text},
        {QStringLiteral("电话"), K::Text},
        {QStringLiteral("面积"), K::Number},
        {QStringLiteral("人数"), K::Number},
        // meter readings
        {QStringLiteral("上月电表数"), K::Number},
        {QStringLiteral("上月水表数"), K::Number},
        {QStringLiteral("本月电表数"), K::Number},
        {QStringLiteral("本月水表数"), K::Number},
        {QStringLiteral("用电量"), K::Number},
        {QStringLiteral("用水量"), K::Number},
        {QStringLiteral("单价"), K::Number},
        {QStringLiteral("电费单价"), K::Number},
        {QStringLiteral("水费单价"), K::Number},
        {QStringLiteral("检查结果"), K::Text},
        // receipts
        {QStringLiteral("收据"), K::Text},
        {QStringLiteral("收据号"), K::Text},
        {QStringLiteral("关联号"), K::Text},
        {QStringLiteral("类别"), K::Text},
        {QStringLiteral("月份"), K::Text},
        {QStringLiteral("日期"), K::Text},
        {QStringLiteral("状态"), K::Text},
        {QStringLiteral("原状态"), K::Text},
        {QStringLiteral("付款状态"), K::Text},
        {QStringLiteral("所在"), K::Text},
        {QStringLiteral("开票人"), K::Text},
        {QStringLiteral("开票时间"), K::Text},
        {QStringLiteral("经办人"), K::Text},
        {QStringLiteral("经办时间"), K::Text},
        {QStringLiteral("原因"), K::Text},
        {QStringLiteral("打印次数"), K::Number},
        {QStringLiteral("张数"), K::Number},
        {QStringLiteral("金额"), K::Money},
        {QStringLiteral("电费"), K::Money},
        {QStringLiteral("水费"), K::Money},
        {QStringLiteral("其它费用"), K::Money},
        {QStringLiteral("合计金额"), K::Money},
        // payments and arrears
        {QStringLiteral("收款"), K::Text},
        {QStringLiteral("收款时间"), K::Text},
        {QStringLiteral("收款人"), K::Text},
        {QStringLiteral("收款方式"), K::Text},
        {QStringLiteral("方式"), K::Text},
        {QStringLiteral("收款编号"), K::Text},
        {QStringLiteral("笔数"), K::Number},
        {QStringLiteral("欠费月数"), K::Number},
        {QStringLiteral("欠费金额"), K::Money},
        {QStringLiteral("欠费月份"), K::Text},
    };
    return columns;
}

Columns Columns::with(std::initializer_list<std::pair<QString, Kind>> titles) const
{
    // Only the copy is changed, never this table; a title already in it takes the new kind.
    Columns more = *this;
    for (const auto &[title, kind] : titles)
        more.m_kinds.insert(title, kind);
    return more;
}

QList<QList<Kind>> Columns::kindsOf(const QList<QStringList> &rows) const
{
    QList<QList<Kind>> kinds;
    kinds.reserve(rows.size());
    QList<Kind> current;   // the kinds under the last row of titles
    for (const QStringList &row : rows) {
        const auto known = std::count_if(row.cbegin(), row.cend(), [this](const QString &t) { return knows(t); });
        // Two known titles, not one, mark a title row, so a data row with one cell that equals a
        // title stays data. Example: ["户号","金额","备注"] makes current [Text, Money, Text], and a
        // following ["0012","35.5","x"] gets 35.5 as money while 0012 stays text.
        if (known >= 2) {
            kinds.append(QList<Kind>(row.size(), Kind::Text));
            current.clear();
            for (const QString &title : row)
                current.append(kindOf(title));
            continue;
        }
        // Before the first title row current is empty, which kindAt reads as Text for every
        // column.
        kinds.append(current);   // shared, not copied
    }
    return kinds;
}

bool plainNumber(const QString &text, double *value)
{
    // -?(digits[.digits?] | .digits): checked by hand, for every cell of
    // a long list.
    qsizetype i = 0;
    const qsizetype n = text.size();
    // One leading minus is allowed; a plus sign, spaces, an exponent or a second point fail the
    // loop, so "1-101", "1e3" and " 5" stay text.
    if (i < n && text[i] == u'-')
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    // "", "-", "." and "-." have no digit and are refused, while "5." and ".5" pass.
    if (digits == 0)
        return false;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // value is written only on success, so the caller's own value survives a refusal.
    if (ok)
        *value = v;
    return ok;
}

namespace {

// The kind of column c in a row of the given kinds.
Kind kindAt(const QList<Kind> &kinds, qsizetype c)
{
    // Cells past the kinds, as in a row wider than its title row, are text.
    return c < kinds.size() ? kinds[c] : Kind::Text;
}

QList<QList<SpreadsheetWorkbook::Value>> engineValues(const QList<QStringList> &rows, const Columns &columns)
{
    using Value = SpreadsheetWorkbook::Value;
    const QList<QList<Kind>> kinds = columns.kindsOf(rows);
    QList<QList<Value>> values;
    values.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QList<Value> line;
        line.reserve(rows[i].size());
        for (qsizetype c = 0; c < rows[i].size(); ++c) {
            const QString &text = rows[i][c];
            const Kind kind = kindAt(kinds[i], c);
            double v = 0;
            // Only a plain number in a Number or Money column becomes a number, the same choice as
            // writeDirect; a number value carries an empty text.
            if (kind != Kind::Text && plainNumber(text, &v))
                line.append({kind == Kind::Money ? Value::Type::Money : Value::Type::Number, QString(), v});
            else
                line.append({Value::Type::Text, text, 0});
        }
        values.append(line);
    }
    return values;
}

} // namespace

void writeDirect(const QString &path, const QList<QStringList> &rows, const Columns &columns)
{
    const QList<QList<Kind>> kinds = columns.kindsOf(rows);
    const std::unique_ptr<DirectSheet::Writer> out = DirectSheet::Writer::create(path);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (qsizetype c = 0; c < rows[i].size(); ++c) {
            const QString &text = rows[i][c];
            const Kind kind = kindAt(kinds[i], c);
            double v = 0;
            if (kind == Kind::Text || !plainNumber(text, &v))
                out->text(text);
            else if (kind == Kind::Money)
                out->money(v);
            else
                out->number(v);
        }
        // endRow is called once per row, an empty row included.
        out->endRow();
    }
    out->finish();
}

bool save(const QString &path, const QList<QStringList> &rows)
{
    return saveWith(path, rows, Columns::standard());
}

bool saveWith(const QString &path, const QList<QStringList> &rows, const Columns &columns)
{
    // The format is checked before any question, so a wrong path throws without a dialog.
    if (!SheetFile::isSpreadsheetFormat(path))
        throw AppError(QStringLiteral("不支持的文件类型：%1").arg(path));
    // The row limit comes first, so a list that is too long is refused before the operator is
    // asked about replacing. false from either check means nothing was written.
    if (!SheetFile::checkRowsFit(path, rows.size()) || !SheetFile::mayReplace(path))
        return false;
    SheetFile::writeReplacing(path, [&](const QString &temp) {
        // temp keeps path's extension, so this test sees the format that path names.
        if (DirectSheet::writesDirectly(temp)) {
            writeDirect(temp, rows, columns);
            return;
        }
        const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::createBlank();
        book->setValues(1, 1, engineValues(rows, columns));
        book->saveAs(temp);
    });
    // Reached only after writeReplacing has moved the complete file over path; its failures arrive
    // as exceptions.
    return true;
}

} // namespace RowSheet
