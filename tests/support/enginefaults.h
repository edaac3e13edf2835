#pragma once

#include <QString>

// Faults a test makes on the data module's database in the spelling of its
// engine, so that the program's answer to them is tested on both.
namespace EngineFaults {

// Whether the data module's database is on a server.
bool onServer();

// From now on every insert into `table` is refused with `message` (on the
// file a trigger of the connection's own, gone with it).
void refuseInserts(const QString &table, const QString &message);

// Drops a trigger of `table`, as someone working behind the program's back
// would.
void dropTrigger(const QString &trigger, const QString &table);

} // namespace EngineFaults
