/*
 * Gives tests the run's PostgreSQL server. Its address is read once from the url file in the
 * folder MTRFEE_TEST_PG names. An administrator connection, opened on first use, creates and drops
 * the per-test databases. Any failure on the admin side ends the program with qFatal rather than
 * failing one test. Names handed to dropAtExit are dropped by closeAdmin, a post routine that then
 * closes and removes the admin connection.
 */
#include "pgtestserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

namespace {

const QString kAdminConnection = QStringLiteral("pgtestadmin");

QUrl adminAddress()
{
    // The lambda runs on the first call only, so later changes to the variable or the file go
    // unseen.
    static const QUrl address = [] {
        const QString dir = qEnvironmentVariable("MTRFEE_TEST_PG");
        if (dir.isEmpty())
            qFatal("MTRFEE_TEST_PG is not set: the PostgreSQL run needs the CTest fixture pgserver"
                   " (or scripts/pg-test-server.sh start DIR and MTRFEE_TEST_PG=DIR)");
        QFile f(dir + QStringLiteral("/url"));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("no test server in %s (%s/url is missing)", qPrintable(dir), qPrintable(dir));
        const QUrl url(QString::fromUtf8(f.readAll()).trimmed());
        if (!url.isValid() || url.scheme() != QLatin1String("postgresql") || url.port() <= 0)
            qFatal("%s/url holds no server address", qPrintable(dir));
        return url;
    }();
    return address;
}

// Database names are plain lower-case identifiers here, so they need no
// quoting; anything else is a fault of the caller.
void checkName(const QString &name)
{
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789_");
    // The name must be non-empty, under 64 characters, and not start with a digit, using only
    // lower-case letters, digits and underscores. So mtrfee_t12_1_0a3f9c passes, while 1abc and
    // Test do not.
    bool ok = !name.isEmpty() && name.size() < 64 && !name.front().isDigit();
    for (const QChar c : name)
        ok = ok && allowed.contains(c);
    if (!ok)
        qFatal("not a test database name: %s", qPrintable(name));
}

void run(const QString &sql)
{
    QSqlQuery q(PgTestServer::admin());
    if (!q.exec(sql))
        qFatal("test server: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
}

QStringList &toDropAtExit()
{
    // A function-local static, so the list exists from the first call whenever that happens.
    static QStringList names;
    return names;
}

void closeAdmin()
{
    // Without an admin connection there is nothing to drop or close.
    if (!QSqlDatabase::contains(kAdminConnection))
        return;
    // dropDatabase reaches the server through admin(), which returns this still-registered
    // connection.
    for (const QString &name : std::as_const(toDropAtExit()))
        PgTestServer::dropDatabase(name);
    toDropAtExit().clear();
    // The handle from database() is a temporary, so no copy is alive when removeDatabase runs.
    QSqlDatabase::database(kAdminConnection, false).close();
    QSqlDatabase::removeDatabase(kAdminConnection);
}

} // namespace

namespace PgTestServer {

bool active()
{
    return qEnvironmentVariable("MTRFEE_TEST_ENGINE") == QLatin1String("postgresql");
}

QString adminUrl()
{
    return adminAddress().toString();
}

QString url(const QString &database)
{
    QUrl u = adminAddress();
    u.setPath(QLatin1Char('/') + database);
    return u.toString();
}

DbConnection connection(const QString &database)
{
    const QUrl a = adminAddress();
    // Host, port and user come from the admin address; the other members of DbConnection keep
    // their defaults.
    DbConnection c;
    c.engine = DbConnection::Engine::PostgreSQL;
    c.host = a.host();
    c.port = a.port();
    c.user = a.userName();
    c.database = database;
    return c;
}

QSqlDatabase admin()
{
    if (QSqlDatabase::contains(kAdminConnection))
        return QSqlDatabase::database(kAdminConnection);
    const QUrl a = adminAddress();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdminConnection);
    db.setHostName(a.host());
    db.setPort(a.port());
    db.setUserName(a.userName());
    // path() begins with '/', so mid(1) leaves the bare database name.
    db.setDatabaseName(a.path().mid(1));
    if (!db.open())
        qFatal("test server %s: %s", qPrintable(adminUrl()), qPrintable(db.lastError().text()));
    // Closed while the application still runs: a connection left for the
    // static destructors would outlive the driver's plugin.
    if (QCoreApplication::instance())
        qAddPostRoutine(closeAdmin);
    return db;
}

QString createDatabase(const QString &templateName)
{
    // The process id keeps parallel test programs apart, the random part a
    // database a crashed earlier program of the same id left behind.
    static int made = 0;
    // For example mtrfee_t4211_1_00a3f9: the process id, a per-process counter, and a 24-bit
    // random number as six zero-padded hex digits.
    const QString name = QStringLiteral("mtrfee_t%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++made)
                             .arg(QRandomGenerator::global()->bounded(1u << 24), 6, 16, QLatin1Char('0'));
    if (templateName.isEmpty()) {
        run(QStringLiteral("CREATE DATABASE %1").arg(name));
    } else {
        // Only the template is checked, since the generated name already fits checkName's rule.
        checkName(templateName);
        run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, templateName));
    }
    return name;
}

void dropDatabase(const QString &name)
{
    checkName(name);
    // IF EXISTS makes a repeated drop harmless, and WITH (FORCE) ends other sessions on the
    // database first.
    run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void dropAtExit(const QString &name)
{
    checkName(name);
    // Called so that closeAdmin is registered as a post routine before the name is queued.
    admin();
    toDropAtExit() << name;
}


QSqlDatabase openDesk(const DbConnection &c, const QString &name)
{
    // The connection is added under the caller's name and left for the caller to close and remove.
    // A failed open is not reported here.
    QSqlDatabase desk = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    desk.setHostName(c.host);
    desk.setPort(c.port);
    desk.setDatabaseName(c.database);
    desk.setUserName(c.user);
    desk.setConnectOptions(QStringLiteral("application_name=mtrfee"));
    desk.open();
    return desk;
}

} // namespace PgTestServer
