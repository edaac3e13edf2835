/*
 * Drives the login dialog TFormdl and the password dialog TFormmmxg against a fresh database. Each
 * test fills their controls by object name and calls the button handlers directly.
 * RecordingDialogs captures the message boxes, so tests compare their texts instead of showing
 * them. Employees are added either through Employees::add, which checks the operator's role, or by
 * raw SQL through addEmployee, which stores a hashed password and no role. cleanup restores the
 * administrator as current operator, so a clerk logged in by one test never becomes the operator
 * of the next.
 */
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/operators.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "login/formdl.h"
#include "login/formmmxg.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "controls.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QLabel>

namespace {

// Reads the stored mm column straight from zgxxb, bypassing Employees, so a test can inspect the
// stored form of the password itself rather than only whether a password matches.
QString passwordOf(const QString &py)
{
    return TestSql::value(QStringLiteral("select mm from zgxxb where py= :py"), {{"py", py}}).toString();
}

// Inserts an employee the way a database from before roles holds one: the password is hashed
// through Passwords::hash, but no role is written, which the login treats as administrator (see
// the no role stored row).
void addEmployee(const QString &name, const QString &code, const QString &password)
{
    DemoDM().qup.run(QStringLiteral("insert into zgxxb(zgxm, py, mm, bz) values(:zgxm, :py, :mm, '抄表人')"),
                     {{"zgxm", name}, {"py", code}, {"mm", Passwords::hash(password)}});
}

// Collects the combo box's item texts in order, i.e. the codes the dialog offered, not whatever
// was typed into its edit field.
QStringList codeList(const TFormdl &dlg)
{
    QStringList out;
    for (int i = 0; i < control<QComboBox>(&dlg, "ComboBox1")->count(); ++i)
        out << control<QComboBox>(&dlg, "ComboBox1")->itemText(i);
    return out;
}

} // namespace

// Tests create ScratchDir first, then TDemoDM, then RecordingDialogs and the dialogs. Locals are
// destroyed in reverse, so the dialogs go before the data module and the data module before the
// folder.
class LoginTest : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts, as the program does, with the administrator of a new
    // database as the operator, and leaves it so.
    void cleanup()
    {
        // Built from Schema constants rather than loaded, because the test's database object was
        // already destroyed when its function returned, before cleanup runs.
        Operators::setCurrent({Schema::kFirstEmployeeCode, Schema::kFirstEmployeeName, Operators::Role::Admin});
    }

    // The employee who logs in is the operator of the session, with his
    // stored role (none stored: an administrator); the screens are told.
    // A failed login changes nothing.
    void loginMakesTheEmployeeTheOperator_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        // typed is what goes into the code box and may differ in case from the stored code (ZS
        // finds zs). code, name and role are what Operators::current() must hold afterwards.
        QTest::newRow("clerk") << "ZS" << "zs-pw" << "zs" << "张三" << "收费员";
        QTest::newRow("finance") << "kj" << "kj-pw" << "kj" << "李会计" << "财务";
        QTest::newRow("no role stored") << "old" << "old-pw" << "old" << "老员工" << "管理员";
        // A wrong password must leave the operator cleanup set. The test tells failure from
        // success only by the expected code being kFirstEmployeeCode, which no other row uses.
        QTest::newRow("wrong password") << "zs" << "nope" << Schema::kFirstEmployeeCode << Schema::kFirstEmployeeName << "管理员";
    }
    void loginMakesTheEmployeeTheOperator()
    {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, role);
        ScratchDir dir;
        TDemoDM dm;
        QVERIFY(dm.open());
        // Each entry is name, code, role text. roleOf is dereferenced unchecked, so every role
        // text here must be one it knows. The password is the code plus -pw, matching the data
        // rows.
        const char *const people[][3] = {{"张三", "zs", "收费员"}, {"李会计", "kj", "财务"}};
        for (const auto &p : people)
            Employees::add(dm, {QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QStringLiteral("收款人"),
                                QString::fromUtf8(p[1]) + QStringLiteral("-pw"), *Operators::roleOf(QString::fromUtf8(p[2]))});
        addEmployee(QStringLiteral("老员工"), QStringLiteral("old"), QStringLiteral("old-pw"));   // as before roles
        RecordingDialogs dlg;
        TFormdl login;
        // FormShow runs the dialog's preparation; listsCodesAndLogsInIgnoringCase shows it opening
        // the database and filling the code list.
        login.FormShow();
        // Attached after FormShow, so only an operatorChanged raised by the click itself is
        // counted.
        QSignalSpy changed(&DataEvents(), &TDataEvents::operatorChanged);
        control<QComboBox>(&login, "ComboBox1")->setEditText(typed);
        control<QLineEdit>(&login, "Edit1")->setText(password);
        login.BitBtn1Click();
        const bool in = code != Schema::kFirstEmployeeCode;
        QCOMPARE(login.result(), in ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Exactly one operatorChanged on success, none on failure.
        QCOMPARE(changed.size(), in ? 1 : 0);
        QCOMPARE(Operators::current().code, code);
        QCOMPARE(Operators::current().name, name);
        QCOMPARE(Operators::roleText(Operators::current().role), role);
    }

    // A clerk changes his own password; another's is refused by the store
    // (the dialog shows why), and stays as it was.
    void clerkChangesOnlyHisOwnPassword_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<bool>("changed");
        QTest::newRow("his own") << "zs" << "zs-pw" << true;
        // The clerk zs is logged in, but the dialog is pointed at the first employee with that
        // employee's correct old password, so only the store's role check can stop the change.
        QTest::newRow("another's") << QString(Schema::kFirstEmployeeCode) << QString(Schema::kDefaultPassword) << false;
    }
    void clerkChangesOnlyHisOwnPassword()
    {
        QFETCH(QString, code);
        QFETCH(QString, oldPw);
        QFETCH(bool, changed);
        ScratchDir dir;
        TDemoDM dm;
        QVERIFY(dm.open());
        Employees::add(dm, {QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("收款人"), QStringLiteral("zs-pw"),
                            Operators::Role::Clerk});
        // Dereferenced unchecked, relying on the add just above having stored zs; the store then
        // sees a clerk as operator.
        Operators::setCurrent(*Operators::load(dm, QStringLiteral("zs")));
        RecordingDialogs dlg;
        TFormmmxg change;
        // The dialog edits whatever code it is given, which need not be the current operator's.
        change.setEmployeeCode(code);
        change.show();
        control<QLineEdit>(&change, "Edit1")->setText(oldPw);
        control<QLineEdit>(&change, "Edit2")->setText(QStringLiteral("neu"));
        control<QLineEdit>(&change, "Edit3")->setText(QStringLiteral("neu"));
        change.BitBtn1Click();
        // Together with the next check this shows whether the password moved: on success only neu
        // matches, on refusal only the old one.
        QCOMPARE(Employees::passwordMatches(dm, code, QStringLiteral("neu")), changed);
        QCOMPARE(Employees::passwordMatches(dm, code, oldPw), !changed);
        // last() is the most recent message; matched as a substring, with the actual text printed
        // when it fails.
        QVERIFY2(dlg.last().contains(changed ? QStringLiteral("登录密码修改成功") : QStringLiteral("您的角色（收费员）不能维护职员")),
                 qPrintable(dlg.last()));
    }

    // One run checks three things. The dialog reopens a closed database itself. The list holds
    // codes in the order shown, with nothing preselected. Code and password are both compared
    // ignoring case (ls01 finds LS01, aBC matches Abc).
    void listsCodesAndLogsInIgnoringCase()
    {
        ScratchDir dir;
        TDemoDM dm;
        RecordingDialogs dlg;
        {
            // The list comes from a database the dialog opens itself.
            QVERIFY(dm.open());
            addEmployee(QStringLiteral("李四"), QStringLiteral("LS01"), QStringLiteral("Abc"));
            dm.close();
        }
        TFormdl login;
        login.FormShow();
        QVERIFY(dm.isOpen());
        // Order matters: the first employee is listed before LS01.
        QCOMPARE(codeList(login), (QStringList{Schema::kFirstEmployeeCode, "LS01"}));
        QCOMPARE(control<QComboBox>(&login, "ComboBox1")->currentText(), QString());
        // Only containment of the default password is checked, not the label's exact wording.
        QVERIFY(control<QLabel>(&login, "Label3")->text().contains(Schema::kDefaultPassword));

        control<QComboBox>(&login, "ComboBox1")->setEditText(QStringLiteral("ls01"));
        control<QLineEdit>(&login, "Edit1")->setText(QStringLiteral("aBC"));
        login.BitBtn1Click();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        // No message box at all means the login succeeded silently.
        QCOMPARE(dlg.count(), 0);
    }

    // A failed login must neither close the dialog nor clear the typed code and password, so the
    // user can correct only what was wrong.
    void wrongPasswordKeepsDialogAndFields()
    {
        ScratchDir dir;
        TDemoDM dm;
        RecordingDialogs dlg;
        TFormdl login;
        login.show();
        QVERIFY(login.isVisible());
        control<QComboBox>(&login, "ComboBox1")->setEditText(Schema::kFirstEmployeeCode);
        control<QLineEdit>(&login, "Edit1")->setText(QStringLiteral("wrong"));
        login.BitBtn1Click();
        // texts() holds every message raised so far; exactly one is expected, the same one the
        // empty-table test expects.
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("用户编号或密码不对！")});
        QVERIFY(login.isVisible());
        QCOMPARE(control<QComboBox>(&login, "ComboBox1")->currentText(), Schema::kFirstEmployeeCode);
        QCOMPARE(control<QLineEdit>(&login, "Edit1")->text(), QStringLiteral("wrong"));

        // Enter in the password field logs in like the button.
        control<QLineEdit>(&login, "Edit1")->setText(Schema::kDefaultPassword);
        control<QLineEdit>(&login, "Edit1")->setFocus();
        QTest::keyClick(control<QLineEdit>(&login, "Edit1"), Qt::Key_Return);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        // Accepting also hides the dialog.
        QVERIFY(!login.isVisible());
    }

    // Return in the code box must move focus to the password field rather than submit: no message
    // is raised and the dialog stays visible.
    void enterInCodeFieldMovesToPassword()
    {
        ScratchDir dir;
        TDemoDM dm;
        RecordingDialogs dlg;
        TFormdl login;
        login.show();
        // Exposure and activation are needed because hasFocus is true only in the active window;
        // QTRY_VERIFY below then polls until focus moves.
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.activateWindow();
        control<QComboBox>(&login, "ComboBox1")->setFocus();
        // keyClicks types the code one key at a time, as a user would, instead of setting the
        // text.
        QTest::keyClicks(control<QComboBox>(&login, "ComboBox1"), Schema::kFirstEmployeeCode);
        QTest::keyClick(control<QComboBox>(&login, "ComboBox1"), Qt::Key_Return);
        QTRY_VERIFY(control<QLineEdit>(&login, "Edit1")->hasFocus());
        QCOMPARE(dlg.count(), 0);
        QVERIFY(login.isVisible());
    }

    // With only a password entered, the click must raise the empty-code message and return focus
    // to the code box.
    void emptyCodeIsRefused()
    {
        ScratchDir dir;
        TDemoDM dm;
        RecordingDialogs dlg;
        TFormdl login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.activateWindow();
        // Focus starts in the password field, so the final focus check proves the dialog moved it.
        control<QLineEdit>(&login, "Edit1")->setFocus();
        control<QLineEdit>(&login, "Edit1")->setText(Schema::kDefaultPassword);
        login.BitBtn1Click();
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("用户编号不能为空")});
        QVERIFY(login.isVisible());
        QTRY_VERIFY(control<QComboBox>(&login, "ComboBox1")->hasFocus());
    }

    // With zgxxb emptied nobody can log in; only BitBtn2 leaves, setting exitChosen and rejecting
    // the dialog.
    void emptyEmployeeTableLeavesOnlyExit()
    {
        ScratchDir dir;
        TDemoDM dm;
        QVERIFY(dm.open());
        // Removes every employee, including the first one a new database holds.
        TestSql::exec(QStringLiteral("delete from zgxxb"));
        RecordingDialogs dlg;
        TFormdl login;
        login.show();
        QCOMPARE(control<QComboBox>(&login, "ComboBox1")->count(), 0);
        // The first employee's code and default password no longer exist, so the failed lookup
        // must give the ordinary wrong-code-or-password message.
        control<QComboBox>(&login, "ComboBox1")->setEditText(Schema::kFirstEmployeeCode);
        control<QLineEdit>(&login, "Edit1")->setText(Schema::kDefaultPassword);
        login.BitBtn1Click();
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("用户编号或密码不对！")});
        QVERIFY(login.isVisible());
        // Esc and the window's close request do not leave it either.
        QTest::keyClick(&login, Qt::Key_Escape);
        login.close();
        QVERIFY(login.isVisible());
        // exitChosen stays false after Esc and close, so only BitBtn2 tells the caller the user
        // chose to leave.
        QVERIFY(!login.exitChosen());
        login.BitBtn2Click();
        QVERIFY(login.exitChosen());
        QCOMPARE(login.result(), int(QDialog::Rejected));
        QVERIFY(!login.isVisible());
    }

    void passwordChange_data()
    {
        // Rows follow the dialog's checks in order: all three fields filled, then new and repeat
        // equal, then the old password matching the edited employee. storedAfter is the password
        // that must match afterwards.
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("old missing") << "" << "n1" << "n1" << "密码录入不全！" << "wang";
        QTest::newRow("new missing") << "wang" << "" << "n1" << "密码录入不全！" << "wang";
        QTest::newRow("repeat missing") << "wang" << "n1" << "" << "密码录入不全！" << "wang";
        // n1 and N1 differ only in case, yet are refused: the confirmation comparison is
        // case-sensitive, unlike the old-password check.
        QTest::newRow("mismatch") << "wang" << "n1" << "N1" << "密码和确认密码不相同！" << "wang";
        // The default password belongs to the logged-in administrator, not to ww, so it counts as
        // a wrong old password.
        QTest::newRow("old of the logged-in one") << Schema::kDefaultPassword << "n1" << "n1" << "原密码输入不对！" << "wang";
        // WANG is accepted for the stored wang because the old-password check ignores case.
        QTest::newRow("success") << "WANG" << "n1" << "n1" << "登录密码修改成功！" << "n1";
    }
    void passwordChange()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, again);
        QFETCH(QString, message);
        QFETCH(QString, storedAfter);
        ScratchDir dir;
        TDemoDM dm;
        QVERIFY(dm.open());
        addEmployee(QStringLiteral("王五"), QStringLiteral("ww"), QStringLiteral("wang"));
        RecordingDialogs dlg;
        TFormmmxg change;
        change.setEmployeeCode(QStringLiteral("ww"));
        change.show();
        control<QLineEdit>(&change, "Edit1")->setText(oldPw);
        control<QLineEdit>(&change, "Edit2")->setText(newPw);
        control<QLineEdit>(&change, "Edit3")->setText(again);
        change.BitBtn1Click();
        QCOMPARE(dlg.texts(), QStringList{message});
        // Whatever the outcome, the stored value stays in hashed form.
        QVERIFY(Passwords::isHashed(passwordOf(QStringLiteral("ww"))));
        // Checked in upper case because matching ignores case: N1 matches a stored n1, WANG a
        // stored wang.
        QVERIFY(Employees::passwordMatches(dm, QStringLiteral("ww"), storedAfter.toUpper()));
        // wang still matches only when the change was refused.
        QCOMPARE(Employees::passwordMatches(dm, QStringLiteral("ww"), QStringLiteral("wang")), storedAfter == "wang");
        QVERIFY(Employees::passwordMatches(dm, Schema::kFirstEmployeeCode, Schema::kDefaultPassword)); // the other employee untouched
        // The dialog closes on success and stays open after every refusal.
        QCOMPARE(change.isVisible(), message != QStringLiteral("登录密码修改成功！"));
    }

    // An older database with plain passwords: converted at its first open,
    // and the login still ignores letter case.
    void loginAfterConversionOfAnOldDatabase()
    {
        ScratchDir dir;
        TDemoDM dm;
        // A file of version 3 as that program made it (a file of today
        // marked version 3 would be upgraded over columns it has already).
        QVERIFY(OldDatabase::write(dir.file(TDemoDM::kDatabaseFileName), 3, false));
        {
            // A separate named connection writes a plain-text password directly, as the old
            // program would, bypassing TDemoDM and its hashing.
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(dir.file(TDemoDM::kDatabaseFileName));
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec(QStringLiteral("insert into zgxxb(zgxm, py, mm, bz) values('赵六', 'zl', 'MiMa-Zhao', '收款人')")));
            old.close();
        }
        // Called after the block so q and old are destroyed first; Qt expects no object to still
        // use a connection when it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        RecordingDialogs dlg;
        TFormdl login;
        // Opening the old file here is where the conversion to hashed passwords must happen.
        login.FormShow();
        QVERIFY(!login.databaseFailed());
        QVERIFY(Passwords::isHashed(passwordOf(QStringLiteral("zl"))));
        // Code and password both differ in case from what was stored, so case-insensitive login
        // has to survive the conversion.
        control<QComboBox>(&login, "ComboBox1")->setEditText(QStringLiteral("ZL"));
        control<QLineEdit>(&login, "Edit1")->setText(QStringLiteral("mima-zhao"));
        login.BitBtn1Click();
        QCOMPARE(dlg.count(), 0);
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    // Cancelling with BitBtn2 only hides the dialog: shown again, it still holds the typed texts,
    // and nothing was reported.
    void passwordDialogKeepsItsTexts()
    {
        ScratchDir dir;
        TDemoDM dm;
        QVERIFY(dm.open());
        RecordingDialogs dlg;
        TFormmmxg change;
        change.setEmployeeCode(Schema::kFirstEmployeeCode);
        change.show();
        control<QLineEdit>(&change, "Edit1")->setText(QStringLiteral("a"));
        control<QLineEdit>(&change, "Edit2")->setText(QStringLiteral("b"));
        change.BitBtn2Click();
        QVERIFY(!change.isVisible());
        change.show();
        QCOMPARE(control<QLineEdit>(&change, "Edit1")->text(), QStringLiteral("a"));
        QCOMPARE(control<QLineEdit>(&change, "Edit2")->text(), QStringLiteral("b"));
        QCOMPARE(dlg.count(), 0);
    }
};

QTEST_MAIN(LoginTest)
#include "test_login.moc"
