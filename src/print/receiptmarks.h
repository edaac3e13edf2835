#pragma once

#include "sheet/spreadsheetengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a print of a stored receipt carries beside its twenty cells: the
// reprint mark ("补打（第n次）") on every print after the first, and the
// reference of a reversing receipt ("红冲 No.<number>"). Each goes into a
// cell of its own that the settings name (str_bdwz, str_hcwz); a template
// that does not use that cell prints without the mark.
namespace ReceiptMarks {

struct Marks
{
    QString reprint;    // "" on a first print
    QString reversal;   // "" unless the receipt reverses another
    bool isEmpty() const { return reprint.isEmpty() && reversal.isEmpty(); }
};

// "红冲 No.00000061" for a receipt reversing number 00000061; "" for "".
QString reversalMark(const QString &reversedNumber);

// A cell address as the settings give it ("J2", "aa10", any case, blanks
// around allowed): its row and column, each from 1; nullopt for an empty
// text or anything else.
struct Cell
{
    int row;
    int column;
};
std::optional<Cell> parseCell(const QString &address);

// The cell texts of a print with its marks: the twenty texts, followed by
// the reprint mark and the reversal mark when there is either.
QStringList withMarks(const QStringList &cells, const Marks &marks);
// The marks a list of cell texts carries after its first `plainCells`
// texts (none: empty marks).
Marks marksOf(const QStringList &cells, int plainCells);

// The size of the area a template's first worksheet uses: a mark cell
// beyond it is not the template's.
struct Area
{
    int rows = 0;
    int columns = 0;
    bool contains(const Cell &c) const { return c.row <= rows && c.column <= columns; }
};
Area usedArea(const SpreadsheetWorkbook &templateBook);

// The writes of the marks into the cells reprintCell and reversalCell,
// leaving out an empty mark, an address that is not a cell, and a cell
// outside `area`.
QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area, const QString &reprintCell,
                                             const QString &reversalCell);
// The same with the cells the settings name (their defaults without a
// settings object).
QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area);

} // namespace ReceiptMarks
