#pragma once

#include "data/paymentstore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TDemoDM;

// The day's close (日结/交款): a payee closes a day of his takings; what the
// day took by method is then frozen (rjb, rjmx) and a 交款单 is printed from
// it. A closed day takes no more money rows of that payee: a correction is a
// reversal, dated the day it is made.
namespace DayClose {

struct Day
{
    QDate date;
    QString payee;
    QList<Payments::MethodSum> byMethod;   // in Payments::methods() order
    int count = 0;
    double total = 0;
    bool closed = false;
    QString closedAt;   // "yyyy-MM-dd hh:mm:ss"
    QString closedBy;
};

// The payee's day: as frozen when it is closed, else as the takings stand.
Day day(TDemoDM &dm, const QString &payee, const QDate &date);

// Why the session's operator may not close the payee's day ("" when he
// may): a clerk closes his own days, the finance office anybody's; a day not
// yet over is closed only by its end of business (today is allowed), a day
// closed already is not closed again.
QString closeRefusal(TDemoDM &dm, const QString &payee, const QDate &date, const QDate &today);

// Closes the day in one transaction: its takings by method as they stand
// are frozen. Returns the day as closed. Throws AppError with the refusal.
Day close(TDemoDM &dm, const QString &payee, const QDate &date, const QDateTime &when);

// Whether the payee's day is closed.
bool isClosed(TDemoDM &dm, const QString &payee, const QDate &date);

// Throws AppError when a money row of the payee dated `when` would fall on a
// closed day.
void requireOpen(TDemoDM &dm, const QString &payee, const QString &when);

// 收费日报 by day and payee: a row a day of the range, a column a payee who
// took anything in it (in name order), with totals.
struct Grid
{
    QStringList payees;
    QList<QDate> days;
    QList<QList<double>> sums;     // [day][payee]
    QList<double> dayTotals;
    QList<double> payeeTotals;
    double total = 0;
    QList<QList<bool>> closed;     // [day][payee]: that day of that payee is closed
};

Grid grid(TDemoDM &dm, const QDate &from, const QDate &to);

} // namespace DayClose
