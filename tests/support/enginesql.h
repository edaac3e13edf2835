#pragma once

#include <QString>
#include <QStringList>

// What a test does on the data module's database in the spelling of its
// engine, so that the program is tested alike on both: faults made behind
// the program's back, and the contents compared before and after.
namespace EngineSql {

// Whether the data module's database is on a server.
bool onServer();

// From now on every insert into `table` is refused with `message` (on the
// file a trigger of the connection's own, gone with it).
void refuseInserts(const QString &table, const QString &message);

// Drops a trigger of `table`, as someone working behind the program's back
// would.
void dropTrigger(const QString &trigger, const QString &table);

// From now on a row inserted into `table` without a key gets one after the
// largest key (iid) of `other`, as in a database whose receipts came back
// from there.
void keysAfter(const QString &table, const QString &other);

// Every row of the tables as one text, "table:" and the rows a line a
// table, each table's rows in the order of their text (not every table has
// a key to order by, and a server keeps no order of insertion). All tables
// of the database when none are named.
QString contents(QStringList tables = {});

} // namespace EngineSql
