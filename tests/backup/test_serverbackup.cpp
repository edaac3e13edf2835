// The backup tab on a server database: the dump program's file, a restore
// that is all or nothing and refused while other desks are connected, the
// "当前连接" window, and a desk's file moved up to an empty server database.
#include "backup/formdqlj.h"
#include "backup/formsjklj.h"
#include "backup/formxtbf.h"
#include "backup/serverbackup.h"
#include "common/apperror.h"
#include "data/databasemove.h"
#include "data/dataevents.h"
#include "data/dberror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/receiptsave.h"
#include "data/serversessions.h"
#include "data/sqlengine.h"
#include "controls.h"
#include "pgtestserver.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "typedreceipt.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

namespace {

QString save(TDemoDM &dm, int n)
{
    const ReceiptSave::Outcome out = ReceiptSave::saveNew(dm, typedReceipt(n), {});
    if (out.result != ReceiptSave::Outcome::Result::Stored)
        qFatal("receipt %d not stored", n);
    return out.serial;
}

// A program standing in for the dump program: a shell script.
QString script(const ScratchDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.file(name);
    writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// What a restore must not change: every table of the program, row for row.
QList<DatabaseMove::TableSum> everything()
{
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName, false);
    return DatabaseMove::sums(db);
}

qint64 receiptsNow()
{
    return TestSql::value(QStringLiteral("select count(*) from p_orderd")).toLongLong();
}

// Backs the server database up through a new dialog (备份); the file it wrote.
QString backUp(const TestDatabase &db)
{
    TFormxtbf dlg;
    control<QPushButton>(&dlg, "BitBtn1")->click();
    return db.dir.file(QStringLiteral("backup/") + db.server.name() + ServerBackup::kSuffix);
}

void restoreThrough(TFormxtbf &dlg, const QString &file)
{
    control<QRadioButton>(&dlg, "rb3")->click();
    control<QLineEdit>(&dlg, "Edit2")->setText(file);
    control<QPushButton>(&dlg, "BitBtn2")->click();
}

// The test needs the run's PostgreSQL server (QSKIP leaves the test function).
#define SERVER_ONLY()                                                                                                  \
    do {                                                                                                               \
        if (!PgTestServer::active())                                                                                   \
            QSKIP("needs the test run's PostgreSQL server");                                                           \
    } while (false)

// A dialog's screenshot at its own size (ShotIfAsked takes a main
// window's size).
void shotOfDialog(QWidget *dialog, const QString &name)
{
    const QString dir = qEnvironmentVariable("MTRFEE_SHOT_DIR");
    if (dir.isEmpty())
        return;
    dialog->adjustSize();
    dialog->resize(dialog->sizeHint().expandedTo(dialog->minimumSize()));
    dialog->show();
    QTest::qWait(400);
    dialog->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

const QString kOthers = QStringLiteral("还有其他电脑连接着服务器上的数据库，不能恢复");

} // namespace

class ServerBackupTest : public QObject
{
    Q_OBJECT

private slots:
    // The dump program of the server's own version when it is installed,
    // else whichever the path has.
    void programOfTheServersVersion_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("own");
        QTest::newRow("installed") << 15 << QStringList{"/usr/lib/postgresql/15/bin/pg_dump"} << true;
        QTest::newRow("other version installed") << 16 << QStringList{"/usr/lib/postgresql/15/bin/pg_dump"} << false;
        QTest::newRow("version unknown") << 0 << QStringList{"/usr/lib/postgresql/0/bin/pg_dump"} << false;
    }
    void programOfTheServersVersion()
    {
        QFETCH(int, major);
        QFETCH(QStringList, installed);
        QFETCH(bool, own);
        const QString chosen = ServerBackup::program(QStringLiteral("pg_dump"), major,
                                                     [&](const QString &p) { return installed.contains(p); });
        if (own)
            QCOMPARE(chosen, QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(major));
        else
            QVERIFY2(!chosen.startsWith(QStringLiteral("/usr/lib/postgresql/")), qPrintable(chosen));
    }

    // The password reaches the child through its environment only: never
    // on its command line, where every user of the machine can read it.
    void passwordOnlyInTheChildsEnvironment_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("given") << QStringLiteral("s3cr'et pw");
        QTest::newRow("none") << QString();
    }
    void passwordOnlyInTheChildsEnvironment()
    {
        QFETCH(QString, password);
        ScratchDir dir;
        const QString seen = dir.file(QStringLiteral("seen.txt"));
        const QString fake = script(dir, QStringLiteral("fake_dump"),
                                    "printf '%s\\n' \"pw=${PGPASSWORD-unset}\" \"$@\" > '" + seen.toUtf8()
                                        + "'\nfor a; do case \"$a\" in --file=*) printf PGDMP > \"${a#--file=}\";; esac; done\n");
        DbConnection c;
        c.engine = DbConnection::Engine::PostgreSQL;
        c.host = QStringLiteral("db.office");
        c.database = QStringLiteral("收费");
        c.user = QStringLiteral("clerk");
        c.password = password;
        qunsetenv("PGPASSWORD");
        const QString target = dir.file(QStringLiteral("b.pgdump"));
        const ServerBackup::Outcome out = ServerBackup::dump(fake, c, target);
        QVERIFY2(out.ok, qPrintable(out.message));
        const QStringList lines = QString::fromUtf8(readFile(seen)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("pw=") + (password.isEmpty() ? QStringLiteral("unset") : password));
        if (!password.isEmpty())
            for (const QString &arg : lines.mid(1))
                QVERIFY2(!arg.contains(password), qPrintable(arg));
        QVERIFY(lines.contains(QStringLiteral("--no-password")));
        QVERIFY(lines.contains(QStringLiteral("--host=db.office")));
        QVERIFY(QFileInfo(target).isFile());
        QVERIFY(!QFileInfo(target + QStringLiteral(".part")).exists());
    }

    // A dump that fails or runs over its time leaves the former backup as
    // it was and no half-written file; the clerk reads the program's own
    // error output.
    void failingDumpKeepsTheFormerBackup_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("message");
        const QByteArray writeHalf = "for a; do case \"$a\" in --file=*) printf 'PGDMP half' > \"${a#--file=}\";; esac; done\n";
        QTest::newRow("error") << writeHalf + "echo 'pg_dump: error: connection refused' >&2; exit 1\n" << 10000
                               << QStringLiteral("pg_dump: error: connection refused");
        QTest::newRow("silent error") << writeHalf + "exit 3\n" << 10000 << QStringLiteral("退出码 3");
        QTest::newRow("too slow") << writeHalf + "exec sleep 30\n" << 300 << QStringLiteral("没有完成，已停止");
        QTest::newRow("crashes") << writeHalf + "kill -SEGV $$\n" << 10000 << QStringLiteral("fake 意外终止");
        QTest::newRow("no file written") << QByteArray("exit 0\n") << 10000 << QStringLiteral("备份文件没有写成");
    }
    void failingDumpKeepsTheFormerBackup()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, timeoutMs);
        QFETCH(QString, message);
        ScratchDir dir;
        const QString target = dir.file(QStringLiteral("office.pgdump"));
        writeFile(target, "PGDMP former");
        DbConnection c;
        c.engine = DbConnection::Engine::PostgreSQL;
        c.database = QStringLiteral("office");
        const ServerBackup::Outcome out = ServerBackup::dump(script(dir, QStringLiteral("fake"), body), c, target, timeoutMs);
        QVERIFY(!out.ok);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QCOMPARE(readFile(target), QByteArray("PGDMP former"));
        QVERIFY(!QFileInfo(target + QStringLiteral(".part")).exists());
    }

    // The tab's buttons follow the engine: "当前连接" on a server,
    // "迁移到服务器" (an administrator's) on a file.
    void serverButtonsFollowTheEngine()
    {
        TestDatabase db;
        RecordingDialogs dialogs;
        AsOperator admin(QStringLiteral("管理"), Operators::Role::Admin);
        TFormxtbf dlg;
        const bool server = db.dm->isServer();
        QCOMPARE(!control<QPushButton>(&dlg, "btnConnections")->isHidden(), server);
        QCOMPARE(!control<QPushButton>(&dlg, "btnMoveUp")->isHidden(), !server);
        if (server)
            shotOfDialog(&dlg, QStringLiteral("backup-tab-on-server"));
        AsOperator clerk(QStringLiteral("甲"));
        emit DataEvents().operatorChanged();
        QVERIFY(!control<QPushButton>(&dlg, "btnMoveUp")->isEnabled());
    }

    // A backup, then a receipt, then the restore: the receipt is gone, the
    // database is the backup's again, and its number is never issued again.
    void backupAndRestoreRoundTrip()
    {
        SERVER_ONLY();
        TestDatabase db;
        RecordingDialogs dialogs;
        AsOperator admin(QStringLiteral("管理"), Operators::Role::Admin);
        for (int n = 1; n <= 3; ++n)
            save(*db.dm, n);
        const QList<DatabaseMove::TableSum> before = everything();
        const QString file = backUp(db);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数据备份完毕")});
        QVERIFY(ServerBackup::looksLikeDump(file));
        QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        QCOMPARE(save(*db.dm, 4), QStringLiteral("00000004"));
        QCOMPARE(receiptsNow(), 4);

        dialogs.clear();
        dialogs.answer(true);
        TFormxtbf dlg;
        int restored = 0;
        connect(&dlg, &TFormxtbf::restored, this, [&] { ++restored; });
        restoreThrough(dlg, file);
        QVERIFY2(dialogs.last().startsWith(QStringLiteral("数据恢复完毕")), qPrintable(dialogs.texts().join('\n')));
        QCOMPARE(restored, 1);
        QVERIFY(db.dm->isOpen());
        QCOMPARE(receiptsNow(), 3);
        const QList<DatabaseMove::TableSum> after = everything();
        for (const char *table : {"P_ORDERD", "P_ORDERDBAK", "skjlb", "hhb"}) {
            const qsizetype i = DatabaseMove::tables().indexOf(QLatin1String(table));
            QCOMPARE(after[i], before[i]);
        }
        // The data before the restore was kept, a dump of its own.
        QVERIFY(ServerBackup::looksLikeDump(dlg.keptCopy()));
        QVERIFY(dialogs.last().contains(dlg.keptCopy()));
        // The log says what was restored, and from which file.
        const QString logged = TestSql::value(QStringLiteral("select nr from czrzb where lx = :lx order by xh desc"),
                                              {{"lx", EventLog::Kind::kRestore}})
                                   .toString();
        QVERIFY2(logged.contains(QFileInfo(file).fileName()) && logged.contains(QFileInfo(dlg.keptCopy()).fileName()),
                 qPrintable(logged));
        // Number 4 went out before the restore: the next save skips it.
        QCOMPARE(save(*db.dm, 5), QStringLiteral("00000005"));
    }

    // Another desk is connected: the restore is refused before anything
    // is asked, names the desk and shows the list; nothing changes.
    void restoreRefusedWhileAnotherDeskIsConnected()
    {
        SERVER_ONLY();
        TestDatabase db;
        RecordingDialogs dialogs;
        AsOperator admin(QStringLiteral("管理"), Operators::Role::Admin);
        save(*db.dm, 1);
        const QString file = backUp(db);
        save(*db.dm, 2);
        const QList<DatabaseMove::TableSum> before = everything();
        const QString other = QStringLiteral("otherdesk");
        {
            const DbConnection c = TDemoDM::connection();
            QSqlDatabase desk = PgTestServer::openDesk(c, other);
            QVERIFY2(desk.isOpen(), qPrintable(desk.lastError().text()));

            dialogs.clear();
            TFormxtbf dlg;
            QStringList listed;
            dlg.runConnectionsWindow = [&](TFormDqlj *window) {
                auto *table = control<QTableWidget>(window, "tableConnections");
                for (int row = 0; row < table->rowCount(); ++row)
                    listed << table->item(row, 0)->text() + QLatin1Char('|') + table->item(row, 2)->text();
                shotOfDialog(window, QStringLiteral("current-connections"));
            };
            restoreThrough(dlg, file);
            QCOMPARE(dialogs.count(), 1);
            QVERIFY2(dialogs.last().startsWith(kOthers), qPrintable(dialogs.last()));
            QVERIFY(dialogs.last().contains(c.user));
            QCOMPARE(listed, QStringList{c.user + QStringLiteral("|mtrfee")});
            QVERIFY(dlg.result() != QDialog::Accepted);
            desk.close();
        }
        QSqlDatabase::removeDatabase(other);
        QVERIFY(db.dm->isOpen());
        QCOMPARE(everything(), before);
    }

    // While a restore holds the book no desk saves (it is told another
    // desk is busy and stores nothing); a restore cannot take the book
    // from a desk in the middle of a save either.
    void restoreHoldKeepsTheDesksFromWriting()
    {
        SERVER_ONLY();
        TestDatabase db;
        AsOperator clerk(QStringLiteral("甲"));
        db.dm->setBusyTimeout(300);
        save(*db.dm, 1);
        {
            ServerSessions::BookHold hold(TDemoDM::connection());
            QString why;
            QVERIFY2(hold.hold(&why), qPrintable(why));
            try {
                save(*db.dm, 2);
                QFAIL("a desk saved while the book was held");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), DbError::kServerBusy);
            }
            QCOMPARE(receiptsNow(), 1);
            // The second hold (a second restore) waits as a desk does.
            ServerSessions::BookHold second(TDemoDM::connection());
            QVERIFY(!second.hold(&why));
            QCOMPARE(why, DbError::kServerBusy);
        }
        QCOMPARE(save(*db.dm, 2), QStringLiteral("00000002"));
    }

    // A backup that cannot be restored changes nothing: one that is
    // damaged, and one whose restore fails at its very end, after the
    // tables were dropped and filled again (a grant to a role the server
    // no longer has): the server's one transaction undoes it all, the clerk
    // is told so, and the desk goes on.
    void failingRestoreLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("damaged file") << true;
        QTest::newRow("fails at its end") << false;
    }
    void failingRestoreLeavesTheDatabaseAsItWas()
    {
        SERVER_ONLY();
        QFETCH(bool, damaged);
        TestDatabase db;
        RecordingDialogs dialogs;
        AsOperator admin(QStringLiteral("管理"), Operators::Role::Admin);
        for (int n = 1; n <= 3; ++n)
            save(*db.dm, n);
        const QString role = QStringLiteral("mtrfee_gone_%1").arg(QCoreApplication::applicationPid());
        if (!damaged) {
            QSqlQuery q(PgTestServer::admin());
            QVERIFY2(q.exec(QStringLiteral("CREATE ROLE ") + role), qPrintable(q.lastError().text()));
            QSqlQuery grant(QSqlDatabase::database(TDemoDM::kConnectionName, false));
            QVERIFY2(grant.exec(QStringLiteral("GRANT SELECT ON hhb TO ") + role), qPrintable(grant.lastError().text()));
        }
        const QString file = backUp(db);
        QVERIFY(ServerBackup::looksLikeDump(file));
        if (damaged) {
            // The table of contents stays readable, the data after it does not.
            QByteArray bytes = readFile(file);
            QVERIFY(bytes.size() > 4000);
            for (qsizetype i = bytes.size() - 1500; i < bytes.size(); ++i)
                bytes[i] = char(0x5a);
            writeFile(file, bytes);
        } else {
            QSqlQuery revoke(QSqlDatabase::database(TDemoDM::kConnectionName, false));
            QVERIFY2(revoke.exec(QStringLiteral("REVOKE SELECT ON hhb FROM ") + role), qPrintable(revoke.lastError().text()));
            QSqlQuery q(PgTestServer::admin());
            QVERIFY2(q.exec(QStringLiteral("DROP ROLE ") + role), qPrintable(q.lastError().text()));
        }
        save(*db.dm, 4);
        const QList<DatabaseMove::TableSum> before = everything();

        dialogs.clear();
        dialogs.answer(true);
        TFormxtbf dlg;
        restoreThrough(dlg, file);
        QVERIFY2(dialogs.last().startsWith(QStringLiteral("数据恢复出错，当前数据没有改变！")), qPrintable(dialogs.last()));
        if (!damaged)
            QVERIFY2(dialogs.last().contains(role), qPrintable(dialogs.last()));
        QVERIFY(dlg.result() != QDialog::Accepted);
        QVERIFY(db.dm->isOpen());
        QCOMPARE(everything(), before);
        QCOMPARE(save(*db.dm, 5), QStringLiteral("00000005"));
    }

    // As an office sets its server up: the database belongs to the
    // office's user, who is no superuser (the program made its tables and
    // the citext extension as that user). The backup and the restore run
    // as that user too.
    void restoreAsTheDatabasesOwner()
    {
        SERVER_ONLY();
        ScratchDir dir;
        RecordingDialogs dialogs;
        AsOperator admin(QStringLiteral("管理"), Operators::Role::Admin);
        const QString owner = QStringLiteral("mtrfee_office_%1").arg(QCoreApplication::applicationPid());
        const QString name = owner + QStringLiteral("_db");
        QSqlQuery q(PgTestServer::admin());
        QVERIFY2(q.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE").arg(owner)),
                 qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0").arg(name, owner)),
                 qPrintable(q.lastError().text()));
        DbConnection office = PgTestServer::connection(name);
        office.user = owner;
        TDemoDM::setConnection(office);
        {
            TDemoDM dm;
            QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
            save(dm, 1);
            QString file;
            {
                TFormxtbf dlg;
                control<QPushButton>(&dlg, "BitBtn1")->click();
                QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数据备份完毕")});
                file = dir.file(QStringLiteral("backup/") + name + ServerBackup::kSuffix);
            }
            save(dm, 2);
            dialogs.clear();
            dialogs.answer(true);
            TFormxtbf dlg;
            restoreThrough(dlg, file);
            QVERIFY2(dialogs.last().startsWith(QStringLiteral("数据恢复完毕")), qPrintable(dialogs.last()));
            QCOMPARE(receiptsNow(), 1);
            QCOMPARE(save(dm, 3), QStringLiteral("00000003"));
        }
        TDemoDM::setConnection({});
        PgTestServer::dropDatabase(name);
        QVERIFY2(q.exec(QStringLiteral("DROP ROLE %1").arg(owner)), qPrintable(q.lastError().text()));
    }

    // A desk's file moves up into an empty server database: the counts
    // match, and the desk's settings then name the server. A database that
    // already holds data is refused and left as it was.
    void fileMovesUpToAnEmptyServerDatabase()
    {
        SERVER_ONLY();
        ScratchDir dir;
        RecordingDialogs dialogs;
        AsOperator admin(QStringLiteral("管理"), Operators::Role::Admin);
        DbConnection local;
        local.file = dir.file(QStringLiteral("desk.db"));
        TDemoDM::setConnection(local);
        const QString target = PgTestServer::createDatabase();
        {
            TDemoDM dm;
            QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
            for (int n = 1; n <= 5; ++n)
                save(dm, n);
            const QList<DatabaseMove::TableSum> source = everything();
            const QString settings = dir.file(QStringLiteral("desk.ini"));
            const DbConnection server = PgTestServer::connection(target);
            const auto fill = [&](TFormSjklj *d) {
                control<QLineEdit>(d, "editHost")->setText(server.host);
                control<QSpinBox>(d, "spinPort")->setValue(server.port);
                control<QLineEdit>(d, "editDatabase")->setText(server.database);
                control<QLineEdit>(d, "editUser")->setText(server.user);
                QCOMPARE(d->windowTitle(), QStringLiteral("迁移到服务器"));
                shotOfDialog(d, QStringLiteral("move-up-dialog"));
                control<QPushButton>(d, "btnSave")->click();
            };
            {
                TFormxtbf dlg;
                dlg.settingsPath = settings;
                dlg.runMoveUpDialog = fill;
                dialogs.answer(true);
                control<QPushButton>(&dlg, "btnMoveUp")->click();
            }
            QCOMPARE(dialogs.count(), 2);
            QVERIFY2(dialogs.texts().first().contains(QStringLiteral("当前收据 5 行")), qPrintable(dialogs.texts().first()));
            DbConnection written;
            QString why;
            QVERIFY2(DbConnection::read(settings, &written, &why), qPrintable(why));
            QCOMPARE(written, server);
            const QString name = QStringLiteral("moved");
            QString error;
            QVERIFY2(TDemoDM::openSeparate(server, name, &error), qPrintable(error));
            {
                QSqlDatabase moved = QSqlDatabase::database(name, false);
                QCOMPARE(DatabaseMove::sums(moved), source);
            }
            // Once more into the same database: refused, nothing changes.
            save(dm, 6);
            dialogs.clear();
            {
                TFormxtbf dlg;
                dlg.settingsPath = dir.file(QStringLiteral("other.ini"));
                dlg.runMoveUpDialog = fill;
                control<QPushButton>(&dlg, "btnMoveUp")->click();
            }
            QCOMPARE(dialogs.count(), 1);
            QVERIFY2(dialogs.last().contains(QStringLiteral("已经有数据")), qPrintable(dialogs.last()));
            QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("other.ini"))));
            {
                QSqlDatabase moved = QSqlDatabase::database(name, false);
                QCOMPARE(DatabaseMove::sums(moved), source);
                moved.close();
            }
            QSqlDatabase::removeDatabase(name);
            // The desk still writes its own file afterwards.
            QCOMPARE(save(dm, 7), QStringLiteral("00000007"));
        }
        TDemoDM::setConnection({});
        PgTestServer::dropDatabase(target);
    }
};

QTEST_MAIN(ServerBackupTest)
#include "test_serverbackup.moc"
