// Where the data lives, decided at the start: "--database" over the
// settings file's section, and a server reached before the login (its
// password asked, the connection dialog offered when it cannot be reached).
#include "app/startup.h"
#include "common/apptitle.h"
#include "recordingdialogs.h"
#include "scratchdir.h"

#include <QStringEncoder>
#include <QTest>

// Both types are registered so that QTest columns can carry a connection and an optional address.
Q_DECLARE_METATYPE(DbConnection)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A PostgreSQL connection with only the given fields set; the password is empty unless one is
// passed, like a section that holds none.
DbConnection server(const QString &host, const QString &database, const QString &user, const QString &password = {})
{
    DbConnection c;
    c.engine = DbConnection::Engine::PostgreSQL;
    c.host = host;
    c.database = database;
    c.user = user;
    c.password = password;
    return c;
}

// Connection failures in the wording of libpq and the server, fed to the code under test as a
// server's answers.
const QString kNoPassword = QStringLiteral("connection to server at \"srv\" (10.0.0.5), port 5432 failed: "
                                           "fe_sendauth: no password supplied");
const QString kWrongPassword = QStringLiteral("connection to server at \"srv\" (10.0.0.5), port 5432 failed: "
                                              "FATAL:  password authentication failed for user \"kasse\"");
const QString kRefused = QStringLiteral("connection to server at \"srv\" (10.0.0.5), port 5432 failed: "
                                        "Connection refused\n\tIs the server running on that host?");

// A server that answers from a script: each try takes the next answer
// ("" = connected), and records the connection it was given.
struct ScriptedServer
{
    QStringList answers;
    QList<DbConnection> tried;
    QList<std::optional<DbConnection>> edits;   // what the dialog saves, in turn
    int dialogs = 0;

    // Builds the ServerReach hooks that Startup calls. The lambdas capture this, so the
    // ScriptedServer must outlive the reach call.
    Startup::ServerReach reach()
    {
        Startup::ServerReach how;
        // Each try records the connection and takes the next scripted answer. Once the script is
        // empty, every try is refused with kRefused; an empty answer means connected.
        how.tryConnection = [this](const DbConnection &c, QString *why) {
            tried << c;
            *why = answers.isEmpty() ? kRefused : answers.takeFirst();
            return why->isEmpty();
        };
        // Each dialog shown is counted; with no queued edit it returns nullopt, which stands for a
        // dialog left without saving.
        how.editConnection = [this](const DbConnection &) -> std::optional<DbConnection> {
            ++dialogs;
            return edits.isEmpty() ? std::nullopt : edits.takeFirst();
        };
        return how;
    }
};

} // namespace

class ConnectStartTest : public QObject
{
    Q_OBJECT

private slots:
    void databaseOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("none") << QStringList{"mtrfee"} << std::optional<QString>() << "";
        // Without --database the result is an empty optional, even among Qt's own options such as
        // -style.
        QTest::newRow("Qt's own options only") << QStringList{"mtrfee", "-style", "fusion"}
                                               << std::optional<QString>() << "";
        QTest::newRow("two words") << QStringList{"mtrfee", "--database", "postgresql://srv/db"}
                                   << std::optional<QString>("postgresql://srv/db") << "";
        QTest::newRow("with =") << QStringList{"mtrfee", "--database=/data/x.db"}
                                << std::optional<QString>("/data/x.db") << "";
        QTest::newRow("after other options") << QStringList{"mtrfee", "-style", "fusion", "--database", "x.db"}
                                             << std::optional<QString>("x.db") << "";
        // The first argument is taken as the program's name, so a lone --database there is no
        // option at all.
        QTest::newRow("the program's name is not an option") << QStringList{"--database"} << std::optional<QString>()
                                                              << "";
        QTest::newRow("no address") << QStringList{"mtrfee", "--database"} << std::optional<QString>()
                                    << QStringLiteral("后面需要数据库地址");
        // An option in the place of the address counts as no address.
        QTest::newRow("another option where the address goes")
            << QStringList{"mtrfee", "--database", "--version"} << std::optional<QString>()
            << QStringLiteral("后面需要数据库地址");
        QTest::newRow("twice") << QStringList{"mtrfee", "--database=a.db", "--database", "b.db"}
                               << std::optional<QString>() << QStringLiteral("只能给出一次");
    }
    void databaseOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, url);
        QFETCH(QString, reason);
        // got starts as a marker, so the rows without an option prove that the call writes an
        // empty optional rather than leaving the value alone.
        std::optional<QString> got = QStringLiteral("untouched");
        QString error;
        const bool ok = Startup::databaseOption(arguments, &got, &error);
        // ok must be true exactly when the row expects no reason; failures are checked only by
        // words of the message.
        QCOMPARE(ok, reason.isEmpty());
        if (ok)
            QCOMPARE(got, url);
        else
            QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // The option wins over the settings file; a file without the section
    // is the program's own database as before.
    void chooseConnection_data()
    {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<QString>("section");
        QTest::addColumn<DbConnection>("want");
        QTest::addColumn<QString>("reason");
        const QString srvSection = QStringLiteral("[数据库]\nengine=postgresql\nhost=srv\ndatabase=mtrfee\nuser=kasse\n");
        DbConnection other;
        other.file = QStringLiteral("/data/x.db");
        // An empty settings file gives a default DbConnection, the program's own database file.
        QTest::newRow("nothing: the program's own file") << std::optional<QString>() << "" << DbConnection() << "";
        QTest::newRow("the section") << std::optional<QString>() << srvSection << server("srv", "mtrfee", "kasse") << "";
        // sqlite:/data/x.db and the bare path /data/x.db both give the same file connection.
        QTest::newRow("the option over the section")
            << std::optional<QString>("sqlite:/data/x.db") << srvSection << other << "";
        QTest::newRow("a wrong option, whatever the section")
            << std::optional<QString>("ftp://srv/x") << srvSection << DbConnection()
            << QStringLiteral("无法使用命令行参数 --database 给出的数据库");
        // A server section without a database and user is refused, and the message offers deleting
        // the section.
        QTest::newRow("a wrong section") << std::optional<QString>() << "[数据库]\nengine=postgresql\nhost=srv\n"
                                         << DbConnection() << QStringLiteral("删除这一节以使用本机数据库文件");
        // With an option the section does not matter, so even an unknown engine in it is accepted.
        QTest::newRow("a wrong section, but the option") << std::optional<QString>("/data/x.db")
                                                         << "[数据库]\nengine=nonsense\n" << other << "";
    }
    void chooseConnection()
    {
        QFETCH(std::optional<QString>, url);
        QFETCH(QString, section);
        QFETCH(DbConnection, want);
        QFETCH(QString, reason);
        ScratchDir dir;
        const QString ini = dir.file(QStringLiteral("mtrfee.ini"));
        // The settings file is written in GBK, the only text it holds.
        writeFile(ini, QStringEncoder("GBK")(section));
        DbConnection got;
        QString message;
        const bool ok = Startup::chooseConnection(url, ini, &got, &message);
        QCOMPARE(ok, reason.isEmpty());
        if (ok)
            QVERIFY(got == want);
        else
            QVERIFY2(message.contains(reason), qPrintable(message));
    }

    // libpq's and the server's words for a missing or refused password.
    void passwordWords_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("refused");
        // Only the missing password counts as needing one. A wrong password counts as refused both
        // in English and in the server's Chinese, and a refused connection or a missing database
        // is neither.
        QTest::newRow("none given") << kNoPassword << true << false;
        QTest::newRow("wrong one") << kWrongPassword << false << true;
        QTest::newRow("wrong one, server speaks Chinese")
            << QStringLiteral("FATAL:  用户 \"kasse\" Password 认证失败") << false << true;
        QTest::newRow("refused connection") << kRefused << false << false;
        QTest::newRow("no such database") << QStringLiteral("FATAL:  database \"mtrfee\" does not exist") << false << false;
    }
    void passwordWords()
    {
        QFETCH(QString, error);
        QFETCH(bool, missing);
        QFETCH(bool, refused);
        QCOMPARE(Startup::needsPassword(error), missing);
        QCOMPARE(Startup::passwordRefused(error), refused);
    }

    // What the start does with a server, answer by answer.
    void reachServer_data()
    {
        QTest::addColumn<QStringList>("answers");       // the server's, in turn ("" connected)
        QTest::addColumn<QStringList>("typed");         // passwords typed, in turn
        QTest::addColumn<QList<bool>>("questions");     // answers to "是否修改数据库连接？"
        QTest::addColumn<int>("edits");                 // how many dialog saves there are (to srv2)
        QTest::addColumn<bool>("reached");
        QTest::addColumn<QString>("password");          // the password that worked
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("dialogs");
        // Each row traces one exchange. In the wrong-password row the first try lacks a password,
        // falsch is refused and geheim connects, so three tries end with geheim.
        QTest::newRow("reached at once") << QStringList{""} << QStringList{} << QList<bool>{} << 0 << true << "" << 1 << 0;
        // A missing password asks for one and tries again with it.
        QTest::newRow("password asked, then reached")
            << QStringList{kNoPassword, ""} << QStringList{"geheim"} << QList<bool>{} << 0 << true << "geheim" << 2 << 0;
        QTest::newRow("wrong password, asked again")
            << QStringList{kNoPassword, kWrongPassword, ""} << QStringList{"falsch", "geheim"} << QList<bool>{} << 0
            << true << "geheim" << 3 << 0;
        QTest::newRow("password box cancelled") << QStringList{kNoPassword} << QStringList{} << QList<bool>{} << 0
                                                << false << "" << 1 << 0;
        // An empty typed password ends the start as a cancel would: one try, not reached.
        QTest::newRow("empty password is no password") << QStringList{kNoPassword} << QStringList{""} << QList<bool>{}
                                                       << 0 << false << "" << 1 << 0;
        QTest::newRow("unreachable, not mended") << QStringList{kRefused} << QStringList{} << QList<bool>{false} << 0
                                                 << false << "" << 1 << 0;
        // Answering yes opens the dialog; with no queued edit it returns nothing, and the start
        // gives up after one dialog.
        QTest::newRow("unreachable, dialog left without saving")
            << QStringList{kRefused} << QStringList{} << QList<bool>{true} << 0 << false << "" << 1 << 1;
        QTest::newRow("unreachable, mended in the dialog")
            << QStringList{kRefused, ""} << QStringList{} << QList<bool>{true} << 1 << true << "" << 2 << 1;
        // The mended connection to srv2 is refused too, and the question asked again is answered
        // no, so there are two tries and still one dialog.
        QTest::newRow("mended, still unreachable, given up")
            << QStringList{kRefused, kRefused} << QStringList{} << QList<bool>{true, false} << 1 << false << "" << 2 << 1;
    }
    void reachServer()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, questions);
        QFETCH(int, edits);
        QFETCH(bool, reached);
        QFETCH(QString, password);
        QFETCH(int, tries);
        QFETCH(int, dialogs);
        RecordingDialogs boxes;
        for (const QString &t : typed)
            boxes.type(t);
        for (bool yes : questions)
            boxes.answer(yes);
        // Any question beyond the scripted answers is declined.
        boxes.setDefaultAnswer(false);
        ScriptedServer srv;
        srv.answers = answers;
        // The connection each dialog save returns, with its own password im-dialog.
        const DbConnection mended = server("srv2", "mtrfee", "kasse", "im-dialog");
        for (int i = 0; i < edits; ++i)
            srv.edits << mended;

        DbConnection c = server("srv", "mtrfee", "kasse");
        // reachServer may replace c in place, and the password check below reads it afterwards.
        QCOMPARE(Startup::reachServer(&c, srv.reach()), reached);
        QCOMPARE(srv.tried.size(), tries);
        QCOMPARE(srv.dialogs, dialogs);
        // When the dialog mended the connection, the password kept is the dialog's, not one that
        // was typed.
        if (reached)
            QCOMPARE(c.password, edits ? mended.password : password);
        // Each password box is masked and names the server and the user.
        for (const Dialogs::Shown &box : boxes.shown()) {
            // The connection carries no port, yet the box is expected to show srv:5432.
            if (box.kind == Dialogs::Kind::Text) {
                QVERIFY(box.masked);
                QVERIFY2(box.text.contains(QStringLiteral("服务器 srv:5432 上的数据库 mtrfee")) && box.text.contains("kasse"),
                         qPrintable(box.text));
            }
            if (box.kind == Dialogs::Kind::Question)
                QVERIFY2(box.text.contains(QStringLiteral("无法连接数据库服务器")) && box.text.contains("Connection refused"),
                         qPrintable(box.text));
        }
        // The password typed is tried as typed.
        for (int i = 0; i < srv.tried.size(); ++i)
            if (i > 0 && srv.tried.at(i).host == QLatin1String("srv"))
                QCOMPARE(srv.tried.at(i).password, typed.value(i - 1));
        // A refused password says so before asking again.
        const QStringList asked = boxes.texts(Dialogs::Kind::Text);
        // Only the first password box asks plainly; each later one starts with 密码不正确.
        for (int i = 0; i < asked.size(); ++i)
            QCOMPARE(asked.at(i).startsWith(QStringLiteral("密码不正确")), i > 0);
    }

    // A file needs nothing before the login: the data module opens it.
    void aFileIsNotTried()
    {
        ScriptedServer srv;
        DbConnection c;
        // A default DbConnection is a file, accepted without a single try.
        QVERIFY(Startup::reachServer(&c, srv.reach()));
        QCOMPARE(srv.tried.size(), 0);
        // Mended to a file in the dialog, it is not tried either.
        RecordingDialogs boxes;
        boxes.answer(true);
        // The empty script refuses srv and the question is answered yes. The dialog then returns a
        // file connection, which is accepted untried, so there is one try in all.
        srv.edits << DbConnection();
        DbConnection s = server("srv", "db", "u");
        QVERIFY(Startup::reachServer(&s, srv.reach()));
        QVERIFY(!s.isServer());
        QCOMPARE(srv.tried.size(), 1);
    }

    void titleWithPlace()
    {
        const QString title = AppTitle::kWindowTitle;
        // A file connection, default or named, leaves the title unchanged.
        QCOMPARE(Startup::titleWithPlace(title, DbConnection()), title);
        DbConnection file;
        file.file = QStringLiteral("/data/x.db");
        QCOMPARE(Startup::titleWithPlace(title, file), title);
        const DbConnection srv = server("srv", "mtrfee", "kasse", "secret");
        const QString shown = Startup::titleWithPlace(title, srv);
        // A server adds host, port, database and user, but never the password.
        QCOMPARE(shown, title + QStringLiteral(" — 服务器 srv:5432 上的数据库 mtrfee（用户 kasse）"));
        // Set again (the window sets its caption after the login), it is not doubled.
        QCOMPARE(Startup::titleWithPlace(shown, srv), shown);
    }
};

// Runs as a test application without a GUI.
QTEST_GUILESS_MAIN(ConnectStartTest)
#include "test_connectstart.moc"
