#pragma once

#include "data/receiptrow.h"

#include <QString>
#include <optional>

class TDemoDM;
class TNamedQuery;

// The current receipts (table P_ORDERD) and the look-ups the entry form
// makes in the current and the history receipts. Every step runs on the
// data module's named query objects and throws AppError when it fails;
// the caller's transaction decides what is kept.
namespace Receipts {

inline const QString kCurrentTable = QStringLiteral("P_ORDERD");
inline const QString kHistoryTable = QStringLiteral("P_ORDERDBAK");
inline const QString kDeletedTable = QStringLiteral("p_orderd_del");

enum class Table { Current, History, Deleted };

// Stores a new current receipt (every column but the key).
void insert(TDemoDM &dm, const ReceiptRow &row);
// Stores new current receipts in one statement and gives them back as
// stored (with their keys), in the order given. Groups of
// SqlEngine::rowsPerInsert() rows are the engine's best.
QList<ReceiptRow> insertAll(TDemoDM &dm, const QList<ReceiptRow> &rows);
// Rewrites the updatable columns of the current receipt with the row's
// number and category; returns how many receipts that changed (0 when it
// is gone).
int update(TDemoDM &dm, const ReceiptRow &row);
// The current receipt with that number and category.
std::optional<ReceiptRow> load(TDemoDM &dm, const QString &sjxh, const QString &lbmc);
// The receipt of the table with that number and category.
std::optional<ReceiptRow> load(TDemoDM &dm, Table table, const QString &sjxh, const QString &lbmc);

// How many receipts the table holds.
qint64 count(TDemoDM &dm, Table table);
// Moves every current receipt into the history, in one transaction: either
// all are archived and none is left current, or nothing moved.
void archiveAll(TDemoDM &dm);
// Whether the history holds a receipt with that number.
bool inHistory(TDemoDM &dm, const QString &sjxh);
// Whether a current receipt (of any category) holds that number.
bool inCurrent(TDemoDM &dm, const QString &sjxh);
// The message that refuses to bring the history receipt with that number
// back while a current receipt holds the number.
QString restoreTakenText(const QString &sjxh);
// Moves the history receipt with that number (and its detail rows) back
// among the current receipts as it is (paid stays paid, its register state
// stays); one transaction. Refused
// (AppError with restoreTakenText, nothing changed) while a current receipt
// holds the number: nothing stored is ever replaced by a restore.
void restore(TDemoDM &dm, const QString &sjxh);

// Opens the list of current receipts, newest first (for the grid); pxxh
// is each one's place in entry order, counted as the list is read.
void openList(TNamedQuery &query);
// The total of all current receipts.
double currentTotal(TDemoDM &dm);

// Whether the table holds a receipt of that household for that year and month.
bool hasPeriod(TDemoDM &dm, Table table, const QString &nf, const QString &yf, const QString &bhmc);
// Whether the table holds a receipt of that household, known by its number
// (bhh) or, without one, by its name (bhmc).
bool hasHousehold(TDemoDM &dm, Table table, const QString &bhh, const QString &bhmc);
// The latest receipt of that household of a period before the given one
// (an earlier year, or the same year and an earlier month); within one
// period the one entered last.
std::optional<ReceiptRow> latestBefore(TDemoDM &dm, Table table, const QString &bhmc, const QString &nf,
                                       const QString &yf);

// The history receipt listed under that number in this desk's last history
// list (ListNumbers), if any; its pxxh is that number.
std::optional<ReceiptRow> historyBySortNumber(TDemoDM &dm, qint64 pxxh);
// How many history receipts have a number from first to last in that list.
qint64 historyInSortRange(TDemoDM &dm, qint64 first, qint64 last);

} // namespace Receipts
