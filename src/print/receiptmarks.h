#pragma once

#include "sheet/spreadsheetengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a print of a stored receipt carries beside its twenty cells: the
// reprint mark ("补打（第n次）") on every print after the first, the
// reference of a reversing receipt ("红冲 No.<number>"), and once it is
// paid, the payment: when, by whom, how, how much and the stamp ("已收",
// or "部分付款" while some of it is owed). Each goes into a cell of its own
// that the settings name (str_bdwz, str_hcwz, str_sksjwz, str_skrwz,
// str_skfswz, str_ssjewz, str_yswz); a template that does not use that cell
// prints without it.
namespace ReceiptMarks {

struct Marks
{
    QString reprint;    // "" on a first print
    QString reversal;   // "" unless the receipt reverses another
    QString paidAt;     // "收款时间：yyyy-mm-dd hh:mm" of the last payment; "" while unpaid
    QString payee;      // "收款人：<name>"
    QString method;     // "收款方式：<methods, 、 between them>"
    QString received;   // "实收：125.00 元"
    QString paidStamp;  // "已收" or "部分付款"
    // The seven texts in the order of their cells (kCount).
    QStringList texts() const;
    static Marks fromTexts(const QStringList &texts);
    bool isEmpty() const;
};
inline constexpr int kCount = 7;

// The payment texts of a receipt received `je` in all, the last payment at
// sksj ("yyyy-mm-dd hh:mm:ss") by payee, in the methods given; `whole`:
// that is all of it. Sets the five payment texts of `marks`.
void setPayment(Marks &marks, const QString &sksj, const QString &payee, const QStringList &methods, double je,
                bool whole);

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
// the seven marks when there is any.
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

// The writes of the marks into the cells `addresses` names, in the order
// of Marks::texts(), leaving out an empty mark, an address that is not a
// cell, and a cell outside `area`.
QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area, const QStringList &addresses);
// The same with the cells the settings name (their defaults without a
// settings object).
QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area);

} // namespace ReceiptMarks
