#pragma once

#include "data/paymentstore.h"
#include "print/listprint.h"

#include <QList>
#include <QString>
#include <QStringList>

// The arrears and the takings as the collection screen lists, exports and
// prints them: plain rows of cell texts, built without a window.
namespace CollectionLists {

// The months a household owes for, in order, each once: "2024年03月、2024年04月".
QString monthsOf(const Payments::ArrearsLine &line);

// Each list is made of the same rows on the screen and in its file: the
// column names (the headings) and a function that makes a row's cells.

// A household that owes: community, number, name, months, sum, the months owed.
QStringList arrearsFields();
QStringList arrearsLine(const Payments::ArrearsLine &line);
// The arrears list: a title row, the headings, a row per household, the
// total row.
QList<QStringList> arrearsRows(const Payments::Arrears &arrears, const QString &title);

// An unpaid receipt of a household: month, number, amount, where it is
// ("当前收据" or "历史收据").
QStringList unpaidFields();
QStringList unpaidLine(const Payments::UnpaidReceipt &receipt);

// The sums by method (method, count, sum), then their total ("合计").
QStringList methodFields();
QList<QStringList> methodLines(const Payments::Takings &takings);

// A payment: time, payee, method, amount, receipt, community, number, name,
// month.
QStringList takingsFields();
QStringList takingsLine(const Payments::TakingsRow &row);
// The takings: a title row, the sums by method with their total, an empty
// row, then the headings and every payment (its receipt number as "NO.…").
QList<QStringList> takingsRows(const Payments::Takings &takings, const QString &title);

// The title of a takings list: "收费日报 2024-03-01 至 2024-03-31 收款人：全部".
QString takingsTitle(const Payments::TakingsFilter &filter);

// The printed takings: the payments under the headings, the sums by method
// and their total below, signed by the payee and the finance office.
ListPrint::List takingsPrint(const Payments::Takings &takings, const Payments::TakingsFilter &filter);

// The printed arrears: a line per household, the total below. `filter` is
// the query's (community, household, months), said in the list's head.
ListPrint::List arrearsPrint(const Payments::Arrears &arrears, const Payments::ArrearsFilter &filter);

// A period bound from a year and a month field: 0 (no bound) when the year
// is empty; throws AppError with a message when the year is not four digits
// or the month not 1 to 12.
int periodOf(const QString &year, const QString &month, const QString &which);

} // namespace CollectionLists
