// Where a desk's data lives: the address form ("--database URL") and the
// [数据库] section of the settings file, read, written and read back.
#include "settings/dbconnection.h"
#include "settings/global.h"
#include "scratchdir.h"

#include <QStringEncoder>
#include <QTest>

Q_DECLARE_METATYPE(DbConnection)

namespace {

DbConnection server(const QString &host, int port, const QString &database, const QString &user,
                    const QString &password = {})
{
    DbConnection c;
    c.engine = DbConnection::Engine::PostgreSQL;
    c.host = host;
    c.port = port;
    c.database = database;
    c.user = user;
    c.password = password;
    return c;
}

DbConnection file(const QString &path)
{
    DbConnection c;
    c.file = path;
    return c;
}

// Everything, the password included (operator== leaves it out on purpose).
void compareWhole(const DbConnection &got, const DbConnection &want)
{
    QCOMPARE(int(got.engine), int(want.engine));
    QCOMPARE(got.file, want.file);
    QCOMPARE(got.host, want.host);
    QCOMPARE(got.port, want.port);
    QCOMPARE(got.database, want.database);
    QCOMPARE(got.user, want.user);
    QCOMPARE(got.password, want.password);
}

} // namespace

class DbConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    // Addresses the option takes; an empty reason means it is taken and
    // gives `want`, otherwise the reason names what is wrong.
    void fromUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<DbConnection>("want");
        QTest::addColumn<QString>("reason");
        const QString cwd = QDir::currentPath();
        QTest::newRow("server, port, user") << "postgresql://kasse@192.168.1.10:5433/mtrfee"
                                            << server("192.168.1.10", 5433, "mtrfee", "kasse") << "";
        QTest::newRow("short scheme, default port, no user")
            << "postgres://srv/mtrfee" << server("srv", 5432, "mtrfee", "") << "";
        QTest::newRow("blanks around, password for this run")
            << "  postgresql://kasse:ge%40heim@srv/mtrfee \n" << server("srv", 5432, "mtrfee", "kasse", "ge@heim") << "";
        QTest::newRow("scheme in capitals") << "POSTGRESQL://Kasse@SRV/Shoufei"
                                            << server("srv", 5432, "Shoufei", "Kasse") << "";
        QTest::newRow("IPv6 server") << "postgresql://u@[::1]:5432/db" << server("::1", 5432, "db", "u") << "";
        QTest::newRow("encoded user, Chinese database")
            << "postgresql://a%40b@srv/%E6%94%B6%E8%B4%B9" << server("srv", 5432, QStringLiteral("收费"), "a@b") << "";
        QTest::newRow("Chinese database as typed") << QStringLiteral("postgresql://u@srv/收费")
                                                   << server("srv", 5432, QStringLiteral("收费"), "u") << "";
        QTest::newRow("sqlite: path") << "sqlite:/data/qmvDemo.db" << file("/data/qmvDemo.db") << "";
        QTest::newRow("sqlite:// path") << "sqlite:///data/qmvDemo.db" << file("/data/qmvDemo.db") << "";
        QTest::newRow("plain path, cleaned") << "/data/./x/../qmvDemo.db" << file("/data/qmvDemo.db") << "";
        QTest::newRow("relative path from the current folder") << "daten/qmvDemo.db"
                                                               << file(cwd + "/daten/qmvDemo.db") << "";
        QTest::newRow("sqlite: alone is the program's own file") << "sqlite:" << DbConnection() << "";

        QTest::newRow("nothing") << "   " << DbConnection() << QStringLiteral("没有给出数据库地址");
        QTest::newRow("another engine") << "mysql://srv/db" << DbConnection() << QStringLiteral("不认识的数据库地址");
        QTest::newRow("no database") << "postgresql://u@srv" << DbConnection() << QStringLiteral("缺少数据库名");
        QTest::newRow("only a slash after the server")
            << "postgresql://u@srv:5432/" << DbConnection() << QStringLiteral("缺少数据库名");
        QTest::newRow("no server") << "postgresql:///db" << DbConnection() << QStringLiteral("缺少服务器");
        QTest::newRow("port 0") << "postgresql://srv:0/db" << DbConnection() << QStringLiteral("端口应在 1 到 65535 之间");
        QTest::newRow("port too large") << "postgresql://srv:70000/db" << DbConnection() << QStringLiteral("不正确");
        QTest::newRow("port not a number") << "postgresql://srv:abc/db" << DbConnection() << QStringLiteral("不正确");
        QTest::newRow("a path below the database")
            << "postgresql://srv/db/more" << DbConnection() << QStringLiteral("缺少数据库名");
        QTest::newRow("parameters after ?") << "postgresql://srv/db?sslmode=require" << DbConnection()
                                            << QStringLiteral("不能带“?”或“#”后面的参数");
        QTest::newRow("a fragment") << "postgresql://srv/db#x" << DbConnection() << QStringLiteral("不能带");
        QTest::newRow("blank inside the server") << "postgresql://my srv/db" << DbConnection() << QStringLiteral("不正确");
    }
    void fromUrl()
    {
        QFETCH(QString, url);
        QFETCH(DbConnection, want);
        QFETCH(QString, reason);
        DbConnection got = server("before", 1, "before", "before");
        const DbConnection before = got;
        QString error;
        const bool ok = DbConnection::fromUrl(url, &got, &error);
        if (reason.isEmpty()) {
            QVERIFY2(ok, qPrintable(error));
            compareWhole(got, want);
        } else {
            QVERIFY(!ok);
            QVERIFY2(error.contains(reason), qPrintable(error));
            // A refused address changes nothing.
            compareWhole(got, before);
        }
    }

    // The address a connection gives reads back as the same connection,
    // without the password.
    void urlRoundTrip_data()
    {
        QTest::addColumn<DbConnection>("connection");
        QTest::newRow("server") << server("srv", 5433, "mtrfee", "kasse", "secret");
        QTest::newRow("no user") << server("10.0.0.5", 5432, "mtrfee", "");
        QTest::newRow("IPv6") << server("::1", 5432, "db", "u");
        QTest::newRow("awkward names") << server("srv", 5432, QStringLiteral("收费 数据"), QStringLiteral("a@b:c/d"));
        QTest::newRow("file") << file("/data/with blank/qmvDemo.db");
        QTest::newRow("the program's own file") << DbConnection();
    }
    void urlRoundTrip()
    {
        QFETCH(DbConnection, connection);
        const QString url = connection.toUrl();
        QVERIFY2(connection.password.isEmpty() || !url.contains(connection.password), qPrintable(url));
        DbConnection back;
        QString error;
        QVERIFY2(DbConnection::fromUrl(url, &back, &error), qPrintable(url + QLatin1Char(' ') + error));
        DbConnection want = connection;
        want.password.clear();
        compareWhole(back, want);
    }

    // What the window shows.
    void describe_data()
    {
        QTest::addColumn<DbConnection>("connection");
        QTest::addColumn<QString>("text");
        QTest::newRow("server and user") << server("srv", 5433, "mtrfee", "kasse")
                                         << QStringLiteral("服务器 srv:5433 上的数据库 mtrfee（用户 kasse）");
        QTest::newRow("no user") << server("srv", 5432, "mtrfee", "") << QStringLiteral("服务器 srv:5432 上的数据库 mtrfee");
        QTest::newRow("IPv6 in brackets") << server("::1", 5432, "db", "") << QStringLiteral("服务器 [::1]:5432 上的数据库 db");
        QTest::newRow("file") << file("/data/qmvDemo.db") << QStringLiteral("数据库文件 /data/qmvDemo.db");
        QTest::newRow("the program's own") << DbConnection() << QStringLiteral("本机数据库文件");
    }
    void describe()
    {
        QFETCH(DbConnection, connection);
        QFETCH(QString, text);
        QCOMPARE(connection.describe(), text);
        QVERIFY(!server("srv", 5432, "db", "u", "secret").describe().contains(QLatin1String("secret")));
    }

    // The [数据库] section as an office writes it by hand (GBK, the file's
    // encoding); an empty reason means it is taken.
    void readSection_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<DbConnection>("want");
        QTest::addColumn<QString>("reason");
        const auto gbk = [](const QString &text) -> QByteArray { return QStringEncoder("GBK")(text); };
        QTest::newRow("no file's section: the program's own file")
            << QByteArray("[Settings]\nstr_zg=x\n") << DbConnection() << "";
        QTest::newRow("engine sqlite, no file") << gbk("[数据库]\nengine=sqlite\n") << DbConnection() << "";
        QTest::newRow("empty engine") << gbk("[数据库]\nengine=\nhost=srv\n") << DbConnection() << "";
        QTest::newRow("sqlite, absolute file")
            << gbk("[数据库]\nengine=SQLite\nfile=/data/qmvDemo.db\n") << file("/data/qmvDemo.db") << "";
        QTest::newRow("server in full")
            << gbk("[数据库]\r\nengine = PostgreSQL\r\nhost = 192.168.1.10\r\nport=5433\r\ndatabase=mtrfee\r\nuser=kasse\r\n")
            << server("192.168.1.10", 5433, "mtrfee", "kasse") << "";
        QTest::newRow("server, port left out") << gbk("[数据库]\nengine=postgresql\nhost=srv\ndatabase=收费\n")
                                              << server("srv", 5432, QStringLiteral("收费"), "") << "";
        QTest::newRow("a password written by hand is not read")
            << gbk("[数据库]\nengine=postgresql\nhost=srv\ndatabase=db\nuser=u\npassword=secret\n")
            << server("srv", 5432, "db", "u") << "";
        QTest::newRow("unknown engine") << gbk("[数据库]\nengine=mysql\n") << DbConnection()
                                        << QStringLiteral("engine=mysql 不认识");
        QTest::newRow("server without host") << gbk("[数据库]\nengine=postgresql\ndatabase=db\n") << DbConnection()
                                             << QStringLiteral("需要 host（服务器）和 database（数据库）");
        QTest::newRow("server without database") << gbk("[数据库]\nengine=postgresql\nhost=srv\n") << DbConnection()
                                                 << QStringLiteral("不完整");
        QTest::newRow("port not a number") << gbk("[数据库]\nengine=postgresql\nhost=srv\nport=5432a\ndatabase=db\n")
                                           << DbConnection() << QStringLiteral("port=5432a 不正确");
        QTest::newRow("port out of range") << gbk("[数据库]\nengine=postgresql\nhost=srv\nport=65536\ndatabase=db\n")
                                           << DbConnection() << QStringLiteral("端口应在 1 到 65535 之间");
    }
    void readSection()
    {
        QFETCH(QByteArray, ini);
        QFETCH(DbConnection, want);
        QFETCH(QString, reason);
        ScratchDir dir;
        const QString path = dir.file(QStringLiteral("mtrfee.ini"));
        writeFile(path, ini);
        DbConnection got;
        QString error;
        const bool ok = DbConnection::read(path, &got, &error);
        if (reason.isEmpty()) {
            QVERIFY2(ok, qPrintable(error));
            compareWhole(got, want);
        } else {
            QVERIFY(!ok);
            QVERIFY2(error.contains(reason), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("[数据库]")) && error.contains(path), qPrintable(error));
        }
    }

    // A relative file in the section is the settings file's neighbour,
    // wherever the program was started from.
    void relativeFileIsBesideTheSettings()
    {
        ScratchDir dir;
        const QString path = dir.file(QStringLiteral("mtrfee.ini"));
        const QByteArray section = QStringEncoder("GBK")(QStringLiteral("[数据库]\nfile=daten/qmvDemo.db\n"));
        writeFile(path, section);
        DbConnection got;
        QString error;
        QVERIFY2(DbConnection::read(path, &got, &error), qPrintable(error));
        QCOMPARE(got.file, dir.file(QStringLiteral("daten/qmvDemo.db")));
    }

    // Written into a settings file the program wrote, and read back: the
    // same connection, no password anywhere in the file, the program's own
    // settings untouched and still taken as its own.
    void writeAndReadBack_data()
    {
        QTest::addColumn<DbConnection>("connection");
        QTest::newRow("server") << server("192.168.1.10", 5433, QStringLiteral("收费"), "kasse", "geheim-42");
        QTest::newRow("server, no user") << server("srv", 5432, "mtrfee", "");
        QTest::newRow("file") << file("/data/qmvDemo.db");
        QTest::newRow("the program's own file") << DbConnection();
    }
    void writeAndReadBack()
    {
        QFETCH(DbConnection, connection);
        ScratchDir dir;
        const QString path = dir.file(QStringLiteral("mtrfee.ini"));
        { TGlobal g(path); g.str_skr = QStringLiteral("张三"); }
        const QByteArray settingsBefore = readFile(path);

        QString error;
        QVERIFY2(connection.write(path, &error), qPrintable(error));
        const QByteArray written = readFile(path);
        QVERIFY(!written.contains("geheim") && !written.toLower().contains("password"));
        QVERIFY(written.startsWith(settingsBefore));
        QVERIFY(TGlobal::writtenByProgram(path));
        DbConnection back;
        QVERIFY2(DbConnection::read(path, &back, &error), qPrintable(error));
        DbConnection want = connection;
        want.password.clear();
        compareWhole(back, want);
        // The program's own write at its end keeps the section.
        { TGlobal g(path); QCOMPARE(g.str_skr, QStringLiteral("张三")); }
        QVERIFY(DbConnection::read(path, &back, &error));
        compareWhole(back, want);
    }

    // Switching back to the file: the server's lines may stay, the engine
    // decides.
    void switchingBackToTheFile()
    {
        ScratchDir dir;
        const QString path = dir.file(QStringLiteral("mtrfee.ini"));
        QVERIFY(server("srv", 5432, "db", "u").write(path));
        QVERIFY(DbConnection().write(path));
        DbConnection back = server("x", 1, "x", "x");
        QString error;
        QVERIFY2(DbConnection::read(path, &back, &error), qPrintable(error));
        compareWhole(back, DbConnection());
    }

    // What the file cannot keep is refused with the reason, and the file is
    // left as it was.
    void refusedWrites_data()
    {
        QTest::addColumn<DbConnection>("connection");
        QTest::addColumn<bool>("blockedFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a character outside GBK") << server("srv", 5432, QStringLiteral("收费😀"), "u") << false
                                                 << QStringLiteral("中的字符 😀");
        QTest::newRow("a line break") << server("srv", 5432, "db", "u\nx") << false << QStringLiteral("不能换行");
        QTest::newRow("folder cannot be made") << server("srv", 5432, "db", "u") << true
                                               << QStringLiteral("无法写入设置文件");
    }
    void refusedWrites()
    {
        QFETCH(DbConnection, connection);
        QFETCH(bool, blockedFolder);
        QFETCH(QString, reason);
        ScratchDir dir;
        QString path = dir.file(QStringLiteral("mtrfee.ini"));
        { TGlobal g(path); }
        if (blockedFolder)   // its folder's name is taken by a plain file
            path = dir.file(QStringLiteral("mtrfee.ini/mtrfee.ini"));
        const QByteArray before = readFile(dir.file(QStringLiteral("mtrfee.ini")));
        QString error;
        QVERIFY(!connection.write(path, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(readFile(dir.file(QStringLiteral("mtrfee.ini"))), before);
    }
};

QTEST_GUILESS_MAIN(DbConnectionTest)
#include "test_dbconnection.moc"
