#pragma once

#include "settings/dbconnection.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>

// The PostgreSQL server of the test run (scripts/pg-test-server.sh, started
// by the CTest fixture "pgserver"). A test registered for both engines runs
// a second time as <name>_pg with MTRFEE_TEST_ENGINE=postgresql and
// MTRFEE_TEST_PG=<the server's folder>; TestDatabase then gives each fixture
// a database of its own on that server. Tests that need plain SQL on the
// server (a second desk, a database to fill by hand) use what is here.
namespace PgTestServer {

// Whether this run is the PostgreSQL one.
bool active();

// The administrator's address, postgresql://USER@127.0.0.1:PORT/postgres.
// The test ends (qFatal) when the run has no server.
QString adminUrl();
// The address of a database on the server, and the same as a connection.
QString url(const QString &database);
DbConnection connection(const QString &database);

// The administrator's connection to the server's "postgres" database, opened
// once for the process (for CREATE/DROP DATABASE and server views).
QSqlDatabase admin();

// A new, empty database (or a copy of templateName) under a name no other
// test program uses; returns the name. The test ends (qFatal) on failure.
QString createDatabase(const QString &templateName = QString());
// Drops it, ending whatever connections to it are still open.
void dropDatabase(const QString &name);
// Drops it when the test program ends (a database kept for the whole
// program, such as the one fixtures are copied from).
void dropAtExit(const QString &name);

// Another desk of the program connected to database `c` (named as the
// program names its sessions), under connection `name`; check isOpen().
QSqlDatabase openDesk(const DbConnection &c, const QString &name);

} // namespace PgTestServer

// For a test that cannot run on the server (it reads or damages the SQLite
// file itself): skipped in the PostgreSQL run, with the reason.
#define MTRFEE_SQLITE_ONLY(reason)                                                                                    \
    do {                                                                                                               \
        if (PgTestServer::active())                                                                                    \
            QSKIP("SQLite only: " reason);                                                                             \
    } while (false)
