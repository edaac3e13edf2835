#pragma once

#include "data/accountstore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// A household's statement (对账单) on paper: its lines of a period with the
// account after each, the opening and the closing.
namespace AccountStatement {

// The table printed: a heading row, the opening, a row per line, the closing.
QList<QStringList> lines(const Accounts::Statement &statement);

// Draws it as a PDF at path (as many A4 pages as it takes). Throws AppError.
void writePdf(const QString &household, const QDate &from, const QDate &to, const Accounts::Statement &statement,
              const QString &path);

// Prints it on the default printer; returns the job's number.
int print(const QString &household, const QDate &from, const QDate &to, const Accounts::Statement &statement);

} // namespace AccountStatement
