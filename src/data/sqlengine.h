#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDriver;
class QSqlQuery;

// The few places where the two database engines differ. Every statement of
// the program is written in a spelling both SQLite and PostgreSQL accept;
// what cannot be spelled alike is asked for here, by name:
// - DDL and types: tables and indexes are written once, in SQLite's
//   spelling, and ddl() gives the server's (identity keys, case-blind text
//   as citext ordered as the file orders, year, month and receipt number
//   as plain text, exact NUMERIC for REAL, refusing triggers as plpgsql);
// - the schema version (PRAGMA user_version / a one-row table);
// - the list of tables (sqlite_master / information_schema);
// - the start of a writing transaction (BEGIN IMMEDIATE / BEGIN);
// - the wait for a lock (busy timeout / lock_timeout);
// - the integrity check (the file's own check / none on a server);
// - how a statement with values goes to the engine (exec()).
namespace SqlEngine {

enum class Kind { SQLite, PostgreSQL };

Kind of(const QSqlDatabase &db);
inline bool isServer(const QSqlDatabase &db) { return of(db) == Kind::PostgreSQL; }

// The Qt driver of an engine.
QString driverName(Kind kind);

// A CREATE TABLE / CREATE INDEX / ALTER TABLE / CREATE TRIGGER statement
// written in SQLite's spelling, as the engine takes it. Other statements
// come back unchanged.
QString ddl(Kind kind, const QString &sql);

// "column like :name" for case-blind text, matching as the engine's
// case-blind comparison does, in the cheapest spelling for `pattern`: on
// the server a pattern without a letter that has a case (a Chinese name,
// digits) matches the same rows compared as plain text, without folding
// every row's text first.
QString caseBlindLike(Kind kind, const QString &column, const QString &name, const QString &pattern);

// The statements that bring the text columns of a server database made
// before ddl() gave them their present types to those types (none on the
// file, nor on a server database that has them).
QStringList retypeText(QSqlDatabase &db);

// The statements that prepare an empty database before its first version
// (on the server: the citext extension and the refusing trigger function).
QStringList prepareEmpty(Kind kind);

// After the schema's steps: on the server, a trigger on every table with an
// identity key that moves the key's sequence past keys an insert wrote
// itself (receipts keep their key when they move between tables).
QStringList keyFollowers(QSqlDatabase &db);

// The schema version stored in the database (0: none yet).
int schemaVersion(QSqlDatabase &db);
// The statement that stores it, inside the upgrade's transaction.
QString setSchemaVersionStatement(Kind kind, int version);

// The names of the tables in the database, lower case.
QStringList tableNames(QSqlDatabase &db);

// Begins the transaction of an operation that writes. Writers take their
// turn, one at a time, as the first statement of the transaction: on SQLite
// the file's write lock (BEGIN IMMEDIATE), on the server the book's lock (a
// lock of the transaction that the server releases at its end, also when
// the desk's connection dies). Every check an operation makes before it
// writes (the next receipt number, one live receipt per household and
// month, one payment per receipt) thus sees every other desk's committed
// work and nothing half-done; a desk that cannot get its turn within the
// lock wait is told so and has changed nothing.
QStringList beginWriteStatements(Kind kind);

// The connection's wait for another connection's lock, in milliseconds.
QString lockTimeoutStatement(Kind kind, int ms);

// Whether an error of the driver is a lock that was not granted in time
// ("database is locked" / lock_not_available 55P03).
bool isLockTimeout(const QSqlError &error);
// Whether an error says the connection to the server is gone.
bool isConnectionLost(const QSqlError &error);
// Whether an error is a unique-constraint violation (two desks wrote the
// same key: the second is refused).
bool isUniqueViolation(const QSqlError &error);

// Runs a statement with its values, given by position ("?") or by name
// (":name", the keys carrying their colon; a name may occur more than once,
// a value whose name the statement lacks is not used). The caller's query
// keeps its forward-only setting and, afterwards, the result.
//
// SQLite prepares the statement and binds the values. The server's driver
// would make a prepared statement three round trips (PREPARE, EXECUTE with
// the values formatted into its text, DEALLOCATE): there the values are
// written into the statement, formatted by the driver as it formats them
// for EXECUTE and as literals that take their type from where they stand
// (as a parameter does), and the statement goes in one round trip.
// Throws AppError (DbError) with the engine's text when the statement fails.
using NamedValues = QHash<QString, QVariant>;
void exec(QSqlQuery &q, const QString &sql, const QVariantList &values);
void exec(QSqlQuery &q, const QString &sql, const NamedValues &values);

// The statement with its values written in, as exec() sends it to the
// server. Placeholders inside quoted text, quoted names, comments and
// dollar-quoted bodies are left alone, as is the server's "::" cast.
// Throws AppError for a placeholder without a value.
QString withValues(const QSqlDriver *driver, const QString &sql, const QVariantList &positional,
                   const NamedValues &named = {});

// How many rows one INSERT of many rows should carry (a billing run's
// receipts): the server takes a group of rows in one round trip, where the
// file is faster one row at a time (its driver looks each of a statement's
// values up by position, so a long statement costs more than its rows).
int rowsPerInsert(const QSqlDatabase &db);

// The other desks connected to the same server database (this program's
// sessions other than the caller's): who, from where, since when, as the
// "当前连接" list shows them. Always empty on SQLite, where a file has no
// list of its readers.
struct Session
{
    QString user;
    QString address;
    QString since;   // yyyy-MM-dd hh:mm:ss
    QString state;   // idle, active, idle in transaction
};
QList<Session> otherSessions(QSqlDatabase &db);
// One line per session, for messages.
QString describeSessions(const QList<Session> &sessions);

} // namespace SqlEngine
