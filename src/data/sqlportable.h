#pragma once

#include <QSqlDatabase>
#include <QString>

// Expressions that the two engines spell differently and the stores need
// inside their statements (the engine points of the schema, the version and
// the transactions are in sqlengine.h).
namespace SqlPortable {

// The number a text column begins with, as SQLite's CAST(x AS INTEGER)
// reads it: its leading digits, 0 for a text without any, NULL for NULL.
// On the server a plain cast would refuse the whole statement at the first
// text that is not a number (a receipt number typed by hand long ago).
QString integerOf(const QSqlDatabase &db, const QString &column);

} // namespace SqlPortable
