// The test run's PostgreSQL server as tests reach it: it is the run's own
// (never one of the machine's clusters), and every database a test makes on
// it is apart from the others and gone once dropped.
#include "pgtestserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

QVariant valueOn(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("failed: ") + q.lastError().text();
    return q.value(0);
}

QVariant value(const QString &sql)
{
    return valueOn(PgTestServer::admin(), sql);
}

bool databaseExists(const QString &name)
{
    QSqlQuery q(PgTestServer::admin());
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
    q.addBindValue(name);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

// A connection of its own to a database on the server.
class Connection
{
public:
    Connection(const QString &name, const QString &database) : m_name(name)
    {
        const DbConnection c = PgTestServer::connection(database);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(c.host);
        db.setPort(c.port);
        db.setUserName(c.user);
        db.setDatabaseName(c.database);
        if (!db.open())
            qWarning("%s: %s", qPrintable(database), qPrintable(db.lastError().text()));
    }
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.isActive();
    }

private:
    QString m_name;
};

} // namespace

class PgServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serverIsTheRunsOwn();
    void databasesAreApartAndDropped();
    void addressesNameTheDatabase();
};

void PgServerTest::initTestCase()
{
    QVERIFY2(PgTestServer::active(), "runs as the PostgreSQL variant only (MTRFEE_TEST_ENGINE=postgresql)");
}

void PgServerTest::serverIsTheRunsOwn()
{
    // Its data lie in the folder the fixture gave, or in the one that folder
    // names (a folder the server's user could not enter).
    const QString dir = QDir(qEnvironmentVariable("MTRFEE_TEST_PG")).canonicalPath();
    QFile named(dir + QStringLiteral("/cluster"));
    const QString cluster = named.open(QIODevice::ReadOnly) ? QString::fromUtf8(named.readAll()).trimmed()
                                                            : dir + QStringLiteral("/pg");
    QCOMPARE(QFileInfo(value(QStringLiteral("SHOW data_directory")).toString()).canonicalFilePath(),
             QFileInfo(cluster + QStringLiteral("/data")).canonicalFilePath());
    QVERIFY(value(QStringLiteral("SHOW port")).toInt() != 5432);
    QCOMPARE(value(QStringLiteral("SHOW listen_addresses")).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(value(QStringLiteral("SHOW server_version_num")).toInt() >= 150000);
    // Room for two test programs with four desk processes each.
    QVERIFY(value(QStringLiteral("SHOW max_connections")).toInt() >= 40);
    QCOMPARE(value(QStringLiteral("SHOW server_encoding")).toString(), QStringLiteral("UTF8"));
}

void PgServerTest::databasesAreApartAndDropped()
{
    const QString a = PgTestServer::createDatabase();
    const QString b = PgTestServer::createDatabase();
    QVERIFY(a != b);
    QVERIFY(databaseExists(a));
    QVERIFY(databaseExists(b));
    {
        Connection ca(QStringLiteral("a"), a);
        QVERIFY(ca.exec(QStringLiteral("CREATE TABLE hhb (hm TEXT)")));
        QVERIFY(ca.exec(QStringLiteral("INSERT INTO hhb VALUES ('张三')")));
        Connection cb(QStringLiteral("b"), b);
        QCOMPARE(valueOn(cb.db(), QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'hhb'")).toInt(), 0);
        ca.db().close();
        // A copy holds what the original held, Chinese text included.
        const QString copy = PgTestServer::createDatabase(a);
        {
            Connection cc(QStringLiteral("c"), copy);
            QCOMPARE(valueOn(cc.db(), QStringLiteral("SELECT hm FROM hhb")).toString(), QStringLiteral("张三"));
        }
        PgTestServer::dropDatabase(copy);
        QVERIFY(!databaseExists(copy));
        // Dropping ends a connection still open on it (a desk a test left).
        QVERIFY(cb.db().isOpen());
        PgTestServer::dropDatabase(b);
        QVERIFY(!databaseExists(b));
    }
    PgTestServer::dropDatabase(a);
    QVERIFY(!databaseExists(a));
}

void PgServerTest::addressesNameTheDatabase()
{
    const QString admin = PgTestServer::adminUrl();
    QVERIFY2(admin.startsWith(QStringLiteral("postgresql://")) && admin.endsWith(QStringLiteral("/postgres")),
             qPrintable(admin));
    QString error;
    DbConnection parsed;
    QVERIFY2(DbConnection::fromUrl(PgTestServer::url(QStringLiteral("mtrfee_x")), &parsed, &error), qPrintable(error));
    QCOMPARE(parsed, PgTestServer::connection(QStringLiteral("mtrfee_x")));
}

QTEST_GUILESS_MAIN(PgServerTest)
#include "test_pgserver.moc"
