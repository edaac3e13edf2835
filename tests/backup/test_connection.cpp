// "数据库连接": the dialog's fields and the connection they make, its test
// and save buttons, and the maintenance tab's button that only an
// administrator may use.
#include "backup/connectionfields.h"
#include "backup/formsjklj.h"
#include "backup/helptab.h"
#include "data/dataevents.h"
#include "data/operators.h"
#include "settings/global.h"
#include "controls.h"
#include "recordingdialogs.h"
#include "scratchdir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

// Registering these types lets QTest::addColumn and QFETCH carry the fields, the connection and
// the role as data columns in the tests below.
Q_DECLARE_METATYPE(ConnectionFields::Fields)
Q_DECLARE_METATYPE(DbConnection)
Q_DECLARE_METATYPE(Operators::Role)

namespace {

using Fields = ConnectionFields::Fields;

// Builds the dialog's fields as typed with the server kind chosen. The password defaults to empty,
// so rows that don't care about it can leave it out.
Fields serverFields(const QString &host, int port, const QString &database, const QString &user,
                    const QString &password = {})
{
    Fields f;
    f.server = true;
    f.host = host;
    f.port = port;
    f.database = database;
    f.user = user;
    f.password = password;
    return f;
}

// Builds the PostgreSQL connection that the matching server fields should turn into. Data rows can
// then place the input and the expected result side by side with the same arguments.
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

// The dialog at its own size, when screenshots are asked for.
void shotOfDialog(QWidget *dialog, const QString &name)
{
    // Screenshots are taken only when MTRFEE_SHOT_DIR names a folder. Otherwise the dialog is
    // never shown and ordinary runs stay off screen.
    const QString dir = qEnvironmentVariable("MTRFEE_SHOT_DIR");
    if (dir.isEmpty())
        return;
    dialog->show();
    dialog->raise();
    // The wait gives the shown window time to be laid out and painted, so grab() does not capture
    // an empty frame.
    QTest::qWait(400);
    dialog->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Each slot builds its own dialog or tab, and each slot that reads or writes settings makes a
// scratch folder and records the messages it says. Nothing carries over between slots.
class ConnectionDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // The fields as typed, and the connection they make or why not.
    void fieldsToConnection_data()
    {
        // An empty reason means the conversion must succeed and give want. A non-empty reason is a
        // fragment the error message must contain, and then want is not compared.
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<DbConnection>("want");
        QTest::addColumn<QString>("reason");
        // Default fields choose neither a file nor a server, which maps to the default connection,
        // the program's own file.
        Fields ownFile;
        Fields otherFile;
        // The blanks around the path and the "./" part must go: "  /data/./qmvDemo.db " becomes
        // "/data/qmvDemo.db".
        otherFile.file = QStringLiteral("  /data/./qmvDemo.db ");
        DbConnection other;
        other.file = QStringLiteral("/data/qmvDemo.db");
        // The server fields are filled and then the file kind is chosen. The leftovers must be
        // ignored, and with no file named the result is the default connection.
        Fields fileWithServerLeftOver = serverFields("srv", 5432, "db", "u", "pw");
        fileWithServerLeftOver.server = false;

        QTest::newRow("the program's own file") << ownFile << DbConnection() << "";
        QTest::newRow("another file, blanks around") << otherFile << other << "";
        QTest::newRow("the file chosen, the server's fields ignored") << fileWithServerLeftOver << DbConnection() << "";
        // Host, database and user are trimmed, while the password keeps its blanks exactly as
        // typed: " pass word " stays " pass word ".
        QTest::newRow("server, blanks trimmed, password as typed")
            << serverFields(" 192.168.1.10 ", 5433, " mtrfee ", " kasse ", " pass word ")
            << server("192.168.1.10", 5433, "mtrfee", "kasse", " pass word ") << "";
        // The host is lowercased, "KASSE-PC" becomes "kasse-pc", and an empty user is accepted.
        QTest::newRow("server name in capitals") << serverFields("KASSE-PC", 5432, "mtrfee", "")
                                                 << server("kasse-pc", 5432, "mtrfee", "") << "";
        QTest::newRow("Chinese database") << serverFields("srv", 5432, QStringLiteral("收费"), "u")
                                          << server("srv", 5432, QStringLiteral("收费"), "u") << "";
        // A host made only of blanks counts as missing.
        QTest::newRow("no server") << serverFields("  ", 5432, "db", "u") << DbConnection()
                                   << QStringLiteral("请填写服务器");
        QTest::newRow("no database") << serverFields("srv", 5432, "", "u") << DbConnection()
                                     << QStringLiteral("请填写数据库名");
        // The reason is matched with contains(), so the fragment "端口" is enough for the message
        // about port 0.
        QTest::newRow("port 0") << serverFields("srv", 0, "db", "u") << DbConnection() << QStringLiteral("端口");
        // A blank inside the host is refused, and the message quotes the name as typed.
        QTest::newRow("blank in the server name") << serverFields("my srv", 5432, "db", "u") << DbConnection()
                                                  << QStringLiteral("服务器 my srv 的写法不正确");
        QTest::newRow("slash in the database") << serverFields("srv", 5432, "a/b", "u") << DbConnection()
                                               << QStringLiteral("数据库名不能含有“/”");
    }
    void fieldsToConnection()
    {
        QFETCH(Fields, fields);
        QFETCH(DbConnection, want);
        QFETCH(QString, reason);
        DbConnection got;
        QString error;
        // On a failing row only the refusal and its message are checked, and the test returns
        // before comparing connections.
        const bool ok = ConnectionFields::toConnection(fields, &got, &error);
        if (!reason.isEmpty()) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(reason), qPrintable(error));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QVERIFY(got == want);
        // The password is also compared on its own, so the row holds whether or not == looks at
        // it.
        QCOMPARE(got.password, want.password);
    }

    // A connection shown in the dialog comes back out of its fields, and
    // only the chosen kind's fields can be typed into.
    void dialogShowsAndGivesBack_data()
    {
        QTest::addColumn<DbConnection>("connection");
        DbConnection file;
        file.file = QStringLiteral("/data/qmvDemo.db");
        QTest::newRow("the program's own file") << DbConnection();
        QTest::newRow("another file") << file;
        QTest::newRow("server with password") << server("srv", 5433, QStringLiteral("收费"), "kasse", "geheim");
        QTest::newRow("server, no user") << server("10.0.0.5", 5432, "mtrfee", "");
    }
    void dialogShowsAndGivesBack()
    {
        QFETCH(DbConnection, connection);
        ScratchDir dir;
        TFormSjklj dialog;
        // The connection goes in through setConnection and comes back through the dialog's fields
        // and the same toConnection used above, so the two sides must agree on every field.
        dialog.setConnection(connection);
        DbConnection back;
        QString error;
        QVERIFY2(ConnectionFields::toConnection(dialog.fields(), &back, &error), qPrintable(error));
        QVERIFY(back == connection);
        QCOMPARE(back.password, connection.password);

        // The kind decides the gating. The file edit is enabled only for a file connection, and
        // host, database, user, password and port are enabled only for a server.
        const bool isServer = connection.isServer();
        QCOMPARE(control<QRadioButton>(&dialog, "rbServer")->isChecked(), isServer);
        QCOMPARE(control<QLineEdit>(&dialog, "editFile")->isEnabled(), !isServer);
        for (const char *name : {"editHost", "editDatabase", "editUser", "editPassword"})
            QCOMPARE(control<QLineEdit>(&dialog, name)->isEnabled(), isServer);
        QCOMPARE(control<QSpinBox>(&dialog, "spinPort")->isEnabled(), isServer);
        // The password edit is masked for either kind, even while it is disabled.
        QCOMPARE(control<QLineEdit>(&dialog, "editPassword")->echoMode(), QLineEdit::Password);
    }

    // Typed in, tested, saved: the section in the settings file (never the
    // password), the clerk told when it takes effect, the password kept for
    // this run.
    void typedTestedAndSaved()
    {
        ScratchDir dir;
        RecordingDialogs dialogs;
        const QString ini = dir.file(QStringLiteral("mtrfee.ini"));
        { TGlobal g(ini); g.str_skr = QStringLiteral("张三"); }
        const QByteArray settingsBefore = readFile(ini);

        TFormSjklj dialog;
        dialog.settingsPath = ini;
        QList<DbConnection> tried;
        QString refusal;
        // The stub records every connection tried and fails with the refusal text when that text
        // is set, so no server is needed. It starts out empty, meaning success.
        dialog.tryConnection = [&](const DbConnection &c, QString *why) {
            tried << c;
            *why = refusal;
            return refusal.isEmpty();
        };
        // The port starts at 5432 before anything is typed.
        QCOMPARE(control<QSpinBox>(&dialog, "spinPort")->value(), 5432);
        control<QRadioButton>(&dialog, "rbServer")->setChecked(true);
        QTest::keyClicks(control<QLineEdit>(&dialog, "editHost"), QStringLiteral("192.168.1.10"));
        control<QSpinBox>(&dialog, "spinPort")->setValue(5433);
        QTest::keyClicks(control<QLineEdit>(&dialog, "editDatabase"), QStringLiteral("mtrfee"));
        QTest::keyClicks(control<QLineEdit>(&dialog, "editUser"), QStringLiteral("kasse"));
        QTest::keyClicks(control<QLineEdit>(&dialog, "editPassword"), QStringLiteral("geheim-42"));
        shotOfDialog(&dialog, QStringLiteral("connection-dialog"));
        const DbConnection want = server("192.168.1.10", 5433, "mtrfee", "kasse", "geheim-42");

        // The first test succeeds: exactly one connection is tried, with the typed password, and
        // the kConnected message is said.
        QTest::mouseClick(control<QPushButton>(&dialog, "btnTest"), Qt::LeftButton);
        QCOMPARE(tried.size(), 1);
        QVERIFY(tried.first() == want);
        QCOMPARE(tried.first().password, QStringLiteral("geheim-42"));
        QCOMPARE(dialogs.last(), ConnectionFields::kConnected);

        // With a refusal set, the second test says "无法连接" followed by the server's own text.
        refusal = QStringLiteral("connection to server at \"192.168.1.10\", port 5433 failed: Connection refused");
        QTest::mouseClick(control<QPushButton>(&dialog, "btnTest"), Qt::LeftButton);
        QVERIFY2(dialogs.last().startsWith(QStringLiteral("无法连接")) && dialogs.last().contains(refusal),
                 qPrintable(dialogs.last()));
        // Testing writes nothing.
        QCOMPARE(readFile(ini), settingsBefore);

        // Saving accepts the dialog, keeps the password in saved() for this run, and appends the
        // section after the earlier settings. The password does not reach the file, so reading it
        // back gives an empty password.
        QTest::mouseClick(control<QPushButton>(&dialog, "btnSave"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY2(dialogs.last().contains(ConnectionFields::kTakesEffectAtRestart), qPrintable(dialogs.last()));
        QVERIFY(dialog.saved() == want);
        QCOMPARE(dialog.saved().password, QStringLiteral("geheim-42"));
        const QByteArray written = readFile(ini);
        QVERIFY(written.startsWith(settingsBefore));
        QVERIFY(!written.contains("geheim"));
        DbConnection read;
        QString error;
        QVERIFY2(DbConnection::read(ini, &read, &error), qPrintable(error));
        QVERIFY(read == want);
        QVERIFY(read.password.isEmpty());
        // The count is still two from the two tests, which shows the save did not try a
        // connection.
        QCOMPARE(tried.size(), 2);   // saving does not try
    }

    // A field that is wrong stops both buttons before anything is tried or
    // written.
    void wrongFieldsStopTheButtons()
    {
        ScratchDir dir;
        RecordingDialogs dialogs;
        const QString ini = dir.file(QStringLiteral("mtrfee.ini"));
        { TGlobal g(ini); }
        const QByteArray before = readFile(ini);
        TFormSjklj dialog;
        dialog.settingsPath = ini;
        int tries = 0;
        // If the stub were ever reached it would succeed and count up, so a count of zero shows
        // that neither button got as far as trying.
        dialog.tryConnection = [&](const DbConnection &, QString *) { return ++tries > 0; };
        control<QRadioButton>(&dialog, "rbServer")->setChecked(true);
        QTest::keyClicks(control<QLineEdit>(&dialog, "editHost"), QStringLiteral("srv"));
        // Only the host is typed. Each button must stop at the missing database with exactly that
        // one message, and the messages are cleared between the two clicks.
        for (const char *button : {"btnTest", "btnSave"}) {
            dialogs.clear();
            QTest::mouseClick(control<QPushButton>(&dialog, button), Qt::LeftButton);
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("请填写数据库名。")});
        }
        QCOMPARE(tries, 0);
        QCOMPARE(readFile(ini), before);
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    // A settings file that cannot be written: said, nothing changed, the
    // dialog stays open.
    void unwritableSettingsAreSaid()
    {
        ScratchDir dir;
        RecordingDialogs dialogs;
        TFormSjklj dialog;
        // The folder does not exist, so the save cannot write the file.
        dialog.settingsPath = dir.file(QStringLiteral("no/such/folder/mtrfee.ini"));
        control<QRadioButton>(&dialog, "rbServer")->setChecked(true);
        QTest::keyClicks(control<QLineEdit>(&dialog, "editHost"), QStringLiteral("srv"));
        QTest::keyClicks(control<QLineEdit>(&dialog, "editDatabase"), QStringLiteral("db"));
        QTest::mouseClick(control<QPushButton>(&dialog, "btnSave"), Qt::LeftButton);
        QVERIFY2(dialogs.last().startsWith(QStringLiteral("数据库连接没有保存。")), qPrintable(dialogs.last()));
        QVERIFY(dialog.result() != QDialog::Accepted);
        // The failed save creates no file at that path.
        QVERIFY(!QFileInfo::exists(dialog.settingsPath));
    }

    // Only an administrator opens the dialog from the maintenance tab; the
    // others see the button closed and why. A change of operator gates it
    // again.
    void onlyAnAdministrator_data()
    {
        QTest::addColumn<Operators::Role>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("管理员") << Operators::Role::Admin << true;
        QTest::newRow("收费员") << Operators::Role::Clerk << false;
        QTest::newRow("财务") << Operators::Role::Finance << false;
    }
    void onlyAnAdministrator()
    {
        QFETCH(Operators::Role, role);
        QFETCH(bool, allowed);
        ScratchDir dir;
        RecordingDialogs dialogs;
        // The server connection is written to the default settings path, which the tab's dialog is
        // expected to show.
        const QString ini = TGlobal::defaultPath();
        QVERIFY(server("srv", 5433, "mtrfee", "kasse").write(ini));

        // The tab is built under an administrator, so its button starts enabled.
        Operators::Scope admin({QStringLiteral("admin"), QStringLiteral("管理员甲"), Operators::Role::Admin});
        THelpTab tab;
        QList<DbConnection> shown;
        // Instead of showing the dialog, the hook turns the dialog's fields into a connection and
        // records it. This counts how often the dialog is reached and what it shows.
        tab.runConnectionDialog = [&](TFormSjklj *dialog) {
            DbConnection c;
            QString why;
            QVERIFY(ConnectionFields::toConnection(dialog->fields(), &c, &why));
            shown << c;
        };
        QPushButton *button = control<QPushButton>(&tab, "btnDatabaseConnection");
        QCOMPARE(button, tab.connectionButton());
        QCOMPARE(button->text(), QStringLiteral("数据库连接…"));
        QVERIFY(button->isEnabled());

        // Only the operatorChanged signal makes the tab gate the button again for the new role.
        Operators::Scope who({QStringLiteral("x"), QStringLiteral("某人"), role});
        emit DataEvents().operatorChanged();
        QCOMPARE(button->isEnabled(), allowed);
        QCOMPARE(button->toolTip().isEmpty(), allowed);
        if (!allowed)
            QCOMPARE(button->toolTip(), ConnectionFields::refusalText(role));
        // A disabled QPushButton ignores the mouse, so for a refused role this click reaches
        // nothing.
        QTest::mouseClick(button, Qt::LeftButton);
        // Reached another way (a key, a stale window), the refusal is said.
        tab.connectionClick();
        // An allowed role reaches the dialog twice, once by click and once by the direct call. A
        // refused role gets one message from the direct call only, and it names the role.
        if (allowed) {
            // It shows the section the next start uses.
            QCOMPARE(shown.size(), 2);
            QVERIFY(shown.first() == server("srv", 5433, "mtrfee", "kasse"));
            QCOMPARE(dialogs.count(), 0);
        } else {
            QCOMPARE(shown.size(), 0);
            QCOMPARE(dialogs.texts(), QStringList{ConnectionFields::refusalText(role)});
            QVERIFY(dialogs.last().contains(Operators::roleText(role)));
        }
    }
};

QTEST_MAIN(ConnectionDialogTest)
#include "test_connection.moc"
