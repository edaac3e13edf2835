#pragma once

#include <QString>

// Database files damaged where a start does not look: the tests of the full
// check (in the background after the login, before a backup).
namespace DamagedFile {

// Adds `rows` history receipts to the data module's database in one
// statement, so that the history table spans pages of its own.
void fillHistory(int rows = 2000);

// Overwrites the page header of one leaf page of the history table in the
// (closed) file at path, a page that only a walk through that table reads.
// Returns the page's number (1-based), 0 when no such page was found.
int damageHistoryPage(const QString &path);

} // namespace DamagedFile
