// The test database on either engine: each fixture has a database of its
// own that ends with it, and row listings come in the same order on both,
// so that one expectation holds for both runs of a test.
#include "pgtestserver.h"
#include "testdatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

namespace {

// True only when the admin connection's query runs and exactly one database of that name exists. A
// query that fails reads as absent.
bool serverHas(const QString &database)
{
    QSqlQuery q(PgTestServer::admin());
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
    q.addBindValue(database);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

// Reads through the data module's connection, so it counts lbb rows in whichever fixture database
// is open at that moment.
int kinds(const QString &name)
{
    return TestSql::value(QStringLiteral("select count(*) as n from lbb where lbmc = :n"), {{QStringLiteral(":n"), name}})
        .toInt();
}

} // namespace

class TestDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void fixturesHaveDatabasesOfTheirOwn();
    void aDataModuleOfTheTestsOwnOpensTheRunsEngine();
    void rowsListInOneOrder();
};

void TestDatabaseTest::fixturesHaveDatabasesOfTheirOwn()
{
    const QString kind = QStringLiteral("测试类别");
    QString first;
    {
        TestDatabase fx;
        const QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
        QCOMPARE(db.driverName(), PgTestServer::active() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"));
        if (PgTestServer::active()) {
            first = fx.server.name();
            QCOMPARE(db.databaseName(), first);
            QVERIFY(serverHas(first));
        }
        TestSql::exec(QStringLiteral("insert into lbb (lbmc) values (:n)"), {{QStringLiteral(":n"), kind}});
        QCOMPARE(kinds(kind), 1);
    }
    // On SQLite first stays empty, so only the server run checks that the database was dropped.
    if (PgTestServer::active())
        QVERIFY(!serverHas(first));
    TestDatabase fx;
    QCOMPARE(kinds(kind), 0);
    // On SQLite both names are empty, so the second operand keeps the check from failing there.
    QVERIFY(fx.server.name() != first || !PgTestServer::active());
}

void TestDatabaseTest::aDataModuleOfTheTestsOwnOpensTheRunsEngine()
{
    // Without TestDatabase the order matters: the scratch folder and ServerDatabase must exist
    // before the module opens. The database file then appears in the folder only on SQLite.
    ScratchDir dir;
    const ServerDatabase server;
    TDemoDM dm;
    QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
    const QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    QCOMPARE(db.driverName(), PgTestServer::active() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"));
    QCOMPARE(QFile::exists(dir.file(TDemoDM::kDatabaseFileName)), !PgTestServer::active());
    // The empty database was set up: the first employee is there.
    QCOMPARE(TestSql::value(QStringLiteral("select count(*) as n from zgxxb")).toInt(), 1);
}

void TestDatabaseTest::rowsListInOneOrder()
{
    TestDatabase fx;
    const QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    // A table with a key lists in the order its rows were written, whatever
    // they hold; one without lists by content, empty values first.
    TestSql::exec(QStringLiteral("delete from spdwb"));
    // spdwb has a key, so listing follows the order rows were written: 乙 is renamed to 丁 in place,
    // and the expected list is 丁, 甲, 丙, not sorted by name.
    for (const char *name : {"乙类", "甲类", "丙类"})
        TestSql::exec(QStringLiteral("insert into spdwb (spdwmc) values (:n)"), {{QStringLiteral(":n"), QString::fromUtf8(name)}});
    TestSql::exec(QStringLiteral("update spdwb set spdwmc = :n where spdwmc = :o"),
                  {{QStringLiteral(":n"), QStringLiteral("丁类")}, {QStringLiteral(":o"), QStringLiteral("乙类")}});
    QCOMPARE(TestSql::rows(db, QStringLiteral("spdwb"), QStringLiteral("spdwmc")),
             QStringList({QStringLiteral("spdwb|QString:丁类"), QStringLiteral("spdwb|QString:甲类"),
                          QStringLiteral("spdwb|QString:丙类")}));
    TestSql::exec(QStringLiteral("delete from kdfb"));
    // kdfb has neither iid nor xh, so rows come ordered by hm with NULL first. The two 乙 rows give
    // identical lines, because only hm is selected.
    TestSql::exec(QStringLiteral("insert into kdfb (hm, kdf, hzf) values ('乙', 1, 0), (NULL, 2, 0), ('甲', 3, 0), ('乙', 0, 0)"));
    QCOMPARE(TestSql::rows(db, QStringLiteral("kdfb"), QStringLiteral("hm")),
             QStringList({QStringLiteral("kdfb|NULL"), QStringLiteral("kdfb|QString:乙"), QStringLiteral("kdfb|QString:乙"),
                          QStringLiteral("kdfb|QString:甲")}));
    // snapshot() uses the same row order, so 丁类 must come before 甲类 and 甲类 before 丙类. A failure
    // prints the whole snapshot.
    const QString snapshot = TestSql::snapshot({QStringLiteral("spdwb")});
    QVERIFY2(snapshot.indexOf(QStringLiteral("丁类")) < snapshot.indexOf(QStringLiteral("甲类"))
                 && snapshot.indexOf(QStringLiteral("甲类")) < snapshot.indexOf(QStringLiteral("丙类")),
             qPrintable(snapshot));
}

QTEST_GUILESS_MAIN(TestDatabaseTest)
#include "test_testdatabase.moc"
