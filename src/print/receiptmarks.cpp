#include "print/receiptmarks.h"

#include "settings/global.h"

#include <QRegularExpression>
#include <algorithm>

namespace ReceiptMarks {

QString reversalMark(const QString &reversedNumber)
{
    if (reversedNumber.trimmed().isEmpty())
        return QString();
    return QStringLiteral("红冲 No.") + reversedNumber.trimmed();
}

std::optional<Cell> parseCell(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]{1,3})([1-9][0-9]{0,6})$"));
    const QRegularExpressionMatch m = pattern.match(address.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int column = 0;
    for (QChar c : m.captured(1).toUpper())
        column = column * 26 + (c.unicode() - u'A' + 1);
    return Cell{m.captured(2).toInt(), column};
}

QStringList withMarks(const QStringList &cells, const Marks &marks)
{
    if (marks.isEmpty())
        return cells;
    return cells + QStringList{marks.reprint, marks.reversal};
}

Marks marksOf(const QStringList &cells, int plainCells)
{
    return Marks{cells.value(plainCells), cells.value(plainCells + 1)};
}

Area usedArea(const SpreadsheetWorkbook &templateBook)
{
    Area area;
    const QList<QStringList> rows = templateBook.sheetTexts(1);
    area.rows = int(rows.size());
    for (const QStringList &row : rows)
        area.columns = std::max(area.columns, int(row.size()));
    return area;
}

QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area, const QString &reprintCell,
                                             const QString &reversalCell)
{
    QList<SpreadsheetWorkbook::CellWrite> out;
    auto add = [&](const QString &text, const QString &address) {
        if (text.isEmpty())
            return;
        const std::optional<Cell> cell = parseCell(address);
        if (cell && area.contains(*cell))
            out.append({cell->row, cell->column, text});
    };
    add(marks.reprint, reprintCell);
    add(marks.reversal, reversalCell);
    return out;
}

QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area)
{
    const TGlobal *g = TGlobal::instance();
    return writes(marks, area, g ? g->str_bdwz : TGlobal::kDefaultReprintCell,
                  g ? g->str_hcwz : TGlobal::kDefaultReversalCell);
}

} // namespace ReceiptMarks
