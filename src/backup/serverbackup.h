#pragma once

#include "settings/dbconnection.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// The backup of a server database: the server's own dump program writes a
// file of its custom format into the backup folder, and its restore program
// puts such a file back, all or nothing. Neither touches the data module;
// the backup tab decides when they run.
namespace ServerBackup {

// What the file of a server backup ends with.
inline const QString kSuffix = QStringLiteral(".pgdump");

// How long a dump or a restore may run before it is stopped.
constexpr int kDumpTimeoutMs = 30 * 60 * 1000;
constexpr int kRestoreTimeoutMs = 60 * 60 * 1000;

// The program `tool` (pg_dump, pg_restore) of the server's major version:
// the installed one of that version when there, else the one on the path
// (Debian's wrapper picks by the server). "" when there is none.
QString program(const QString &tool, int serverMajor,
                const std::function<bool(const QString &)> &isExecutable = {});

// The backup's name in the folder: the database's name and kSuffix.
QString fileName(const DbConnection &connection);

// The arguments, never with the password: it goes through environment().
QStringList dumpArguments(const DbConnection &connection, const QString &file);
QStringList restoreArguments(const DbConnection &connection, const QString &file);
// The child's environment: the base and, when the session was given a
// password, PGPASSWORD.
QProcessEnvironment environment(const DbConnection &connection,
                                const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment());

// Whether a file starts as the dump program's custom format does.
bool looksLikeDump(const QString &path);

struct Outcome
{
    bool ok = false;
    QString message;   // on failure: the program's own error output, or why it did not run
};

// Runs a program to its end or the time limit (then stops it).
Outcome run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
            int timeoutMs);

// Dumps the database into target: first into target + ".part", which
// replaces target only once the dump ended well; a half-written file is
// removed, a former backup stays as it was.
Outcome dump(const QString &program, const DbConnection &connection, const QString &target,
             int timeoutMs = kDumpTimeoutMs);

// Restores the file into the database, in one transaction of the server:
// on any error nothing of it stays.
Outcome restore(const QString &program, const DbConnection &connection, const QString &file,
                int timeoutMs = kRestoreTimeoutMs);

} // namespace ServerBackup
