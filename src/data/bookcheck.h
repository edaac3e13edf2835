#pragma once

#include "data/eventlog.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDemoDM;

// The accountant's check of the receipt book, on any connection (the open
// database, or a file the command line opened read-only): the log's chain
// is unbroken; every number of every category from 1 to the highest is in
// exactly one state of the register; no number is held twice by the three
// receipt tables; the counter is at or beyond every registered number;
// every receipt is registered, in a state that fits where it is kept
// (作废 not among the current or history receipts, 已开/已红冲/红冲单 there,
// 丢失 nowhere); every receipt is, column for column, what the last log row
// about its number recorded (so a receipt changed outside the program is
// found); and a household has at most one live receipt per category and
// month. Reads only.
namespace BookCheck {

struct Result
{
    EventLog::ChainCheck chain;
    QStringList findings;   // what does not hold, the log's fault first
    qint64 numbers = 0;     // registered numbers
    qint64 receipts = 0;    // receipts of the three tables

    bool ok() const { return findings.isEmpty(); }
};

// Runs every check. Throws AppError when the file cannot be read as this
// program's database of the current version.
Result run(QSqlDatabase db);
// On the data module's connection.
Result run(TDemoDM &dm);

// One line for the operator: everything holds, or the first fault (and how
// many more there are).
QString summary(const Result &result);

// The full account, a line each: what was checked, then every finding.
QStringList reportLines(const Result &result);

} // namespace BookCheck
