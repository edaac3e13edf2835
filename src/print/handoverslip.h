#pragma once

#include "data/dayclose.h"

#include <QList>
#include <QString>
#include <QStringList>

// The 交款单 of a closed day: what the payee hands over, by method, with the
// total in figures and in capitals and the lines to sign.
namespace HandoverSlip {

// The slip's table: a heading row, a row per method, the total row.
QList<QStringList> lines(const DayClose::Day &day);

// Draws the slip as a one-page PDF at path. Throws AppError.
void writePdf(const DayClose::Day &day, const QString &path);

// Prints it on the default printer; returns the job's number. Throws
// AppError (no printer, the job refused).
int print(const DayClose::Day &day);

} // namespace HandoverSlip
