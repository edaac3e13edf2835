#pragma once

#include "data/demodm.h"
#include "scratchdir.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// Where the data module connects while this lives, on the run's engine: on
// SQLite the file in the program folder (nothing changes); on the
// PostgreSQL run (support/pgtestserver.h) a new database of its own on the
// test server, empty or a copy of templateName, dropped again at the end. A
// test that opens a TDemoDM itself makes one of these first.
class ServerDatabase
{
public:
    explicit ServerDatabase(const QString &templateName = QString());
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;
    // The database's name on the server; empty on SQLite.
    QString name() const { return m_name; }

private:
    QString m_name;
};

// A fresh program folder with a new database opened by the data module: on
// the PostgreSQL run a database of its own on the test server.
struct TestDatabase
{
    ScratchDir dir;
    ServerDatabase server;
    std::unique_ptr<TDemoDM> dm;

    TestDatabase();
    ~TestDatabase();

    // Puts a new database into the program folder, as the data module's
    // first open there would make it: a copy of one it made once in this
    // process. Nothing when none could be made (the first open makes it).
    static void putNewDatabase();
    // On the PostgreSQL run the server database the data module set up once
    // in this process, to copy for each fixture (ServerDatabase's
    // template); empty on SQLite, or when the data module is open already
    // (the first open then sets the empty database up).
    static QString serverTemplate();
};

// Statements of a test on the data module's database, beside the program's
// own stores: to set rows up by hand and to read what the program wrote.
namespace TestSql {

using Binds = TNamedQuery::Binds;

// Runs one change through the data module (qup); throws AppError on failure.
void exec(const QString &sql, const Binds &binds = {});
// The first column of the first row (invalid when there is none).
QVariant value(const QString &sql, const Binds &binds = {});
// The first column of every row.
QVariantList column(const QString &sql, const Binds &binds = {});
// The integer expression as text of `width` digits, zeros in front, in a
// spelling both engines take ("00000042").
QString zeroPadded(const QString &expression, int width);

// Every row of the tables, in rowOrder, as one text: "table:" and each
// row's values as "v|v|...|;", a line a table.
QString snapshot(const QStringList &tables);

// Takes the receipts written by hand above into the number register (as an
// upgrade does): each gets its state, the counter covers them, the log an
// opening row. Fixtures that then go through the stores call it.
void adoptReceipts();

// The order rows of a table are listed in, the same on both engines: by its
// key iid or xh (the order they were written in), else by every one of the
// columns selected (a list for "order by").
QString rowOrder(const QSqlDatabase &db, const QString &table, const QString &columns = QStringLiteral("*"));

// Every row of a table of db in rowOrder, each as "table|v|v|...", a
// value as its type and text ("QString:甲", "double:0.5") or "NULL".
QStringList rows(const QSqlDatabase &db, const QString &table, const QString &columns = QStringLiteral("*"));

// Runs the statements of a file (separated by ";" at a line's end).
// False, with a warning naming the statement, when one fails.
bool runFile(QSqlDatabase &db, const QString &path);

} // namespace TestSql

// Database files of earlier versions of the program, from the statements in
// tests/support/schema: each version's file is made as the program of that
// version made and upgraded it.
namespace OldDatabase {

// The statement file of a version's step (v1.sql: the whole first version)
// or of the rows "rows.sql".
QString fixture(const QString &name);

// Writes a database file of that version at path. With rows, the rows of
// rows.sql go in after version 1 was made, as a file in use has them, and
// from version 6 on the payments of payments.sql.
bool write(const QString &path, int version, bool withRows);

} // namespace OldDatabase
