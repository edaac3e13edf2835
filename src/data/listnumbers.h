#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The numbers ("序号") of this desk's lists: the k-th row of the last result
// is number k. They belong to the connection that listed the rows, never to
// the shared receipt rows, so several desks on one database each keep their
// own, and listing rows writes nothing another desk could wait for.
//
// The history list keeps its numbers in a table of the connection's own
// (xh: the number, iid, amount: the receipt's total), filled afresh by each
// query that finds rows; the lists of the current and of the voided
// receipts number their rows as they are read.
namespace ListNumbers {

// The connection's table that holds the history list's last numbers
// (xh, iid, amount).
QString historyTable();

using Binds = QList<QPair<QString, QVariant>>;

struct Result
{
    qint64 count = 0;
    double total = 0;
};

// Numbers the history receipts that meet `condition` (an expression on
// P_ORDERDBAK with named parameters, bound from `binds`) 1, 2, 3 ... in
// `order`, in one statement, and returns their count and total as numbered.
// A result without rows keeps the numbers of the last one. Throws AppError
// when a statement fails; the last numbers are then kept as well.
Result numberHistory(const QString &condition, const QString &order, const Binds &binds);

// Makes the connection's (empty) table of numbers when it has none yet, so
// that a reader before the first query finds no numbers rather than no table.
void ensureHistoryTable();

// Every column of the receipt tables read from the row alias `row`, with
// `number` (an expression) in place of the stored sort index pxxh: the list's
// rows as the grids and the stores read them, carrying this desk's numbers.
QString receiptColumns(const QString &row, const QString &number);

// The number of a row of the current receipts as their list reads it: its
// place among all current receipts in entry (iid) order.
inline const QString kCurrentNumber = QStringLiteral("row_number() over (order by iid)");

} // namespace ListNumbers
