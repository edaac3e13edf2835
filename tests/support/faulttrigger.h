#pragma once

#include "data/demodm.h"
#include "data/sqlengine.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// A trigger that refuses a change with a message: a fault injected into
// the middle of an operation, in the spelling of the engine the data module
// runs on (SQLite raises in the trigger's body; the server calls the
// refusing function the schema installs).
namespace FaultTrigger {

// Runs a statement as it is (the server prepares no DDL); false, with a
// warning, when it fails.
inline bool run(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// event: "INSERT", "UPDATE", "UPDATE OF column", "DELETE"; when: a
// condition on NEW (empty: every row).
inline bool create(const QString &name, const QString &event, const QString &table, const QString &message,
                   const QString &when = QString())
{
    const bool server = SqlEngine::isServer(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    QString quoted = message;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString sql = server
        ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4EXECUTE FUNCTION mtrfee_refuse('%5')")
              .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1) ").arg(when), quoted)
        : QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4BEGIN SELECT RAISE(ABORT, '%5'); END")
              .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1 ").arg(when), quoted);
    return run(sql);
}

inline bool drop(const QString &name, const QString &table)
{
    const bool server = SqlEngine::isServer(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    return run(server ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table)
                            : QStringLiteral("DROP TRIGGER %1").arg(name));
}

} // namespace FaultTrigger
