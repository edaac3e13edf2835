#include "app/orderform.h"
#include "app/singleinstance.h"
#include "app/windowplacement.h"
#include "common/apptitle.h"
#include "scratchdir.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <memory>
#include <unistd.h>

class SingleInstanceTest : public QObject
{
    Q_OBJECT

    static QString uniqueTitle()
    {
        return QStringLiteral("mtrfee-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++s_counter);
    }
    static inline int s_counter = 0;

private slots:
    void secondClaimAsksTheFirstToComeForward()
    {
        // The program's own title and folder: the second start below is the
        // real program in that folder.
        ScratchDir dir;
        SingleInstance first(QStringLiteral("mtrfee"));
        if (!first.claim())
            QSKIP("an instance of the program is running for this user");
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        // The second start is a real process of the program, with a
        // temporary folder of its own: it must end at once without touching
        // the settings or the database.
        const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../../program/mtrfee");
        QVERIFY2(QFile::exists(exe), qPrintable(exe));
        const QString copy = dir.file(QStringLiteral("mtrfee"));
        QVERIFY(QFile::copy(exe, copy));
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
        env.insert(QStringLiteral("TMPDIR"), dir.file(QStringLiteral("tmp")));
        second.setProcessEnvironment(env);
        second.start(copy, {});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // ... and says why it ended instead of ending without a word.
        const QString said = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("程序已经在运行，已切换到它的窗口。")), qPrintable(said));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("qmvDemo.db"))));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("mtrfee.ini"))));
    }

    // The program on other data (a build beside an installed copy) runs as an
    // instance of its own: it neither raises nor ends at the one running.
    void programOnOtherDataRunsBesideTheFirst()
    {
        ScratchDir first;
        SingleInstance running(QStringLiteral("mtrfee"));
        if (!running.claim())
            QSKIP("an instance of the program is running for this user");
        QSignalSpy raised(&running, &SingleInstance::activationRequested);

        ScratchDir other;
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../../program/mtrfee"),
                            other.file(QStringLiteral("mtrfee"))));
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MTRFEE_TEST_DIALOG_LOG"), other.file(QStringLiteral("dialogs.log")));
        second.setProcessEnvironment(env);
        second.start(other.file(QStringLiteral("mtrfee")), {});
        QVERIFY(second.waitForStarted());
        auto stop = qScopeGuard([&] {
            second.kill();
            second.waitForFinished(5000);
        });
        // It listens for its own data folder (the program folder here is
        // `other` as well) ...
        const QString name = SingleInstance::socketName(QStringLiteral("mtrfee"));
        auto listens = [&name] {
            QLocalSocket probe;
            probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            probe.connectToServer(name);
            return probe.waitForConnected(200);
        };
        QTRY_VERIFY_WITH_TIMEOUT(listens() || second.state() == QProcess::NotRunning, 20000);
        QVERIFY2(second.state() == QProcess::Running, second.readAllStandardError().constData());
        // ... and left the first alone.
        QCOMPARE(raised.count(), 0);
        QVERIFY(!second.readAllStandardError().contains("程序已经在运行"));
    }

    void staleSocketDoesNotStopTheNextStart()
    {
        const QString title = uniqueTitle();
        const QString name = SingleInstance::socketName(title);
        const QString path = QDir::tempPath() + QLatin1Char('/') + name;
        // A socket file whose owner died without removing it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        qstrncpy(addr.sun_path, p.constData(), sizeof addr.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
        QVERIFY(QFile::exists(path));

        SingleInstance next(title);
        QVERIFY(next.claim());
        // ... and it is now the one instance others find.
        SingleInstance later(title);
        QVERIFY(!later.claim());
    }

    // What decides whether a start finds a running instance: the user and
    // the program folder (its database), never the temporary folder.
    void instancesMeetByProgramFolder_data()
    {
        QTest::addColumn<bool>("otherTmpdir");
        QTest::addColumn<bool>("otherFolder");
        QTest::addColumn<bool>("secondRuns");
        QTest::newRow("same folder") << false << false << false;
        QTest::newRow("same folder, another TMPDIR") << true << false << false;
        QTest::newRow("another folder") << false << true << true;
    }
    void instancesMeetByProgramFolder()
    {
        QFETCH(bool, otherTmpdir);
        QFETCH(bool, otherFolder);
        QFETCH(bool, secondRuns);
        const QString title = uniqueTitle();
        const QByteArray tmpdir = qgetenv("TMPDIR");
        auto restoreTmpdir = qScopeGuard([tmpdir] {
            if (tmpdir.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmpdir);
        });
        ScratchDir folder;
        SingleInstance first(title);
        QVERIFY(first.claim());
        QTemporaryDir otherTmp;
        if (otherTmpdir)
            qputenv("TMPDIR", QFile::encodeName(otherTmp.path()));
        std::unique_ptr<ScratchDir> otherFolderDir;
        if (otherFolder)
            otherFolderDir = std::make_unique<ScratchDir>();
        SingleInstance second(title);
        QCOMPARE(second.claim(), secondRuns);
    }

    void mainWindowHasItsFourTabs()
    {
        TOrderForm form;
        // 929 × 696 where the screen has room, cut to what it has, never
        // below what the window can take.
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(
            WindowPlacement::estimatedFrame());
        QCOMPARE(form.size(), QSize(929, 696).boundedTo(room).expandedTo(form.minimumSizeHint()));
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        QVERIFY(tabs);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{"单据录入打印", "基础数据维护", "历史单据查询", "在线帮助", "抄表计费", "收费管理", "收据号码使用情况"}));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(form.windowTitle(), AppTitle::kWindowTitle);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "test_singleinstance.moc"
