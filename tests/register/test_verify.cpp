// `mtrfee verify [DATABASE]`, `--help` and `--version`, run as the built
// program is run from a shell: without a display, with what it prints and
// its exit code. verify reads the file and leaves it as it was.
#include "bookfixture.h"
#include "data/demodm.h"
#include "enginesql.h"
#include "testdatabase.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString builtProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../program/mtrfee");
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program without any display: a window (or a QApplication)
// would end it with an error instead of the answer.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted() || !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The receipt book of the fixture as a closed file, changed by the
// statements (as with the sqlite3 shell); its path.
QString bookFile(TestDatabase &db, const QStringList &statements)
{
    BookFixture::build();
    for (const QString &s : statements)
        TestSql::exec(s);
    db.dm->close();
    return TDemoDM::databasePath();
}

} // namespace

class TestVerify : public QObject
{
    Q_OBJECT
private slots:
    void verify_data();
    void verify();
    void defaultsToTheProgramsDatabase();
    void fileThatCannotBeChecked_data();
    void fileThatCannotBeChecked();
    void helpAndVersion();
};

void TestVerify::verify_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");   // a part of what it prints
    QTest::newRow("as the program left it") << QStringList() << 0 << "结果：全部相符";
    QTest::newRow("a log row edited")
        << QStringList{"drop trigger czrzb_no_update", "update czrzb set nr = replace(nr, 'cost=20.50', 'cost=2.05') where lx = '作废'"}
        << 1 << "1. 日志第";
    QTest::newRow("a number in two tables")
        << QStringList{"insert into P_ORDERDBAK(sjxh, lbmc, bhmc, cost) select sjxh, lbmc, bhmc, cost from p_orderd_del"
                       " where sjxh = '00000002'"}
        << 1 << "收据号 00000002（销售单）同时出现在历史收据和作废收据中";
    QTest::newRow("a voided receipt edited")
        << QStringList{"update p_orderd_del set bhmc = '住户9' where sjxh = '00000005'"} << 1
        << "收据号 00000005（销售单）（作废收据）的内容与日志第";
}

void TestVerify::verify()
{
    QFETCH(QStringList, statements);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    TestDatabase db;
    if (EngineSql::onServer())
        QSKIP("the command checks a database file");
    const QString path = bookFile(db, statements);
    const QByteArray before = readFile(path);

    const Run r = run(builtProgram(), {QStringLiteral("verify"), path});
    QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit %1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));
    QVERIFY2(r.out.contains(printed), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("核对数据库：%1").arg(path)), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("号码登记：10 个号码")), qPrintable(r.out));
    // Read only: the file as it was, nothing left beside it.
    QVERIFY(readFile(path) == before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
}

void TestVerify::defaultsToTheProgramsDatabase()
{
    // A program folder of its own (portable: the database beside the
    // program), its book with a voided receipt edited.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("mtrfee"));
    QVERIFY(QFile::copy(builtProgram(), program));
    QString path;
    {
        TestDatabase db;
        if (EngineSql::onServer())
            QSKIP("the command checks a database file");
        path = bookFile(db, {QStringLiteral("update p_orderd_del set cost = 0 where sjxh = '00000002'")});
        QVERIFY(QFile::copy(path, folder.filePath(TDemoDM::kDatabaseFileName)));
    }
    const Run r = run(program, {QStringLiteral("verify")});
    QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(folder.filePath(TDemoDM::kDatabaseFileName)), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("收据号 00000002（销售单）（作废收据）的内容与日志第")), qPrintable(r.out));

    // Without the file: it cannot be opened, and it is not made.
    QVERIFY(QFile::remove(folder.filePath(TDemoDM::kDatabaseFileName)));
    const Run none = run(program, {QStringLiteral("verify")});
    QCOMPARE(none.exitCode, 2);
    QVERIFY(!QFile::exists(folder.filePath(TDemoDM::kDatabaseFileName)));
}

void TestVerify::fileThatCannotBeChecked_data()
{
    QTest::addColumn<QString>("file");   // none, text, or another program's database
    QTest::addColumn<QString>("printed");
    QTest::newRow("no file") << "none" << "无法打开数据库文件";
    QTest::newRow("not a database") << "text" << "无法核对";
    QTest::newRow("another program's database") << "other" << "这不是本程序的数据库文件";
}

void TestVerify::fileThatCannotBeChecked()
{
    QFETCH(QString, file);
    QFETCH(QString, printed);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("书.db"));
    if (file == QLatin1String("text")) {
        writeFile(path, QByteArray("收据\n不是数据库\n").repeated(200));
    } else if (file == QLatin1String("other")) {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("create table t (a)")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
    const QByteArray before = readFile(path);
    const Run r = run(builtProgram(), {QStringLiteral("verify"), path});
    QVERIFY2(r.exitCode == 2, qPrintable(QStringLiteral("exit %1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));
    QVERIFY2(r.out.contains(printed), qPrintable(r.out));
    QCOMPARE(QFile::exists(path), file != QLatin1String("none"));
    QVERIFY(readFile(path) == before);
}

void TestVerify::helpAndVersion()
{
    const Run help = run(builtProgram(), {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    for (const char *part : {"用法：mtrfee", "--version", "verify [数据库文件]", "0 全部相符，1 发现不符，2 数据库无法打开"})
        QVERIFY2(help.out.contains(QString::fromUtf8(part)), qPrintable(help.out));

    const Run version = run(builtProgram(), {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out.trimmed(), QStringLiteral("mtrfee 物业水电费收据管理系统 " MTRFEE_VERSION));

    // verify takes one file at most.
    const Run two = run(builtProgram(), {QStringLiteral("verify"), QStringLiteral("a.db"), QStringLiteral("b.db")});
    QCOMPARE(two.exitCode, 2);
    QVERIFY2(two.err.contains(QStringLiteral("用法")), qPrintable(two.err));
}

QTEST_GUILESS_MAIN(TestVerify)
#include "test_verify.moc"
