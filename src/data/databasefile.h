#pragma once

#include <QString>

// Checks and steps on a database file other than the open one (a backup, a
// file about to be restored). Each uses a connection of its own and leaves
// the data module's connection alone.
namespace DatabaseFile {

// Whether the file opens as a sound database of this program: SQLite's
// integrity check passes and the household, employee and receipt tables are
// there. Opens the file read only. False and a reason otherwise.
bool isSound(const QString &path, QString *why);


} // namespace DatabaseFile
