// A template that another program holds open (a clerk editing it in
// LibreOffice, or the lock file such a program left behind when it died)
// still fills: the engine works on a private copy, never on the file itself,
// and leaves nothing beside it.
#include "sheet/spreadsheetengine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QString lockPathOf(const QString &path)
{
    const QFileInfo fi(path);
    return fi.dir().filePath(QStringLiteral(".~lock.%1#").arg(fi.fileName()));
}

// The lock file LibreOffice writes beside a document it opens for editing:
// name, system user, host, time, profile.
QByteArray lockText(const QString &user, const QString &host, const QString &profile)
{
    return QStringLiteral(",%1,%2,13.12.2026 09:12,file://%3;").arg(user, host, profile).toUtf8();
}

} // namespace

class TestLockedTemplate : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    // Who holds the lock does not matter: another user's program that is
    // still running, or one of this user's that died and left it.
    void fillsWhileLocked_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("holderRuns");
        const QString self = qEnvironmentVariable("USER", QStringLiteral("root"));
        QTest::newRow("another clerk, still editing") << QStringLiteral("lizhen") << QStringLiteral("kuaiji-pc") << true;
        QTest::newRow("this user, program running") << self << QSysInfo::machineHostName() << true;
        QTest::newRow("this user, stale lock") << self << QSysInfo::machineHostName() << false;
    }

    void fillsWhileLocked()
    {
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(bool, holderRuns);
        QTemporaryDir dir;
        const QString form = dir.filePath(QStringLiteral("收据模板.xls"));
        QVERIFY(QFile::copy(QStringLiteral(MTRFEE_TEMPLATE_PATH), form));
        QFile::setPermissions(form, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // The holder: a live process with the form open, named in the lock.
        QProcess holder;
        struct EndHolder
        {
            QProcess &p;
            ~EndHolder()
            {
                p.kill();
                p.waitForFinished();
            }
        } endHolder{holder};
        if (holderRuns) {
            holder.setStandardInputFile(form);
            holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(holder.waitForStarted());
        }
        const QByteArray lock =
            lockText(user, host, QStringLiteral("/home/%1/.config/libreoffice/4").arg(user));
        {
            QFile f(lockPathOf(form));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(lock);
        }
        const QByteArray before = hashOf(form);

        const QString filled = dir.filePath(QStringLiteral("预览.xls"));
        try {
            {
                auto book = SpreadsheetEngine::open(form);
                book->setCellTexts(1, {{2, 2, QStringLiteral("0012号 张三")}, {4, 2, QStringLiteral("1250.5")}});
                book->saveAs(filled);
            }
            auto back = SpreadsheetEngine::open(filled);
            QCOMPARE(back->cellText(2, 2), QStringLiteral("0012号 张三"));
            QVERIFY(back->cellIsNumber(4, 2));
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.message()));
        }

        // The form and its holder's lock are as they were; nothing else of
        // the engine's is left beside them.
        QCOMPARE(hashOf(form), before);
        QFile lockFile(lockPathOf(form));
        QVERIFY(lockFile.open(QIODevice::ReadOnly));
        QCOMPARE(lockFile.readAll(), lock);
        QCOMPARE(entries(dir.path()),
                 (QStringList{QStringLiteral(".~lock.收据模板.xls#"), QStringLiteral("收据模板.xls"),
                              QStringLiteral("预览.xls")}));
    }

    // The private copy goes when the workbook is closed.
    void copyGoesWithTheWorkbook()
    {
        QTemporaryDir dir;
        const QString form = dir.filePath(QStringLiteral("收据模板.xls"));
        QVERIFY(QFile::copy(QStringLiteral(MTRFEE_TEMPLATE_PATH), form));
        auto book = SpreadsheetEngine::open(form);
        const QString run = SpreadsheetEngine::runFolder();
        QVERIFY(!run.isEmpty());
        auto countCopies = [&] {
            int n = 0;
            QDirIterator it(run, {QStringLiteral("*.xls")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                ++n;
            }
            return n;
        };
        QCOMPARE(countCopies(), 1);
        book->close();
        QCOMPARE(countCopies(), 0);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("收据模板.xls")});
    }
};

QTEST_MAIN(TestLockedTemplate)
#include "test_lockedtemplate.moc"
