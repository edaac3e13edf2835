#pragma once

#include "data/databasemove.h"
#include "settings/dbconnection.h"

#include <QList>
#include <QString>

class TDemoDM;

// "迁移到服务器": a desk's whole database file goes up into an empty
// database on the server, without a window (the backup tab asks and tells).
namespace ServerMove {

// Copies everything of the data module's database into the database the
// target names, which must be empty (or only just made by the program), in
// one transaction there; the counts and digests of every table are
// compared before it commits. While it runs the data module's own writes
// are held (its write transaction is open and ends without a change).
// Returns each table's rows; throws AppError with the reason on any failure
// (a target with data, a server out of reach), the target then unchanged.
QList<DatabaseMove::TableSum> moveUp(TDemoDM &dm, const DbConnection &target);

// "收据 12 张，历史收据 0 张，…" for the message after the move.
QString countsText(const QList<DatabaseMove::TableSum> &sums);

} // namespace ServerMove
