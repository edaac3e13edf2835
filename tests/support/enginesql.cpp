/*
 * Makes engine-specific faults and key settings on the data module's connection, and dumps table
 * contents as text for before-and-after comparisons. Each function finds the connection by name
 * without opening it and runs its SQL unprepared. A failing statement becomes a thrown DbError
 * that carries the SQL or the table name.
 */
#include "enginesql.h"

#include "data/demodm.h"
#include "data/sqlengine.h"
#include "data/dberror.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace EngineSql {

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
    QString quoted = message;
    // Single quotes are doubled so the message stays one SQL string literal: it's becomes it''s.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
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
    run(onServer() ? QStringLiteral("drop trigger %1 on %2").arg(trigger, table)
                   : QStringLiteral("drop trigger %1").arg(trigger));
}

void keysAfter(const QString &table, const QString &other)
{
    if (onServer()) {
        // The sequence behind iid is set to the largest iid of other. For example, if that is 57,
        // the next insert into table that has no key gets 58.
        run(QStringLiteral("select setval(pg_get_serial_sequence('%1', 'iid'), (select max(iid) from %2))")
                .arg(table.toLower(), other));
        return;
    }
    // SQLite keeps AUTOINCREMENT's last key per table in sqlite_sequence. Its old row is removed
    // and a new one is written holding other's largest iid, so the next key is one more.
    run(QStringLiteral("delete from sqlite_sequence where name = '%1'").arg(table));
    run(QStringLiteral("insert into sqlite_sequence(name, seq) select '%1', max(iid) from %2").arg(table, other));
}

QString contents(QStringList tables)
{
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName, false);
    // An empty list means every table of the database, sorted by name, leaving out SQLite's own
    // sqlite_sequence.
    if (tables.isEmpty()) {
        tables = SqlEngine::tableNames(db);
        tables.removeAll(QStringLiteral("sqlite_sequence"));
        tables.sort();
    }
    QString out;
    for (const QString &table : std::as_const(tables)) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select * from %1").arg(table)))
            throw DbError::error(q.lastError(), table);
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << (q.value(c).isNull() ? QStringLiteral("NULL") : q.value(c).toString());
            rows << values.join(QLatin1Char('|'));
        }
        // Sorting by text makes the dump independent of the order in which the engine returns
        // rows.
        rows.sort();
        out += table + QLatin1Char(':') + rows.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace EngineSql
