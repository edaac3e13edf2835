#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Moving an office's whole database from one engine to the other: a desk's
// SQLite file up to an empty PostgreSQL database ("迁移到服务器"), or the
// server's database down into a new SQLite file, to take a copy home. Every
// table of the program is copied (receipts, history, register, log,
// payments, employees, households, counters), row for row and value for
// value, in one transaction of the target: a move that fails leaves the
// target as empty as it was.
namespace DatabaseMove {

// Every table of the program, in the order they are copied.
const QStringList &tables();

// A table's rows and a digest of their values that does not depend on the
// engine or on the order the rows come in: numbers compare as numbers
// (4 decimals), texts as texts, NULL as NULL.
struct TableSum
{
    QString table;
    qint64 rows = 0;
    QString digest;
    bool operator==(const TableSum &o) const { return table == o.table && rows == o.rows && digest == o.digest; }
};
QList<TableSum> sums(QSqlDatabase &db);

// Copies everything of `from` (a database of this program, brought to the
// current version) into `to`, which must hold no table of this program:
// its schema is made there first. Afterwards the counts and digests of both
// are compared; a difference, like any failure, throws AppError and
// nothing stays in `to`. `progress` gets the table being copied and the
// rows done so far; returning false stops the move (nothing kept).
using Progress = std::function<bool(const QString &table, qint64 done, qint64 total)>;
void copy(QSqlDatabase &from, QSqlDatabase &to, const Progress &progress = {});

} // namespace DatabaseMove
