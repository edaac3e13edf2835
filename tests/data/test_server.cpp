// A desk on the server database: what it does when the connection breaks,
// when another desk holds the book too long, when an upgrade meets other
// desks, and the whole database moved up to the server and back.
#include "common/apperror.h"
#include "data/bookcheck.h"
#include "data/databasemove.h"
#include "data/dberror.h"
#include "data/paymentstore.h"
#include "data/receiptsave.h"
#include "data/sqlengine.h"
#include "pgtestserver.h"
#include "scratchdir.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

ShownReceipt receipt(int n)
{
    ShownReceipt r;
    for (const auto &[field, text] : std::initializer_list<std::pair<const char *, QString>>{
             {"edit41", QStringLiteral("住户%1").arg(n)}, {"Edit20", QStringLiteral("1-%1").arg(n)},
             {"Edit1", QStringLiteral("2024-03-05")},   {"Edit4", QStringLiteral("2024")},
             {"cbyf", QStringLiteral("03")},            {"Edit3", QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'))},
             {"edit2", QStringLiteral("温州")},          {"Edit21", QStringLiteral("150")},
             {"Edit22", QStringLiteral("100")},          {"Edit27", QStringLiteral("50")},
             {"Edit28", QStringLiteral("0.52")},         {"Edit29", QStringLiteral("26.00")},
             {"Edit30", QStringLiteral("35")},           {"Edit31", QStringLiteral("20")},
             {"Edit32", QStringLiteral("15")},           {"Edit33", QStringLiteral("3.2")},
             {"Edit34", QStringLiteral("48.00")},        {"Edit8", QStringLiteral("1.25")},
             {"Edit24", QStringLiteral("0")},            {"Edit36", QStringLiteral("0")},
             {"Edit37", QStringLiteral("0")},            {"Edit35", QStringLiteral("75.25")},
             {"cblb", QStringLiteral("销售单")},         {"cbfk", QStringLiteral("未付款")}})
        r.setText(QLatin1String(field), text);
    return r;
}

qint64 scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

QSqlDatabase dataModule()
{
    return QSqlDatabase::database(TDemoDM::kConnectionName, false);
}

} // namespace

class ServerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!PgTestServer::active())
            QSKIP("the server's own behaviour: the PostgreSQL run only");
    }

    // The server ends the desk's connection: the operation in progress is
    // told so and stores nothing; the next one connects again and works.
    void brokenConnectionIsMendedBeforeTheNextOperation()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("甲"));
        const qint64 pid = scalar(dataModule(), QStringLiteral("select pg_backend_pid()"));
        QSqlQuery kill(PgTestServer::admin());
        QVERIFY(kill.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)));
        QTRY_VERIFY(scalar(PgTestServer::admin(), QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)) == 0);
        try {
            ReceiptSave::saveNew(*db.dm, receipt(1), {});
            QFAIL("a save on a broken connection went through");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), DbError::kConnectionLost);
        }
        const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, receipt(1), {});
        QCOMPARE(int(out.result), int(ReceiptSave::Outcome::Result::Stored));
        QCOMPARE(out.serial, QStringLiteral("00000001"));
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from p_orderd")), 1);
        QVERIFY(!DbError::connectionLost());
    }

    // Another desk holds the book (its save has not ended): this desk
    // waits no longer than its lock wait, is told so and stores nothing.
    void anotherDeskHoldingTheBookMakesTheSaveWaitThenRefuse()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("甲"));
        db.dm->setBusyTimeout(300);
        const QString other = QStringLiteral("otherdesk");
        {
            QSqlDatabase desk = QSqlDatabase::cloneDatabase(TDemoDM::kConnectionName, other);
            QVERIFY(desk.open());
            QSqlQuery q(desk);
            for (const QString &sql : SqlEngine::beginWriteStatements(SqlEngine::Kind::PostgreSQL))
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            try {
                ReceiptSave::saveNew(*db.dm, receipt(1), {});
                QFAIL("the save went through while another desk held the book");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), DbError::kServerBusy);
            }
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            desk.close();
        }
        QSqlDatabase::removeDatabase(other);
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from p_orderd")), 0);
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from bciidb")), 0);
        // Once the other desk is done, the same save goes through.
        QCOMPARE(int(ReceiptSave::saveNew(*db.dm, receipt(1), {}).result), int(ReceiptSave::Outcome::Result::Stored));
    }

    // An older database is upgraded only with no other desk connected; the
    // refusal names the desks.
    void upgradeWaitsForTheOtherDesksToLeave()
    {
        ServerDatabase server;
        ScratchDir dir;
        {
            TDemoDM first;
            QVERIFY2(first.open(), qPrintable(first.lastOpenError()));
            QSqlQuery q(dataModule());
            QVERIFY(q.exec(QStringLiteral("update mtrfee_schema set version = version - 1")));
        }
        // Another desk (any connection of the program) is still there.
        const QString other = QStringLiteral("otherdesk");
        {
            QSqlDatabase desk = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), other);
            const DbConnection c = TDemoDM::connection();
            desk.setHostName(c.host);
            desk.setPort(c.port);
            desk.setDatabaseName(c.database);
            desk.setUserName(c.user);
            desk.setConnectOptions(QStringLiteral("application_name=mtrfee"));
            QVERIFY(desk.open());
            TDemoDM dm;
            QVERIFY(!dm.open());
            QVERIFY2(dm.lastOpenError().contains(QStringLiteral("其他电脑")), qPrintable(dm.lastOpenError()));
            desk.close();
        }
        QSqlDatabase::removeDatabase(other);
    }

    // A receipt moved with its key (archive, void, restore) leaves the next
    // key of the table it went to after it, as the file does.
    void keysFollowRowsWrittenWithTheirKey()
    {
        TestDatabase db;
        for (const char *table : {"P_ORDERDBAK", "p_orderd_del", "skjlb"}) {
            const QString t = QLatin1String(table);
            const QString key = t == QLatin1String("skjlb")
                                    ? QStringLiteral("insert into skjlb(iid, sksj, skfs, je, sjxh, lbmc) values(%1, 'x', '现金', 1, '%2', '销售单')")
                                    : QStringLiteral("insert into %3(iid, sjxh, lbmc) values(%1, '%2', '销售单')");
            QSqlQuery q(dataModule());
            QVERIFY2(q.exec(key.arg(7).arg(QStringLiteral("00000007"), t)), qPrintable(q.lastError().text()));
            const QString next = t == QLatin1String("skjlb")
                                     ? QStringLiteral("insert into skjlb(sksj, skfs, je, sjxh, lbmc) values('x', '现金', 1, '00000008', '销售单')")
                                     : QStringLiteral("insert into %1(sjxh, lbmc) values('00000008', '销售单')").arg(t);
            QVERIFY2(q.exec(next), qPrintable(t + QLatin1Char(' ') + q.lastError().text()));
            QCOMPARE(scalar(dataModule(), QStringLiteral("select max(iid) from %1").arg(t)), 8);
        }
    }

    // The whole database up to the server and back: every row and value,
    // the log's chain and the register still whole; a target that already
    // holds data is refused and left as it was.
    void wholeDatabaseMovesUpAndBack()
    {
        ScratchDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("desk.db"));
        const QString back = QDir(dir.path()).filePath(QStringLiteral("home.db"));
        // A desk's own file with receipts, payments and the log.
        {
            DbConnection local;
            local.file = file;
            TDemoDM::setConnection(local);
            TDemoDM dm;
            QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
            AsOperator clerk(QStringLiteral("甲"));
            for (int n = 1; n <= 12; ++n)
                QCOMPARE(int(ReceiptSave::saveNew(dm, receipt(n), {}).result), int(ReceiptSave::Outcome::Result::Stored));
            for (int n = 1; n <= 12; n += 3)
                Payments::pay(dm, QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')), QStringLiteral("销售单"),
                              Payments::methods().first(), QDateTime(QDate(2024, 3, 6), QTime(9, n)));
        }
        TDemoDM::setConnection({});
        const QString up = PgTestServer::createDatabase();
        const auto open = [](const QString &name, const DbConnection &c) {
            QSqlDatabase db = QSqlDatabase::addDatabase(SqlEngine::driverName(c.isServer() ? SqlEngine::Kind::PostgreSQL : SqlEngine::Kind::SQLite), name);
            if (c.isServer()) {
                db.setHostName(c.host);
                db.setPort(c.port);
                db.setDatabaseName(c.database);
                db.setUserName(c.user);
                db.setNumericalPrecisionPolicy(QSql::HighPrecision);
            } else {
                db.setDatabaseName(c.file);
            }
            if (!db.open())
                qFatal("%s", qPrintable(db.lastError().text()));
            return db;
        };
        DbConnection fileConnection, backConnection;
        fileConnection.file = file;
        backConnection.file = back;
        {
            QSqlDatabase from = open(QStringLiteral("from"), fileConnection);
            QSqlDatabase to = open(QStringLiteral("to"), PgTestServer::connection(up));
            QSqlDatabase home = open(QStringLiteral("home"), backConnection);
            DatabaseMove::copy(from, to);
            DatabaseMove::copy(to, home);
            const QList<DatabaseMove::TableSum> a = DatabaseMove::sums(from);
            QCOMPARE(DatabaseMove::sums(to), a);
            QCOMPARE(DatabaseMove::sums(home), a);
            QCOMPARE(a[DatabaseMove::tables().indexOf(QStringLiteral("P_ORDERD"))].rows, 12);
            for (QSqlDatabase *db : {&to, &home}) {
                const BookCheck::Result check = BookCheck::run(*db);
                QVERIFY2(check.ok(), qPrintable(check.findings.join(QLatin1Char('\n'))));
                QCOMPARE(check.receipts, 12);
            }
            // Money read back from the server is the exact decimal.
            QCOMPARE(scalar(to, QStringLiteral("select count(*) from p_orderd where cost = 75.25")), 12);
            // A second move into the same database is refused; nothing changes.
            try {
                DatabaseMove::copy(from, to);
                QFAIL("a move into a database with data went through");
            } catch (const AppError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("已经有数据")), qPrintable(e.message()));
            }
            QCOMPARE(DatabaseMove::sums(to), a);
            from.close();
            to.close();
            home.close();
        }
        for (const char *name : {"from", "to", "home"})
            QSqlDatabase::removeDatabase(QLatin1String(name));
        PgTestServer::dropDatabase(up);
    }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "test_server.moc"
