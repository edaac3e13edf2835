/*
 * Builds engine-specific fault SQL for the data module's connection and runs it unprepared,
 * throwing a DbError with the SQL when it fails. The engine is looked up on every call, so the
 * connection must already exist under the data module's name.
 */
#include "enginefaults.h"

#include "data/demodm.h"
#include "data/sqlengine.h"
#include "data/dberror.h"

#include <QSqlQuery>

namespace EngineFaults {

namespace {

// Run as it is: the server prepares no DDL.
void run(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    if (!q.exec(sql))
        throw DbError::error(q.lastError(), sql);
}

} // namespace

bool onServer()
{
    return SqlEngine::isServer(QSqlDatabase::database(TDemoDM::kConnectionName, false));
}

void refuseInserts(const QString &table, const QString &message)
{
    // Single quotes are doubled so the message stays one SQL string literal: it's becomes it''s.
    QString quoted = message;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The server's trigger calls a function; on SQLite it is a temp trigger on main.<table>, so it
    // lives only as long as this connection.
    if (onServer())
        run(QStringLiteral("create trigger refuse_%1 before insert on %1 for each row"
                           " execute function mtrfee_refuse('%2')")
                .arg(table, quoted));
    else
        run(QStringLiteral("create temp trigger refuse_%1 before insert on main.%1"
                           " begin select raise(abort, '%2'); end")
                .arg(table, quoted));
}

void dropTrigger(const QString &trigger, const QString &table)
{
    // PostgreSQL names triggers per table, so its DROP needs the table; SQLite's does not.
    run(onServer() ? QStringLiteral("drop trigger %1 on %2").arg(trigger, table)
                   : QStringLiteral("drop trigger %1").arg(trigger));
}

} // namespace EngineFaults
