// A desk on the server database: what it does when the connection breaks,
// when another desk holds the book too long, when an upgrade meets other
// desks, and the whole database moved up to the server and back.
#include "common/apperror.h"
#include "data/bookcheck.h"
#include "data/databasemove.h"
#include "data/demodm.h"
#include "data/dataevents.h"
#include "data/dberror.h"
#include "data/eventlog.h"
#include "data/paymentstore.h"
#include "data/receiptsave.h"
#include "data/sqlengine.h"
#include "pgtestserver.h"
#include "scratchdir.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "typedreceipt.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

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
            ReceiptSave::saveNew(*db.dm, typedReceipt(1), {});
            QFAIL("a save on a broken connection went through");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), DbError::kConnectionLost);
        }
        const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, typedReceipt(1), {});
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
                ReceiptSave::saveNew(*db.dm, typedReceipt(1), {});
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
        QCOMPARE(int(ReceiptSave::saveNew(*db.dm, typedReceipt(1), {}).result), int(ReceiptSave::Outcome::Result::Stored));
    }

    // The connection breaks with a save's commit on its way. The desk asks
    // the server for the save's key once it answers again and tells the
    // clerk which it was: before the commit reached the server, or the
    // server ending the transaction during its commit: not saved, nothing
    // kept, and the next save takes the same number; the answer lost after
    // the server committed: saved, once.
    void saveWhoseCommitAnswerIsLostIsLookedUp_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("stored");
        QTest::newRow("ended before the commit") << QStringLiteral("before") << false;
        QTest::newRow("ended by the server during the commit") << QStringLiteral("during") << false;
        QTest::newRow("answer lost after the commit") << QStringLiteral("after") << true;
    }

    void saveWhoseCommitAnswerIsLostIsLookedUp()
    {
        QFETCH(QString, where);
        QFETCH(bool, stored);
        TestDatabase db;
        AsOperator clerk(QStringLiteral("甲"));
        QCOMPARE(ReceiptSave::saveNew(*db.dm, typedReceipt(1), {}).serial, QStringLiteral("00000001"));
        const qint64 pid = scalar(dataModule(), QStringLiteral("select pg_backend_pid()"));
        const auto endDesk = [pid] {
            QSqlQuery kill(PgTestServer::admin());
            if (!kill.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)))
                qFatal("%s", qPrintable(kill.lastError().text()));
            QTRY_VERIFY(scalar(PgTestServer::admin(),
                               QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)) == 0);
        };

        // The server itself ends the desk's session while it commits: a
        // deferred trigger that runs in the commit ends its own backend.
        const QString other = QStringLiteral("otherdesk");
        const auto dropOther = qScopeGuard([&] { QSqlDatabase::removeDatabase(other); });
        QSqlDatabase desk = QSqlDatabase::cloneDatabase(TDemoDM::kConnectionName, other);
        QVERIFY(desk.open());
        const auto runOther = [&](const QString &sql) {
            QSqlQuery q(desk);
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        };
        if (where == QLatin1String("during")) {
            runOther(QStringLiteral("create function end_at_commit() returns trigger language plpgsql as $$"
                                    " begin perform pg_terminate_backend(pg_backend_pid()); return null; end $$"));
            runOther(QStringLiteral("create constraint trigger end_at_commit after insert on bciidb"
                                    " deferrable initially deferred for each row execute function end_at_commit()"));
        }
        TDemoDM::setCommitProbe([&](bool committed) {
            if (where == QLatin1String("before") && !committed)
                endDesk();
            if (where == QLatin1String("after") && committed) {
                endDesk();
                DbError::setConnectionLost(true);
                throw AppError(DbError::kConnectionLost, QStringLiteral("the answer to COMMIT did not come"));
            }
        });
        const auto noProbe = qScopeGuard([] { TDemoDM::setCommitProbe({}); });

        int announced = 0;
        const QMetaObject::Connection c =
            QObject::connect(&DataEvents(), &TDataEvents::receiptsChanged, [&] { ++announced; });
        try {
            const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, typedReceipt(2), {});
            QVERIFY2(stored, "a save that never reached the database was reported stored");
            QCOMPARE(int(out.result), int(ReceiptSave::Outcome::Result::Stored));
            QCOMPARE(out.serial, QStringLiteral("00000002"));
            QVERIFY2(out.message.contains(QStringLiteral("重新连接后查明：收据已保存，单据号为 00000002")), qPrintable(out.message));
        } catch (const AppError &e) {
            QVERIFY2(!stored, qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("重新连接后查明：收据未保存")), qPrintable(e.message()));
        }
        QObject::disconnect(c);
        TDemoDM::setCommitProbe({});
        QCOMPARE(announced, stored ? 1 : 0);
        if (where == QLatin1String("during"))
            runOther(QStringLiteral("drop trigger end_at_commit on bciidb"));

        // What the server holds, seen by another connection.
        QCOMPARE(scalar(desk, QStringLiteral("select count(*) from p_orderd")), stored ? 2 : 1);
        QCOMPARE(scalar(desk, QStringLiteral("select count(*) from bciidb")), stored ? 2 : 1);
        QCOMPARE(scalar(desk, QStringLiteral("select count(*) from bciidb where bcj is not null")), stored ? 2 : 1);
        desk.close();
        // The clerk saves it again when told it was not saved: it takes its
        // number, no gap. Saved, the same household and month is refused.
        const ReceiptSave::Outcome again = ReceiptSave::saveNew(*db.dm, typedReceipt(2), {});
        QCOMPARE(int(again.result), int(stored ? ReceiptSave::Outcome::Result::Refused : ReceiptSave::Outcome::Result::Stored));
        if (!stored)
            QCOMPARE(again.serial, QStringLiteral("00000002"));
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from p_orderd")), 2);
    }

    // A desk killed (SIGKILL) in the middle of its save, holding the book:
    // the server ends its transaction, nobody waits for it, and the next
    // desk's save takes the number the killed one had, leaving no gap.
    void deskKilledInTheMiddleOfASaveHoldsNothing()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("甲"));
        QCOMPARE(ReceiptSave::saveNew(*db.dm, typedReceipt(1), {}).serial, QStringLiteral("00000001"));
        const auto advisoryLocks = [] {
            // Only this test's database: other tests may run beside it.
            return scalar(dataModule(), QStringLiteral("select count(*) from pg_locks where locktype = 'advisory'"
                                                       " and database = (select oid from pg_database where datname = current_database())"));
        };
        QCOMPARE(advisoryLocks(), 0);

        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QStringLiteral(MTRFEE_HOLDING_DESK), {TDemoDM::connection().toUrl()});
        QVERIFY(holder.waitForStarted(10000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains('\n') || holder.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(QString::fromUtf8(said).trimmed(), QStringLiteral("holding 00000002"));
        QVERIFY(advisoryLocks() > 0);
        // While it holds the book, this desk is told so after its wait.
        db.dm->setBusyTimeout(300);
        try {
            ReceiptSave::saveNew(*db.dm, typedReceipt(2), {});
            QFAIL("a save went through while another desk held the book");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), DbError::kServerBusy);
        }

        holder.kill();   // SIGKILL: no chance to roll back on its own
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
        QTRY_COMPARE_WITH_TIMEOUT(advisoryLocks(), 0, 10000);
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from p_orderd")), 1);
        QCOMPARE(ReceiptSave::saveNew(*db.dm, typedReceipt(2), {}).serial, QStringLiteral("00000002"));
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from bciidb")), 2);
    }

    // Receipts from before the register (a file's, taken in) get their
    // opening row in the log each, on the server too: its driver drops a
    // result read row by row when the log is written meanwhile.
    void receiptsTakenInGetTheirOpeningRowEach()
    {
        TestDatabase db;
        for (int n = 1; n <= 5; ++n)
            TestSql::exec(QStringLiteral("insert into P_ORDERD (sjxh, lbmc, bhmc, nf, yf, rq, cost) values"
                                         " (:sjxh, '销售单', :bhmc, '2024', '03', '2024-03-05', 10.5)"),
                          {{"sjxh", QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'))}, {"bhmc", QStringLiteral("住户%1").arg(n)}});
        TestSql::adoptReceipts();
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from czrzb where lx = '%1'").arg(EventLog::Kind::kOpening)), 5);
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from bciidb")), 5);
    }

    // A grid shows the server's amounts as numbers, as it shows the file's
    // (formatted and aligned alike); the stores still read the exact text.
    void gridsGetAmountsAsNumbers()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("甲"));
        QCOMPARE(int(ReceiptSave::saveNew(*db.dm, typedReceipt(1), {}).result), int(ReceiptSave::Outcome::Result::Stored));
        db.dm->qt.openWith(QStringLiteral("select cost, bhmc from P_ORDERD"));
        const QAbstractItemModel *m = db.dm->qt.model();
        QCOMPARE(m->data(m->index(0, 0)).typeId(), int(QMetaType::Double));
        QCOMPARE(m->data(m->index(0, 0)).toDouble(), 75.25);
        QCOMPARE(m->data(m->index(0, 1)).typeId(), int(QMetaType::QString));
        QVERIFY(db.dm->qt.first());
        QCOMPARE(db.dm->qt.value(QStringLiteral("cost")).typeId(), int(QMetaType::QString));
        db.dm->qt.close();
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
            QSqlDatabase desk = PgTestServer::openDesk(TDemoDM::connection(), other);
            QVERIFY(desk.isOpen());
            TDemoDM dm;
            QVERIFY(!dm.open());
            QVERIFY2(dm.lastOpenError().contains(QStringLiteral("其他电脑")), qPrintable(dm.lastOpenError()));
            desk.close();
        }
        QSqlDatabase::removeDatabase(other);
    }

    // A server database of the version before: its case-blind text ordered
    // by the server's language, year, month and number case-blind too, the
    // list's index without the name and total. Opened, it gets the present
    // types and index, with every row as it was.
    void olderServerDatabaseGetsThePresentTextTypes()
    {
        ServerDatabase server;
        ScratchDir dir;
        const QStringList tables{QStringLiteral("p_orderd"), QStringLiteral("bciidb"), QStringLiteral("hhb"),
                                 QStringLiteral("czrzb")};
        QStringList before;
        {
            TDemoDM first;
            QVERIFY2(first.open(), qPrintable(first.lastOpenError()));
            AsOperator clerk(QStringLiteral("甲"));
            for (int i = 1; i <= 3; ++i)
                ReceiptSave::saveNew(first, typedReceipt(i), {});
            QSqlQuery q(dataModule());
            QVERIFY(q.exec(QStringLiteral("insert into hhb(hh, hm, hmpy) values('A-1', 'Abc 小区', 'ABCXQ')")));
            QVERIFY(q.exec(QStringLiteral(
                "select c.table_name, c.column_name from information_schema.columns c join information_schema.tables t"
                " on t.table_schema = c.table_schema and t.table_name = c.table_name and t.table_type = 'BASE TABLE'"
                " where c.table_schema = current_schema() and (c.udt_name = 'citext'"
                " or (c.udt_name = 'text' and c.column_name in ('nf', 'yf', 'sjxh')))")));
            QStringList back;
            while (q.next())
                back << QStringLiteral("alter table %1 alter column %2 type citext collate \"default\"")
                            .arg(q.value(0).toString(), q.value(1).toString());
            QVERIFY(back.size() > 20);
            back << QStringLiteral("drop index p_orderdbak_list")
                 << QStringLiteral("create index p_orderdbak_list on p_orderdbak(nf, yf, sjxh, iid)")
                 // and without the households' accounts of the versions after it
                 << QStringLiteral("drop table zhmx") << QStringLiteral("drop table skjyb")
                 << QStringLiteral("drop table rjb") << QStringLiteral("drop table rjmx") << QStringLiteral("drop table drjl")
                 << QStringLiteral("alter table skjlb drop column jyh")
                 << QStringLiteral("drop index p_orderd_partly") << QStringLiteral("drop index p_orderdbak_partly")
                 << QStringLiteral("update mtrfee_schema set version = 9");
            for (const QString &sql : std::as_const(back))
                QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
            for (const QString &t : tables) {
                QVERIFY(q.exec(QStringLiteral("select string_agg(r::text, '|' order by r::text) from %1 r").arg(t)) && q.next());
                before << q.value(0).toString();
            }
        }
        TDemoDM dm;
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        QSqlQuery q(dataModule());
        QVERIFY(q.exec(QStringLiteral(
            "select count(*) from information_schema.columns where table_schema = current_schema()"
            " and ((udt_name = 'citext' and collation_name is distinct from 'C')"
            " or (column_name in ('nf', 'yf', 'sjxh') and udt_name in ('citext', 'text')"
            " and (udt_name <> 'text' or collation_name is distinct from 'C')))")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), 0);
        QVERIFY(q.exec(QStringLiteral("select pg_get_indexdef('p_orderdbak_list'::regclass)")) && q.next());
        QVERIFY2(q.value(0).toString().contains(QStringLiteral("INCLUDE (bhmc, cost)")), qPrintable(q.value(0).toString()));
        QStringList after;
        for (const QString &t : tables) {
            QVERIFY(q.exec(QStringLiteral("select string_agg(r::text, '|' order by r::text) from %1 r").arg(t)) && q.next());
            after << q.value(0).toString();
        }
        QCOMPARE(after, before);
        QCOMPARE(scalar(dataModule(), QStringLiteral("select count(*) from hhb where hmpy like 'abc%' and hh = 'a-1'")), 1);
        AsOperator clerk(QStringLiteral("甲"));
        QCOMPARE(ReceiptSave::saveNew(dm, typedReceipt(4), {}).serial, QStringLiteral("00000004"));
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
                QCOMPARE(int(ReceiptSave::saveNew(dm, typedReceipt(n), {}).result), int(ReceiptSave::Outcome::Result::Stored));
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
            {
                QSqlQuery office(from);
                QVERIFY(office.exec(QStringLiteral("insert into dwszb(mc, z) values('电价', '0.52')")));
            }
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
            // Every table of the program goes along: one added to the schema
            // and not to the move would be left behind.
            QStringList moved;
            for (const QString &t : DatabaseMove::tables())
                moved << t.toLower();
            moved.sort();
            for (QSqlDatabase *db : {&from, &to}) {
                QStringList present = SqlEngine::tableNames(*db);
                present.removeAll(QStringLiteral("mtrfee_schema"));
                present.removeAll(QStringLiteral("sqlite_sequence"));
                present.sort();
                QCOMPARE(present, moved);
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
            // An empty database another desk is connected to is not filled
            // under its feet.
            const QString busy = PgTestServer::createDatabase();
            {
                DbConnection c = PgTestServer::connection(busy);
                QSqlDatabase target = open(QStringLiteral("busy"), c);
                QSqlDatabase desk = PgTestServer::openDesk(c, QStringLiteral("busydesk"));
                QVERIFY(desk.isOpen());
                try {
                    DatabaseMove::copy(from, target);
                    QFAIL("a move into a database another desk is connected to went through");
                } catch (const AppError &e) {
                    QVERIFY2(e.message().contains(QStringLiteral("其他电脑连接着")), qPrintable(e.message()));
                }
                QCOMPARE(scalar(target, QStringLiteral("select count(*) from information_schema.tables where table_name = 'p_orderd'")), 0);
                desk.close();
                target.close();
            }
            for (const char *name : {"busy", "busydesk"})
                QSqlDatabase::removeDatabase(QLatin1String(name));
            PgTestServer::dropDatabase(busy);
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
