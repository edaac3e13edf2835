/*
 * Asks the server about the other client connections to the current database and about its major
 * version, and keeps a hold on the book for a restore. On SQLite both queries return at once,
 * without running a statement. BookHold opens a separate named connection in hold(), begins the
 * engine's writing transaction on it, and keeps that transaction open until release() or
 * destruction rolls it back and removes the connection. A failed hold() releases what it opened,
 * so the object is left with no connection either way.
 */
#include "data/serversessions.h"

#include "common/apperror.h"
#include "data/dberror.h"
#include "data/demodm.h"
#include "data/sqlengine.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace ServerSessions {

QList<Connection> others(QSqlDatabase &db)
{
    if (!SqlEngine::isServer(db))
        return {};
    QSqlQuery q(db);
    const QString sql = QStringLiteral(
        "SELECT coalesce(usename, ''), coalesce(host(client_addr), '本机'), coalesce(application_name, ''),"
        " to_char(backend_start, 'YYYY-MM-DD HH24:MI:SS'), coalesce(state, '')"
        " FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"
        " AND backend_type = 'client backend' ORDER BY backend_start, pid");
    if (!q.exec(sql))
        throw DbError::error(q.lastError(), sql);
    QList<Connection> out;
    while (q.next())
        out << Connection{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString()};
    return out;
}

int serverMajor(QSqlDatabase &db)
{
    if (!SqlEngine::isServer(db))
        return 0;
    QSqlQuery q(db);
    const QString sql = QStringLiteral("SELECT current_setting('server_version_num')");
    if (!q.exec(sql) || !q.next())
        throw DbError::error(q.lastError(), sql);
    // server_version_num is an integer text, so "150004" becomes 150004 / 10000 = 15.
    return q.value(0).toString().toInt() / 10000;
}

BookHold::BookHold(const DbConnection &connection) : m_connection(connection)
{
    // The process-wide counter gives each hold its own connection name, so two holds never share a
    // connection; fetchAndAddRelaxed returns the earlier value, so the first name ends in 0.
    static QAtomicInt serial;
    m_name = QStringLiteral("mtrfee_bookhold_%1").arg(serial.fetchAndAddRelaxed(1));
}

BookHold::~BookHold()
{
    release();
}

bool BookHold::hold(QString *why)
{
    // A second hold() drops the earlier connection and its lock before opening a new one.
    release();
    if (!TDemoDM::openSeparate(m_connection, m_name, why))
        return false;
    m_open = true;
    bool held = true;
    {
        // The inner scope ends db and q before a failed hold calls release(), so no handle still
        // refers to the connection when it is removed.
        QSqlDatabase db = database();
        QSqlQuery q(db);
        // The hold lasts as long as the work it guards, however long that
        // is: the server's limit on an idle transaction does not end it.
        QStringList statements{QStringLiteral("SET idle_in_transaction_session_timeout = 0")};
        statements << SqlEngine::beginWriteStatements(SqlEngine::of(db));
        for (const QString &sql : statements) {
            if (!q.exec(sql)) {
                *why = SqlEngine::isLockTimeout(q.lastError()) ? DbError::kServerBusy : DbError::describe(q.lastError());
                held = false;
                break;
            }
        }
    }
    if (!held)
        release();
    return held;
}

QSqlDatabase BookHold::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void BookHold::release()
{
    if (!m_open)
        return;
    {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            QSqlQuery q(db);
            // The rollback ends the transaction, which frees the book's lock; nothing is kept from
            // this connection.
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_open = false;
}

} // namespace ServerSessions
