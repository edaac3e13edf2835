// The program's commands, run as a user runs them: the built executable,
// copied into a folder of the test (which then is its data folder), started
// without any display.
#include "app/passwordreset.h"
#include "app/singleinstance.h"
#include "common/apptitle.h"
#include "data/employeestore.h"
#include "testdatabase.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The executable of the build, found relative to the folder of this test's own executable.
QString builtProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../program/mtrfee");
}

// ended stays false when the program could not be started, was killed after the minute, or did not
// exit normally; exitCode starts at -1.
struct Run
{
    bool ended = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the copy of the program in `folder` with these arguments and this
// standard input; no display of any kind in its environment.
Run runProgram(const QString &folder, const QStringList &args, const QByteArray &input = {})
{
    // With these variables removed no display can be reached, so the commands run as on a machine
    // without one; XDG_DATA_HOME moves the user's data folder into the test's folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/xdg"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(folder + QStringLiteral("/mtrfee"), args);
    Run r;
    if (!p.waitForStarted())
        return r;
    // Closing the write channel gives the program end of input after the scripted lines, which the
    // case of input ending after one line depends on.
    p.write(input);
    p.closeWriteChannel();
    // A run that does not end normally within 60 seconds counts as not ended, and a hung one is
    // killed so the test can go on.
    r.ended = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit;
    if (!r.ended) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool copyProgramInto(const QString &folder)
{
    // QFile::copy fails when the destination exists, so each folder takes the program once.
    return QFile::copy(builtProgram(), folder + QStringLiteral("/mtrfee"));
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // The commands answer without a display and without starting a session
    // (verify's own answers: tests/register/test_verify.cpp).
    void commandsNeedNoDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << QStringLiteral("--reset-password 职员编号");
        QTest::newRow("-h") << QStringList{"-h"} << false << 0 << QStringLiteral("用法：mtrfee");
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << AppTitle::kWindowTitle;
        QTest::newRow("--reset-password without a code")
            << QStringList{"--reset-password"} << true << 1 << QStringLiteral("需要一个职员编号");
        QTest::newRow("move without a target") << QStringList{"move", "a.db"} << true << 2 << QStringLiteral("需要源数据库和目标数据库");
        QTest::newRow("move from a missing file")
            << QStringList{"move", "/nonexistent/a.db", "/nonexistent/b.db"} << true << 2 << QStringLiteral("不存在");
        QTest::newRow("move onto an existing file")
            << QStringList{"move", "{folder}/qmvDemo.db", "{folder}/qmvDemo.db"} << true << 2 << QStringLiteral("已经存在");
        QTest::newRow("verify an unknown address")
            << QStringList{"verify", "ftp://host/x"} << true << 2 << QStringLiteral("不认识的数据库地址");
    }
    void commandsNeedNoDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, withDatabase);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        // The test database is closed first so the program can use the file. For rows without a
        // database the file is removed, and the last check proves that no command created it
        // again.
        TestDatabase t;
        t.dm->close();
        if (!withDatabase)
            QVERIFY(QFile::remove(t.dir.file(TDemoDM::kDatabaseFileName)));
        QVERIFY(copyProgramInto(t.dir.path()));
        // {folder} in an argument stands for the test's folder; in the move row it names the same
        // database as both source and target.
        for (QString &arg : args)
            arg.replace(QStringLiteral("{folder}"), t.dir.path());
        const Run r = runProgram(t.dir.path(), args);
        QVERIFY2(r.ended, qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        // The expected words may appear on either stream, so both are searched together.
        QVERIFY2((r.out + r.err).contains(printed), qPrintable(r.out + r.err));
        // Nothing of a session was started: no settings file, no database.
        QVERIFY(!QFile::exists(t.dir.file(QStringLiteral("mtrfee.ini"))));
        QCOMPARE(QFile::exists(t.dir.file(TDemoDM::kDatabaseFileName)), withDatabase);
    }

    // With the program running on the same data, --version prints and ends;
    // the running window is not asked to come forward.
    void versionLeavesTheRunningInstanceAlone()
    {
        ScratchDir dir;
        // Claiming the instance name the program uses makes this test the running instance that
        // the started copy meets. If the claim fails, another instance already holds the name and
        // the test is skipped.
        SingleInstance running(AppTitle::kName);
        if (!running.claim())
            QSKIP("an instance of the program is running on this folder");
        QSignalSpy raised(&running, &SingleInstance::activationRequested);
        QVERIFY(copyProgramInto(dir.path()));
        const Run r = runProgram(dir.path(), {QStringLiteral("--version")});
        QVERIFY(r.ended);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(AppTitle::kWindowTitle));
        // The short wait gives any activation request from the started copy time to arrive before
        // the count is checked.
        QTest::qWait(300);
        QCOMPARE(raised.count(), 0);
    }

    // --reset-password CODE with the new password piped in twice: stored
    // and logged, or refused with the file as it was.
    void resetPassword_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // 65 characters, one more than the limit the refusal names.
        const QByteArray longer(65, 'x');
        QTest::newRow("the same password twice") << "admin" << QByteArray("Neu-2468\nNeu-2468\n") << 0
                                                 << QStringLiteral("登录密码已重设");
        // The code typed in capitals still finds admin, and CR LF endings still give two equal
        // passwords.
        QTest::newRow("the code in another case, lines ending in CR LF")
            << "ADMIN" << QByteArray("Neu-2468\r\nNeu-2468\r\n") << 0 << QStringLiteral("登录密码已重设");
        QTest::newRow("two different passwords") << "admin" << QByteArray("Neu-2468\nNeu-2469\n") << 1
                                                 << QStringLiteral("密码和确认密码不相同");
        QTest::newRow("empty lines") << "admin" << QByteArray("\n\n") << 1 << QStringLiteral("密码录入不全");
        QTest::newRow("input ends after one line") << "admin" << QByteArray("Neu-2468\n") << 1
                                                   << QStringLiteral("密码录入不全");
        QTest::newRow("longer than the column") << "admin" << longer + '\n' + longer + '\n' << 1
                                                << QStringLiteral("最多64个字符");
        QTest::newRow("no such employee") << "nobody" << QByteArray("Neu-2468\nNeu-2468\n") << 1
                                          << QStringLiteral("没有编号为“nobody”的职员");
    }
    void resetPassword()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TestDatabase t;
        const QString database = t.dir.file(TDemoDM::kDatabaseFileName);
        // The log rows are counted while the database is still open, so a success can be checked
        // as exactly one new row.
        const qint64 logRows = TestSql::value(QStringLiteral("select count(*) from czrzb")).toLongLong();
        t.dm->close();
        // The bytes of the closed file, compared after a refusal to show that nothing was written.
        const QByteArray before = readFile(database);
        QVERIFY(copyProgramInto(t.dir.path()));

        const Run r = runProgram(t.dir.path(), {QStringLiteral("--reset-password"), code}, input);
        QVERIFY2(r.ended, qPrintable(r.err));
        QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
        QCOMPARE(r.exitCode, exitCode);
        // The password is never echoed back.
        QVERIFY(!(r.out + r.err).contains(QStringLiteral("Neu-2468")));
        if (exitCode != 0) {
            QVERIFY(readFile(database) == before);
            return;
        }
        // Reopened after the program ended: the new password matches and the old 888888 no longer
        // does.
        QVERIFY(t.dm->open());
        QVERIFY(Employees::passwordMatches(*t.dm, QStringLiteral("admin"), QStringLiteral("Neu-2468")));
        QVERIFY(!Employees::passwordMatches(*t.dm, QStringLiteral("admin"), QStringLiteral("888888")));
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from czrzb")).toLongLong(), logRows + 1);
        const QString last = QStringLiteral("select %1 from czrzb order by xh desc limit 1");
        QCOMPARE(TestSql::value(last.arg(QStringLiteral("lx"))).toString(), QStringLiteral("职员"));
        QCOMPARE(TestSql::value(last.arg(QStringLiteral("czy"))).toString(), PasswordReset::kOperatorName);
        // Even for the row typed as ADMIN the log names code=admin, and no part of the password
        // reaches it.
        const QString content = TestSql::value(last.arg(QStringLiteral("nr"))).toString();
        QVERIFY2(content.contains(QStringLiteral("code=admin")), qPrintable(content));
        QVERIFY(!content.contains(QStringLiteral("Neu")));
    }

    // Only the owner of the database file may reset a password.
    void resetPasswordRefusedToAnotherUser()
    {
        // Only root can hand the file to another owner, so all other runs skip this case.
        if (::geteuid() != 0)
            QSKIP("needs root to give the file to another user");
        TestDatabase t;
        t.dm->close();
        const QString database = t.dir.file(TDemoDM::kDatabaseFileName);
        // The file goes to user and group 65534 before the program runs; the database is already
        // closed, so only the ownership changes.
        QCOMPARE(::chown(QFile::encodeName(database).constData(), 65534, 65534), 0);
        const QByteArray before = readFile(database);
        QVERIFY(copyProgramInto(t.dir.path()));
        const Run r = runProgram(t.dir.path(), {QStringLiteral("--reset-password"), QStringLiteral("admin")},
                                 "Neu-2468\nNeu-2468\n");
        // The owner is restored before any check, because a failing QVERIFY returns at once and
        // would leave the file with another owner.
        const int givenBack = ::chown(QFile::encodeName(database).constData(), ::geteuid(), ::getegid());
        QCOMPARE(givenBack, 0);
        QVERIFY(r.ended);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("只有数据文件夹的所有者")), qPrintable(r.err));
        QVERIFY(readFile(database) == before);
    }
};

// Runs as a test application without a GUI, like the commands it starts.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_commandline.moc"
