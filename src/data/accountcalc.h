#pragma once

#include <QDate>
#include <QList>
#include <QString>

// A household's account at the desk, the arithmetic alone: amounts are
// whole cents, so that every split adds up to what was paid to the cent.
namespace AccountCalc {

// A bill still owed: its key (the receipt number), its month and what is
// left to pay of it.
struct Owed
{
    QString key;
    int year = 0;
    int month = 0;
    qint64 cents = 0;
};

// What a payment pays of one bill, and whether the bill is then settled.
struct Share
{
    QString key;
    qint64 cents = 0;
    bool settles = false;
};

struct Split
{
    QList<Share> shares;     // in the order the bills were paid
    qint64 toBalance = 0;    // what is left over for the household's balance
};

// Pays `cents` to the bills oldest first (by year and month; bills of one
// month in the order given). A bill the money does not reach is not
// listed; a bill it reaches in part is listed with what it pays of it.
// What is left after every bill goes to the balance. Amounts below zero
// are refused (AppError): a payment never takes money back.
Split allocate(QList<Owed> owed, qint64 cents);

// The office's late fee (滞纳金): off, or from day `fromDay` of the month
// after the bill's month (the last day of that month when it is shorter),
// either a fixed amount once or a rate per day on what is still owed
// (in parts per ten thousand: 5 = 万分之五), never more than `capCents`
// (0: no cap).
struct LateFeeRule
{
    enum class Kind { Off, Fixed, Daily };
    Kind kind = Kind::Off;
    int fromDay = 15;
    qint64 fixedCents = 0;
    qint64 perTenThousandPerDay = 0;
    qint64 capCents = 0;
};

// The first day the fee runs for a bill of year/month.
QDate lateFrom(const LateFeeRule &rule, int year, int month);

// The late fee of a bill of year/month on which `owedCents` are still owed,
// on `today`: nothing before its first day, then the fixed amount, or the
// rate for every day from the first day to today (both counted), rounded
// half up to the cent, at most the cap.
qint64 lateFee(const LateFeeRule &rule, int year, int month, qint64 owedCents, const QDate &today);

} // namespace AccountCalc
