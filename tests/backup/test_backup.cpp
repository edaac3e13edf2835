/*
 * Qt Test suite that drives the backup and restore dialog, its folder chooser and the help tab's
 * button through their named child widgets, against a scratch SQLite database. Each test builds a
 * Fixture, seeds households, receipts or payments through the program's own stores, clicks buttons
 * and then checks the recorded message texts, the files written, their permission bits and what
 * the program's connection reads afterwards. Backup files are read through a separate read-only
 * connection, so these checks never go through the program's own connection. Hooks on the dialogs
 * (copyFile, saveWorkbook, chooseRestoreFile, askFolderName, runDialog) replace file copying,
 * workbook writing and user prompts, so failures can be staged and inputs fixed. Every test skips
 * when the data module reports a server.
 */
#include "backup/databasecopy.h"
#include "backup/formxtbf.h"
#include "backup/helptab.h"
#include "backup/qdljfm.h"
#include "common/apppaths.h"
#include "damagedfile.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "testdatabase.h"
#include "text/keyfilter.h"
#include "controls.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QTreeView>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exact text shown after a successful backup; tests compare the whole recorded list against it, so
// any extra message makes them fail.
const QString kDone = QStringLiteral("数据备份完毕");
// The one message expected for every failure row of failingBackupKeepsTheFormerOne, whether the
// temporary name is blocked, the copy breaks off, the copy is not a database or the folder is read
// only.
const QString kCopyFailed = QStringLiteral("数据备份出错，请确定退出了所有应用程序！");

// Scratch folder (dir), data module (dm) and SQL helpers come from TestDatabase; each test makes
// its own Fixture, so no data or recorded messages carry over between tests.
struct Fixture : TestDatabase
{
    // Records every message box shown while the fixture lives; answer() presets the reply to a
    // question, and clear() drops earlier records so that later counts cover only the step under
    // test.
    RecordingDialogs dialogs;

    // Inserts one household row with fixed place and number columns; households() returns rows in
    // insertion order because it sorts by iid.
    void addHousehold(const QString &name) const
    {
        TestSql::exec(QStringLiteral("insert into hhb (cmc, hm, hh) values ('温州', :hm, '1')"), {{"hm", name}});
    }
    // Households of the connected database (proves the connection works).
    QStringList households() const
    {
        QStringList out;
        // Sorting by iid makes the result comparable with a literal QStringList such as {"张三",
        // "李四"}.
        for (const QVariant &hm : TestSql::column(QStringLiteral("select hm from hhb order by iid")))
            out << hm.toString();
        return out;
    }
    // Target of a backup to the default folder: the database's own file name under the scratch
    // folder's "backup" subfolder, the path the dialog shows first.
    QString backupFile() const { return dir.file(QStringLiteral("backup/") + TDemoDM::kDatabaseFileName); }
    // The backup here copies the database file; a server's database is
    // backed up by the server's own dump instead.
    bool onServer() const { return dm->isServer(); }
};

// Skip message shared by every test, since each one inspects files that only exist when the
// database is a local file.
const char *const kFileOnly = "the backup copies the database file: the file engine only";

// Households of a database file, through a connection of its own.
QStringList householdsIn(const QString &file)
{
    // Holds the household names, or a single marker text when the file cannot be read, so a failed
    // comparison shows why.
    QStringList out;
    {
        // The handle lives in an inner block because removeDatabase must run only after every
        // QSqlDatabase copy of the connection is gone; a distinct connection name keeps the
        // program's own connection untouched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test_peek"));
        db.setDatabaseName(file);
        // Read-only mode means a missing file is not created by the peek; the open fails instead
        // and yields "<not opened>".
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // A file that opens but is not a database, or has no hhb table, gives "<unreadable>"
            // rather than an empty list, which would match an empty backup.
            if (q.exec(QStringLiteral("select hm from hhb order by iid")))
                while (q.next())
                    out << q.value(0).toString();
            else
                out << QStringLiteral("<unreadable>");
        } else {
            out << QStringLiteral("<not opened>");
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test_peek"));
    return out;
}

// The permission bits of a file or folder.
int modeOf(const QString &path)
{
    // Zero-initialised; if stat fails the function returns -1, which never equals an expected mode
    // such as 0600.
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Masking with 07777 drops the file-type bits and keeps permission plus setuid, setgid and
    // sticky bits, so results compare directly with octal literals like 0700.
    return int(st.st_mode & 07777);
}

// Issues a number as a save does: the receipt and its register row.
void saveReceipt(const QString &serial)
{
    const QString category = ReceiptTerms::kCategory;
    // Writes the receipt row directly with a fixed payer name, year, month and cost of 10; the
    // register row is then added by Serials, as a save would do it.
    DemoDM().qins.run(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, nf, yf, cost) "
                                     "values(:sjxh, :lbmc, '张三', '2024', '03', 10)"),
                      {{"sjxh", serial}, {"lbmc", category}});
    Serials::IssueSerial(DemoDM(), serial, category);
}

// Stores an unpaid bill of the household's month under the number, as the
// stores do (receipt, register, log); paid at `paidAt` when given.
void issueBill(const QString &serial, const QString &household, const QString &month, double cost,
               const QDateTime &paidAt = {})
{
    // issueBill stores the bill unpaid first; a payment is only added afterwards through the
    // payment store, so log and register see the same order as real use.
    const QString category = ReceiptTerms::kCategory;
    DemoDM().qins.run(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, nf, yf, cost, fkzt) "
                                     "values(:sjxh, :lbmc, :bhmc, '2024', :yf, :cost, :fkzt)"),
                      {{"sjxh", serial}, {"lbmc", category}, {"bhmc", household}, {"yf", month}, {"cost", cost},
                       {"fkzt", ReceiptTerms::kUnpaid}});
    // The register entry is built from the receipt read back from the store, so the insert above
    // must have succeeded for the dereference to be valid.
    NumberRegister::issue(DemoDM(), *Receipts::load(DemoDM(), serial, category));
    // The default QDateTime is invalid, so omitting paidAt leaves the bill unpaid.
    if (paidAt.isValid())
        Payments::pay(DemoDM(), serial, category, QStringLiteral("现金"), paidAt);
}

// Lists receipt numbers of the current receipt table through the program's shared query qcx,
// sorted by number.
QStringList currentReceipts()
{
    QStringList out;
    TNamedQuery &q = DemoDM().qcx;
    q.openWith(QStringLiteral("select sjxh from P_ORDERD order by sjxh"));
    for (bool ok = q.first(); ok; ok = q.next())
        out << q.value(QStringLiteral("sjxh")).toString();
    // Closes the shared query so that later program code using qcx starts from a closed query.
    q.close();
    return out;
}

// Restores the default folder's backup through a new dialog, answering yes.
bool restoreBackup(Fixture &fx, const std::function<void(TFormxtbf &)> &setup = {})
{
    // A fresh dialog per call; setup runs before any click so hooks such as saveWorkbook are in
    // place when the restore reads them.
    TFormxtbf dlg;
    if (setup)
        setup(dlg);
    // rb3 switches the dialog to restore mode, which enables BitBtn2; Edit2 is the file to restore
    // from.
    control<QRadioButton>(&dlg, "rb3")->click();
    control<QLineEdit>(&dlg, "Edit2")->setText(fx.backupFile());
    // The answer is preset before the click because the restore asks its confirmation question
    // synchronously inside the click.
    fx.dialogs.answer(true);
    control<QPushButton>(&dlg, "BitBtn2")->click();
    // True only when the dialog ended Accepted, which the tests treat as a completed restore.
    return dlg.result() == QDialog::Accepted;
}

// Runs a backup in a new dialog (as each opening of the dialog does).
bool backupWith(Fixture &, const std::function<void(TFormxtbf &)> &setup = {})
{
    // The fixture argument is unused; without setup, BitBtn1 backs up to whatever folder the new
    // dialog shows, which is the default folder.
    TFormxtbf dlg;
    if (setup)
        setup(dlg);
    control<QPushButton>(&dlg, "BitBtn1")->click();
    return dlg.result() == QDialog::Accepted;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies rows that QFETCH reads in the
// slot of the same name.
class BackupTest : public QObject
{
    Q_OBJECT

private slots:
    // A damaged database is not copied over a good backup: the whole file is
    // checked first, the clerk is told what was found and what to do, the
    // former backup stays, and the log keeps the check's result. A sound
    // file's backup records its passed check too.
    void damagedDatabaseIsNotBackedUp()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        // Builds the history that damageHistoryPage later works on; the first backup below must
        // pass, giving the good bytes that the refused backup must leave untouched.
        DamagedFile::fillHistory();
        QVERIFY(backupWith(fx));
        // Takes the newest integrity log row (highest xh), so it belongs to the backup just made.
        QVERIFY(TestSql::value(QStringLiteral("select nr from czrzb where lx = :lx order by xh desc"),
                               {{"lx", EventLog::Kind::kIntegrity}})
                    .toString()
                    .contains(QStringLiteral("result=ok")));
        // The previous good backup is captured as bytes, so the later comparison proves it is
        // identical.
        const QByteArray good = [&] {
            QFile f(fx.backupFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The connection is closed while the file is damaged on disk and reopened afterwards, so
        // the next backup checks the damaged file through the usual connection.
        fx.dm->close();
        QVERIFY(DamagedFile::damageHistoryPage(TDemoDM::databasePath()) > 1);
        QVERIFY(fx.dm->open());
        // Cleared so that a count of 1 below means the refusal was the only message.
        fx.dialogs.clear();

        QVERIFY(!backupWith(fx));
        QCOMPARE(fx.dialogs.count(), 1);
        QVERIFY2(fx.dialogs.last().startsWith(QStringLiteral("没有备份，原来的备份保持不变。\n数据库文件检查发现损坏")),
                 qPrintable(fx.dialogs.last()));
        QVERIFY(fx.dialogs.last().contains(QStringLiteral("用最近的完好备份恢复")));
        QFile f(fx.backupFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), good);
        // No temporary ".part" file is left beside the backup after a refusal.
        QVERIFY(!QFileInfo(fx.backupFile() + QStringLiteral(".part")).isFile());
        const QString logged = TestSql::value(QStringLiteral("select nr from czrzb where lx = :lx order by xh desc"),
                                              {{"lx", EventLog::Kind::kIntegrity}})
                                   .toString();
        QVERIFY2(logged.contains(QStringLiteral("result=损坏")) && logged.contains(QStringLiteral("occasion=备份前"))
                     && logged.contains(QStringLiteral("finding=")),
                 qPrintable(logged));
        // The refused backup leaves the program connected.
        QVERIFY(fx.dm->isOpen());
    }

    void backupToTheDefaultFolderCreatesIt()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        TFormxtbf dlg;
        // The default folder is the scratch folder's "backup" and is shown read-only; it does not
        // exist yet, so the click must create it.
        QCOMPARE(control<QLineEdit>(&dlg, "Edit1")->text(), fx.dir.file(QStringLiteral("backup")));
        QVERIFY(!control<QLineEdit>(&dlg, "Edit1")->isEnabled());
        QVERIFY(!QFileInfo::exists(fx.dir.file(QStringLiteral("backup"))));
        control<QPushButton>(&dlg, "BitBtn1")->click();
        QCOMPARE(fx.dialogs.texts(), QStringList{kDone});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(householdsIn(fx.backupFile()), QStringList{"张三"});
        // The folder holds only the database file: no temporary copy or other leftover.
        QCOMPARE(QDir(fx.dir.file("backup")).entryList(QDir::Files), QStringList{TDemoDM::kDatabaseFileName});
        QVERIFY(fx.dm->isOpen());
        QCOMPARE(fx.households(), QStringList{"张三"});
    }

    void secondBackupReplacesTheFirst()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        QVERIFY(backupWith(fx));
        fx.addHousehold(QStringLiteral("李四"));
        // The second backup overwrites the first in place; the backup containing both households
        // proves the copy was taken after the second insert.
        QVERIFY(backupWith(fx));
        QCOMPARE(fx.dialogs.texts(), QStringList({kDone, kDone}));
        QCOMPARE(householdsIn(fx.backupFile()), QStringList({"张三", "李四"}));
        QCOMPARE(QDir(fx.dir.file("backup")).entryList(QDir::Files), QStringList{TDemoDM::kDatabaseFileName});
    }

    void chosenFolderRadioButtons()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        TFormxtbf dlg;
        // RadioButton2 enables typing a folder and the browse button BitBtn4; RadioButton1 then
        // puts the default folder back, discarding the typed text.
        control<QRadioButton>(&dlg, "RadioButton2")->click();
        QVERIFY(control<QLineEdit>(&dlg, "Edit1")->isEnabled());
        QVERIFY(control<QPushButton>(&dlg, "BitBtn4")->isEnabled());
        control<QLineEdit>(&dlg, "Edit1")->setText(QStringLiteral("/somewhere/else"));
        control<QRadioButton>(&dlg, "RadioButton1")->click();
        QCOMPARE(control<QLineEdit>(&dlg, "Edit1")->text(), TFormxtbf::defaultFolder());
        QVERIFY(!control<QLineEdit>(&dlg, "Edit1")->isEnabled());
        QVERIFY(!control<QPushButton>(&dlg, "BitBtn4")->isEnabled());
    }

    void refusedTargets_data()
    {
        QTest::addColumn<QString>("folder");   // below the program folder; "." is the folder itself
        QTest::addColumn<QString>("message");
        // Two missing levels are refused, unlike the single default folder, which is created; "."
        // cleans to the scratch folder, where the database itself lives.
        QTest::newRow("two levels missing") << QStringLiteral("a/b") << QStringLiteral("路径不存在，不能备份！");
        QTest::newRow("the database's own folder") << QStringLiteral(".") << QStringLiteral("备份路径不对，不能备份！");
        QTest::newRow("empty") << QString() << QStringLiteral("路径不存在，不能备份！");
    }
    void refusedTargets()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        // Snapshot of the scratch folder, so the test can prove a refused target creates nothing.
        const QStringList before = QDir(fx.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        TFormxtbf dlg;
        control<QRadioButton>(&dlg, "RadioButton2")->click();
        // cleanPath turns "dir/." into dir itself; an empty row leaves the field truly blank
        // instead of naming the scratch folder.
        control<QLineEdit>(&dlg, "Edit1")
            ->setText(folder.isEmpty() ? QString() : QDir::cleanPath(fx.dir.path() + "/" + folder));
        control<QPushButton>(&dlg, "BitBtn1")->click();
        QCOMPARE(fx.dialogs.texts(), QStringList{message});
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(QDir(fx.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(fx.dm->isOpen());
        QCOMPARE(fx.households(), QStringList{"张三"});
    }

    // A backup that does not complete leaves the former backup as it was and
    // the program connected.
    void failingBackupKeepsTheFormerOne_data()
    {
        QTest::addColumn<QString>("how");
        // Each row makes a different step of the backup fail after a good backup already exists.
        QTest::newRow("temporary name taken by a folder") << QStringLiteral("blocked");
        QTest::newRow("copy breaks off") << QStringLiteral("short");
        QTest::newRow("copy is not a database") << QStringLiteral("garbage");
        QTest::newRow("folder read only") << QStringLiteral("readonly");
    }
    void failingBackupKeepsTheFormerOne()
    {
        QFETCH(QString, how);
        // Checked before building the fixture, because the read-only row proves nothing when
        // permission checks are bypassed.
        if (how == QLatin1String("readonly") && ::geteuid() == 0)
            QSKIP("file permissions do not stop root");
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        QVERIFY(backupWith(fx));
        const QByteArray good = [&] {
            QFile f(fx.backupFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // An empty capture would make the later byte comparison meaningless.
        QVERIFY(!good.isEmpty());
        fx.addHousehold(QStringLiteral("李四"));
        fx.dialogs.clear();

        const QString folder = fx.dir.file(QStringLiteral("backup"));
        // A folder with the temporary name stops the temporary file from being created.
        if (how == QLatin1String("blocked"))
            QVERIFY(QDir(folder).mkdir(TDemoDM::kDatabaseFileName + QStringLiteral(".part")));
        // Owner read and execute only, no write, so no file can be created or replaced in the
        // folder.
        if (how == QLatin1String("readonly"))
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const bool accepted = backupWith(fx, [&](TFormxtbf &dlg) {
            if (how == QLatin1String("short") || how == QLatin1String("garbage")) {
                // copyFile receives source, destination and a reason slot; "short" writes half and
                // reports failure with a reason, while "garbage" reports success with a file that
                // is not a database, so the dialog must check the copy itself.
                dlg.copyFile = [how](const QString &source, const QString &dest, QString *why) {
                    QFile in(source), out(dest);
                    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                        return false;
                    if (how == QLatin1String("short")) {
                        out.write(in.read(in.size() / 2));
                        *why = QStringLiteral("disk full");
                        return false;
                    }
                    QByteArray data = in.readAll();
                    data.replace(0, 16, QByteArray(16, 'x'));   // no database header
                    out.write(data);
                    return true;
                };
            }
        });
        // Owner write is given back before any check, since a failing QVERIFY returns at once and
        // the fixture must still be able to clean up its folder.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QVERIFY(!accepted);
        QCOMPARE(fx.dialogs.texts(), QStringList{kCopyFailed});
        QFile f(fx.backupFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), good);
        QCOMPARE(householdsIn(fx.backupFile()), QStringList{"张三"});
        // For the "blocked" row the ".part" name is a folder, so isFile is false there as well.
        QVERIFY(!QFileInfo(fx.backupFile() + QStringLiteral(".part")).isFile());
        QVERIFY(fx.dm->isOpen());
        // The live data still holds both households, the second added after the good backup.
        QCOMPARE(fx.households(), QStringList({"张三", "李四"}));
    }

    void pathFieldTakesLettersAndDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("beeps");
        // Each refused character beeps once: "a/b\\c" has two separators, giving 2 beeps and
        // "abc"; "x .y" loses a blank and a dot, giving 2 beeps and "xy".
        QTest::newRow("letters and digits") << QStringLiteral("aZ09") << QStringLiteral("aZ09") << 0;
        QTest::newRow("colon") << QStringLiteral(":") << QString() << 1;
        QTest::newRow("separators") << QStringLiteral("a/b\\c") << QStringLiteral("abc") << 2;
        QTest::newRow("blank and dot") << QStringLiteral("x .y") << QStringLiteral("xy") << 2;
    }
    void pathFieldTakesLettersAndDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, beeps);
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        int beeped = 0;
        // The hook counts beeps instead of sounding them; it is reset before the checks so a
        // failure cannot leave it pointing at the local counter.
        SetBeepHook([&] { ++beeped; });
        TFormxtbf dlg;
        control<QRadioButton>(&dlg, "RadioButton2")->click();
        // The field starts with the default folder's path, which would otherwise prefix the typed
        // text.
        control<QLineEdit>(&dlg, "Edit1")->clear();
        QTest::keyClicks(control<QLineEdit>(&dlg, "Edit1"), typed);
        SetBeepHook({});
        QCOMPARE(control<QLineEdit>(&dlg, "Edit1")->text(), kept);
        QCOMPARE(beeped, beeps);
        QTest::keyClick(control<QLineEdit>(&dlg, "Edit1"), Qt::Key_Backspace);
        // Backspace must still work after filtering; qMax covers the colon row, where the kept
        // text is empty and stays empty.
        QCOMPARE(control<QLineEdit>(&dlg, "Edit1")->text(), kept.left(qMax(0, int(kept.size()) - 1)));
    }

    void relativeFolderIsTakenInTheProgramFolder()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        QVERIFY(backupWith(fx, [](TFormxtbf &dlg) {
            control<QRadioButton>(&dlg, "RadioButton2")->click();
            // The relative name "copy2" is resolved inside the program folder, which here is the
            // scratch folder; the folder is created and the backup lands in it.
            control<QLineEdit>(&dlg, "Edit1")->setText(QStringLiteral("copy2"));
        }));
        QVERIFY(QFileInfo(fx.dir.file(QStringLiteral("copy2/") + TDemoDM::kDatabaseFileName)).isFile());
    }

    // ------------------------------------------------------------------ restore

    void restoreRoundTrip_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void restoreRoundTrip()
    {
        QFETCH(bool, answer);
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        QVERIFY(backupWith(fx));
        fx.addHousehold(QStringLiteral("李四"));
        fx.dialogs.clear();

        TFormxtbf dlg;
        int restored = 0;
        // Counts the restored signal, which should fire once per completed restore and never on a
        // declined one.
        connect(&dlg, &TFormxtbf::restored, this, [&] { ++restored; });
        // Replaces the file dialog: given the start folder, it returns the database file name
        // inside it, so Edit2 equals backupFile only if browsing starts in the backup folder.
        dlg.chooseRestoreFile = [&](const QString &start) {
            return QDir(start).filePath(TDemoDM::kDatabaseFileName);
        };
        control<QRadioButton>(&dlg, "rb3")->click();
        // Restore mode enables the restore button and disables the backup button.
        QVERIFY(control<QPushButton>(&dlg, "BitBtn2")->isEnabled());
        QVERIFY(!control<QPushButton>(&dlg, "BitBtn1")->isEnabled());
        control<QPushButton>(&dlg, "BitBtn5")->click();
        QCOMPARE(control<QLineEdit>(&dlg, "Edit2")->text(), fx.backupFile());
        fx.dialogs.answer(answer);
        control<QPushButton>(&dlg, "BitBtn2")->click();
        QVERIFY(fx.dm->isOpen());
        if (!answer) {
            // Declining leaves only the question recorded, the data unchanged and no signal.
            QCOMPARE(fx.dialogs.count(), 1);
            QCOMPARE(fx.households(), QStringList({"张三", "李四"}));
            QCOMPARE(restored, 0);
            return;
        }
        // Accepting records the question and then the completion message.
        QCOMPARE(fx.dialogs.count(), 2);
        QVERIFY(fx.dialogs.last().startsWith(QStringLiteral("数据恢复完毕")));
        QCOMPARE(fx.households(), QStringList{"张三"});
        QCOMPARE(restored, 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The data before the restore is kept beside the database.
        QVERIFY(QFileInfo(dlg.keptCopy()).isFile());
        // The completion message names the kept copy of the data as it was before the restore.
        QVERIFY(fx.dialogs.last().contains(dlg.keptCopy()));
        QCOMPARE(householdsIn(dlg.keptCopy()), QStringList({"张三", "李四"}));
        // The backup itself is untouched.
        QCOMPARE(householdsIn(fx.backupFile()), QStringList{"张三"});

        // A second restore at once keeps a copy of its own.
        fx.addHousehold(QStringLiteral("王五"));
        TFormxtbf again;
        control<QRadioButton>(&again, "rb3")->click();
        control<QLineEdit>(&again, "Edit2")->setText(fx.backupFile());
        control<QPushButton>(&again, "BitBtn2")->click();
        QCOMPARE(fx.households(), QStringList{"张三"});
        // Kept copies get distinct names, so a second restore in the same session does not
        // overwrite the first one's copy.
        QVERIFY(again.keptCopy() != dlg.keptCopy());
        QCOMPARE(householdsIn(again.keptCopy()), QStringList({"张三", "王五"}));
        QCOMPARE(householdsIn(dlg.keptCopy()), QStringList({"张三", "李四"}));
    }

    void restoreRefusesUnsoundFiles_data()
    {
        // Row markers: an empty string means no file is written, "<empty>" a zero-byte file,
        // "<self>" the path of the open database.
        QTest::addColumn<QString>("content");   // "" : no file at all
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("missing") << QString() << QStringLiteral("备份文件不存在，不能恢复！");
        QTest::newRow("not a database") << QStringLiteral("hello") << QStringLiteral("所选文件不是完好的数据备份，不能恢复！");
        QTest::newRow("empty file") << QStringLiteral("<empty>") << QStringLiteral("所选文件不是完好的数据备份，不能恢复！");
        QTest::newRow("the database itself") << QStringLiteral("<self>") << QStringLiteral("所选文件就是正在使用的数据库，不能恢复！");
    }
    void restoreRefusesUnsoundFiles()
    {
        QFETCH(QString, content);
        QFETCH(QString, messageStart);
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        // Default target for rows that write a file or leave it missing.
        QString file = fx.dir.file(QStringLiteral("other.db"));
        if (content == QLatin1String("<self>")) {
            file = TDemoDM::databasePath();
        } else if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (content != QLatin1String("<empty>"))
                f.write(content.toUtf8());
        }
        TFormxtbf dlg;
        control<QRadioButton>(&dlg, "rb3")->click();
        control<QLineEdit>(&dlg, "Edit2")->setText(file);
        control<QPushButton>(&dlg, "BitBtn2")->click();
        // A refused file gives just the refusal, with no question before it.
        QCOMPARE(fx.dialogs.count(), 1);
        QVERIFY2(fx.dialogs.last().startsWith(messageStart), qPrintable(fx.dialogs.last()));
        QVERIFY(fx.dm->isOpen());
        QCOMPARE(fx.households(), QStringList{"张三"});
    }

    // A restore brings back the data of the backup but never the numbering:
    // a number issued after the backup (or held only by the register) is
    // not offered again.
    void restoreNeverReissuesNumbers_data()
    {
        QTest::addColumn<int>("counterAtBackup");
        QTest::addColumn<QStringList>("savedAfter");
        QTest::addColumn<QString>("registeredOnly");   // a register row above the counter ("" none)
        QTest::addColumn<QString>("next");
        // Worked example: counter 5000, then 00005001 to 00005003 saved after the backup; the
        // restored counter would say 00005001, but the expected next number is 00005004.
        QTest::newRow("three saved after the backup")
            << 5000 << QStringList{"00005001", "00005002", "00005003"} << QString() << QStringLiteral("00005004");
        QTest::newRow("nothing saved after") << 5000 << QStringList{} << QString() << QStringLiteral("00005001");
        // A register row 00006000 with no receipt sits above everything saved, so the next number
        // is 00006001.
        QTest::newRow("register ahead of the counter")
            << 5000 << QStringList{"00005001"} << QStringLiteral("00006000") << QStringLiteral("00006001");
        QTest::newRow("fresh counter") << 0 << QStringList{"00000001", "00000002"} << QString()
                                       << QStringLiteral("00000003");
    }
    void restoreNeverReissuesNumbers()
    {
        QFETCH(int, counterAtBackup);
        QFETCH(QStringList, savedAfter);
        QFETCH(QString, registeredOnly);
        QFETCH(QString, next);
        const QString category = ReceiptTerms::kCategory;
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        // Sets the receipt counter of the category directly, standing in for the numbering reached
        // before the backup.
        DemoDM().qup.run(QStringLiteral("update sjxhb set sjxh= :n where lbmc= :lbmc"),
                         {{"n", counterAtBackup}, {"lbmc", category}});
        // With a nonzero counter, a receipt carrying the counter's number exists before the
        // backup, so the backup's receipt list is not empty.
        if (counterAtBackup > 0)
            saveReceipt(Serials::SerialText(counterAtBackup));   // the last receipt before the backup
        const QStringList atBackup = currentReceipts();
        QVERIFY(backupWith(fx));
        for (const QString &serial : savedAfter)
            saveReceipt(serial);
        if (!registeredOnly.isEmpty())
            DemoDM().qins.run(QStringLiteral("insert into bciidb(sjxh, lbmc) values(:s, :l)"),
                              {{"s", registeredOnly}, {"l", category}});
        fx.addHousehold(QStringLiteral("李四"));
        fx.dialogs.clear();

        QVERIFY(restoreBackup(fx));
        // The question says what is lost.
        QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Question);
        QVERIFY2(fx.dialogs.shown().first().text.contains(QStringLiteral("备份之后保存的收据不在恢复的数据中")),
                 qPrintable(fx.dialogs.shown().first().text));
        // The data is the backup's ...
        QCOMPARE(fx.households(), QStringList{"张三"});
        // Receipts equal those at backup time; receipts saved afterwards are gone.
        QCOMPARE(currentReceipts(), atBackup);
        // ... the numbering is not.
        QCOMPARE(Serials::NextReceiptSerial(DemoDM(), category), next);
        for (const QString &serial : savedAfter)
            QVERIFY2(Serials::IsSerialIssued(DemoDM(), serial, category), qPrintable(serial));
        if (!registeredOnly.isEmpty())
            QVERIFY(Serials::IsSerialIssued(DemoDM(), registeredOnly, category));
        // A save now takes the offered number, which nobody had.
        saveReceipt(Serials::NextReceiptSerial(DemoDM(), category));
        // No number appears twice in the register, so the save of the offered number collided with
        // nothing.
        QCOMPARE(DemoDM().qcx.count(QStringLiteral("select count(*) as expr1001 from bciidb "
                                                   "group by sjxh, lbmc having count(*) > 1")),
                 0);
        // The backup file itself is unchanged.
        QCOMPARE(householdsIn(fx.backupFile()), QStringList{"张三"});
    }

    // A restore names what it drops (receipts and payments after the
    // backup, counted and summed), writes them to a workbook beside the
    // backup before the database is touched, and carries them into the
    // restored data as 丢失: in the register and in the log, with the
    // numbers never offered again.
    void restoreNamesAndKeepsWhatItDrops()
    {
        const QString category = ReceiptTerms::kCategory;
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        // 09:30 on 2024-03-05; the second payment is one day later, 2024-03-06 09:30.
        const QDateTime day(QDate(2024, 3, 5), QTime(9, 30));
        issueBill(QStringLiteral("00000001"), QStringLiteral("张三"), QStringLiteral("01"), 12.5);
        QVERIFY(backupWith(fx));
        // After the backup: a payment of the receipt the backup holds unpaid,
        // two new receipts (one paid), one of them moved to the history.
        Payments::pay(DemoDM(), QStringLiteral("00000001"), category, QStringLiteral("现金"), day);
        // Worked sums: lost receipts 00000002 (30.25) and 00000003 (7.75) total 38.00; lost
        // payments of 00000001 (12.50) and 00000002 (30.25) total 42.75.
        issueBill(QStringLiteral("00000002"), QStringLiteral("张三"), QStringLiteral("02"), 30.25, day.addDays(1));
        issueBill(QStringLiteral("00000003"), QStringLiteral("李四"), QStringLiteral("02"), 7.75);
        // Receipt 00000003 is moved into the history table, so its lost row is labelled 历史 rather
        // than 当前.
        DemoDM().qup.run(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD where sjxh='00000003'"));
        DemoDM().qup.run(QStringLiteral("delete from P_ORDERD where sjxh='00000003'"));
        fx.addHousehold(QStringLiteral("李四"));
        fx.dialogs.clear();

        const QString database = TDemoDM::databasePath();
        QString workbook;
        QList<QStringList> written;
        QStringList householdsWhenWritten;
        QVERIFY(restoreBackup(fx, [&](TFormxtbf &dlg) {
            // The hook records the path and rows and reads the live database through its own
            // connection at that moment; seeing both households proves the workbook was written
            // before the database was replaced.
            dlg.saveWorkbook = [&](const QString &path, const QList<QStringList> &rows) {
                workbook = path;
                written = rows;
                householdsWhenWritten = householdsIn(database);
                QFile f(path);
                // Writes 8 bytes so the workbook file exists for the later check.
                return f.open(QIODevice::WriteOnly) && f.write("workbook") == 8;
            };
        }));

        // The question names the loss with counts and sums.
        const QString question = fx.dialogs.shown().first().text;
        QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Question);
        QVERIFY2(question.contains(QStringLiteral("将丢失 2 张收据（合计 38.00 元）和 2 笔收款（合计 42.75 元）")),
                 qPrintable(question));
        // The workbook was written in the backup's folder, before the
        // database was replaced, with every lost receipt and payment.
        QCOMPARE(QFileInfo(workbook).absolutePath(), QFileInfo(fx.backupFile()).absolutePath());
        QVERIFY2(QFileInfo(workbook).fileName().startsWith(QStringLiteral("恢复丢失-")), qPrintable(workbook));
        QVERIFY(QFileInfo::exists(workbook));
        QCOMPARE(householdsWhenWritten, QStringList({"张三", "李四"}));
        QStringList lines;
        for (const QStringList &row : written)
            lines << row.join(QLatin1Char('|'));
        // Receipt rows start with place, category, number with a NO. prefix, household, year-month
        // and amount; payment rows start with an empty column and end in the payment time;
        // startsWith allows extra columns.
        for (const QString &expected : {QStringLiteral("当前|销售单|NO.00000002|张三|2024-02|30.25"),
                                        QStringLiteral("历史|销售单|NO.00000003|李四|2024-02|7.75"),
                                        QStringLiteral("|销售单|NO.00000001|2024-03-05 09:30:00"),
                                        QStringLiteral("|销售单|NO.00000002|2024-03-06 09:30:00")}) {
            bool found = false;
            for (const QString &line : lines)
                found = found || line.startsWith(expected);
            QVERIFY2(found, qPrintable(expected + QStringLiteral("\n") + lines.join(QLatin1Char('\n'))));
        }
        QVERIFY2(fx.dialogs.last().contains(workbook), qPrintable(fx.dialogs.last()));

        // The restored data: the backup's receipts, the lost numbers 丢失.
        QCOMPARE(fx.households(), QStringList{"张三"});
        QCOMPARE(currentReceipts(), QStringList{"00000001"});
        // 00000001 was in the backup, so it stays issued; only its payment was lost.
        QCOMPARE(NumberRegister::entry(DemoDM(), QStringLiteral("00000001"), category)->state, NumberRegister::kIssued);
        for (const QString &lost : {QStringLiteral("00000002"), QStringLiteral("00000003")}) {
            const std::optional<NumberRegister::Entry> e = NumberRegister::entry(DemoDM(), lost, category);
            QVERIFY2(e, qPrintable(lost));
            // Both numbers issued after the backup are marked lost, with a reason naming the
            // restore.
            QCOMPARE(e->state, NumberRegister::kLost);
            QVERIFY2(e->reason.contains(QStringLiteral("恢复备份")), qPrintable(e->reason));
        }
        QCOMPARE(NumberRegister::entry(DemoDM(), QStringLiteral("00000002"), category)->je, 30.25);
        // The log: the lost numbers, the lost payments and the restore.
        QCOMPARE(TestSql::column(QStringLiteral("select sjxh from czrzb where lx = :lx and nr like '%payment=%'"
                                                " order by xh"), {{"lx", EventLog::Kind::kLost}}),
                 (QVariantList{"00000001", "00000002"}));
        QCOMPARE(TestSql::column(QStringLiteral("select sjxh from czrzb where lx = :lx and nr not like '%payment=%'"
                                                " order by xh"), {{"lx", EventLog::Kind::kLost}}),
                 (QVariantList{"00000002", "00000003"}));
        const QVariant restoreRow = TestSql::value(QStringLiteral("select nr from czrzb where lx = :lx"),
                                                   {{"lx", EventLog::Kind::kRestore}});
        QVERIFY2(restoreRow.toString().contains(workbook), qPrintable(restoreRow.toString()));
        // The log's chain check still passes after the lost and restore rows were added to the
        // restored data.
        QVERIFY(EventLog::checkChain(DemoDM()).ok);
        // The receipt whose payment was lost is unpaid again, and the next
        // number comes after the lost ones.
        QCOMPARE(Serials::NextReceiptSerial(DemoDM(), category), QStringLiteral("00000004"));
    }

    // Only an administrator restores: the choice is disabled for a clerk
    // (and again when a clerk logs in while the dialog is open), and the
    // restore itself refuses.
    void restoreNeedsAnAdministrator()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        QVERIFY(backupWith(fx));
        fx.addHousehold(QStringLiteral("李四"));
        TFormxtbf dlg;
        // The fixture's operator may restore, so the choice starts enabled.
        QVERIFY(control<QRadioButton>(&dlg, "rb3")->isEnabled());
        {
            // The clerk is current while this scope object lives; the open dialog learns of the
            // change only through the operatorChanged signal emitted next.
            Operators::Scope clerk(Operators::Operator{QStringLiteral("lisi"), QStringLiteral("李四"),
                                                       Operators::Role::Clerk});
            emit DataEvents().operatorChanged();
            QVERIFY(!control<QRadioButton>(&dlg, "rb3")->isEnabled());
            QVERIFY(!control<QPushButton>(&dlg, "BitBtn2")->isEnabled());
            QVERIFY(!control<QRadioButton>(&dlg, "rb3")->toolTip().isEmpty());
            // A dialog opened while a clerk is current starts with restore disabled, with no
            // signal needed.
            TFormxtbf other;
            QVERIFY(!control<QRadioButton>(&other, "rb3")->isEnabled());
            // Driven past the disabled controls, the restore still refuses.
            control<QLineEdit>(&other, "Edit2")->setText(fx.backupFile());
            fx.dialogs.clear();
            // Calling the slot directly bypasses the disabled button; the refusal message must
            // name the clerk role and the data stays unchanged.
            other.BitBtn2Click();
            QVERIFY2(fx.dialogs.last().contains(QStringLiteral("收费员")), qPrintable(fx.dialogs.last()));
            QCOMPARE(fx.households(), QStringList({"张三", "李四"}));
        }
        // After the scope ends, a fresh operatorChanged lets the open dialog enable restore again.
        emit DataEvents().operatorChanged();
        QVERIFY(control<QRadioButton>(&dlg, "rb3")->isEnabled());
    }

    // When the numbering cannot be carried over (the kept copy is not
    // readable), nothing is restored.
    void restoreWithoutNumberingChangesNothing()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        QVERIFY(backupWith(fx));
        saveReceipt(QStringLiteral("00000001"));
        fx.addHousehold(QStringLiteral("李四"));
        fx.dialogs.clear();
        const QString database = TDemoDM::databasePath();
        const bool accepted = restoreBackup(fx, [database](TFormxtbf &dlg) {
            // Other copies go through the normal DatabaseCopy::copyFile; only copying from the
            // live database, which makes the kept copy, yields a file that is not a database.
            dlg.copyFile = [database](const QString &source, const QString &dest, QString *why) {
                if (source != database)
                    return DatabaseCopy::copyFile(source, dest, why);
                QFile out(dest);   // the kept copy comes out as no database
                return out.open(QIODevice::WriteOnly) && out.write("broken") == 6;
            };
        });
        QVERIFY(!accepted);
        QVERIFY2(fx.dialogs.last().startsWith(QStringLiteral("数据恢复出错，当前数据没有改变！")), qPrintable(fx.dialogs.last()));
        QVERIFY(fx.dm->isOpen());
        QCOMPARE(fx.households(), QStringList({"张三", "李四"}));
        // The receipt saved after the backup survives, and the next number is still 00000002.
        QCOMPARE(currentReceipts(), QStringList{"00000001"});
        QCOMPARE(Serials::NextReceiptSerial(DemoDM(), ReceiptTerms::kCategory), QStringLiteral("00000002"));
        // No temporary ".restore" file is left beside the database.
        QVERIFY(!QFileInfo::exists(database + QStringLiteral(".restore")));
    }

    // Backups and the copies a restore keeps are their owner's alone, and so
    // is a backup folder the program makes; a folder it did not make keeps
    // its rights.
    void copiesAreReadableByTheOwnerOnly()
    {
        // With umask 022 a plain create would give 0644 files and 0755 folders, so the 0600 and
        // 0700 results must come from the program; the old mask is put back at the end.
        const mode_t oldMask = ::umask(022);
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        fx.addHousehold(QStringLiteral("张三"));
        QVERIFY(backupWith(fx));
        QCOMPARE(modeOf(fx.dir.file(QStringLiteral("backup"))), 0700);
        QCOMPARE(modeOf(fx.backupFile()), 0600);
        // A former backup readable by all is replaced by one that is not.
        QVERIFY(::chmod(QFile::encodeName(fx.backupFile()).constData(), 0644) == 0);
        QVERIFY(backupWith(fx));
        QCOMPARE(modeOf(fx.backupFile()), 0600);
        // A folder of the user's own making.
        const QString own = fx.dir.file(QStringLiteral("mine"));
        QVERIFY(QDir().mkdir(own));
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0755) == 0);
        QVERIFY(backupWith(fx, [&own](TFormxtbf &dlg) {
            control<QRadioButton>(&dlg, "RadioButton2")->click();
            control<QLineEdit>(&dlg, "Edit1")->setText(own);
        }));
        // A folder the program did not make keeps its 0755, while the backup inside it is still
        // 0600.
        QCOMPARE(modeOf(own), 0755);
        QCOMPARE(modeOf(own + QLatin1Char('/') + TDemoDM::kDatabaseFileName), 0600);
        // The restore's kept copy and the restored database.
        TFormxtbf dlg;
        control<QRadioButton>(&dlg, "rb3")->click();
        control<QLineEdit>(&dlg, "Edit2")->setText(fx.backupFile());
        fx.dialogs.answer(true);
        control<QPushButton>(&dlg, "BitBtn2")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(modeOf(dlg.keptCopy()), 0600);
        QCOMPARE(modeOf(TDemoDM::databasePath()), 0600);
        // A folder made in the path chooser.
        Tqdljfm chooser;
        chooser.setFolder(fx.dir.path());
        // askFolderName replaces the name prompt; returning true with a name makes BitBtn1 create
        // that folder in the current one.
        chooser.askFolderName = [](QString *name) {
            *name = QStringLiteral("新备份");
            return true;
        };
        control<QPushButton>(&chooser, "BitBtn1")->click();
        QCOMPARE(modeOf(fx.dir.file(QStringLiteral("新备份"))), 0700);
        ::umask(oldMask);
    }

    // ------------------------------------------------------------ path chooser

    void chooserCreatesAndTakesAFolder()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        Tqdljfm chooser;
        chooser.setFolder(fx.dir.path());
        // setFolder makes the given folder the selection, and the file list shows its contents,
        // including the database.
        QCOMPARE(chooser.selectedFolder(), fx.dir.path());
        QVERIFY(chooser.shownFiles().contains(TDemoDM::kDatabaseFileName));
        chooser.askFolderName = [](QString *name) {
            *name = QStringLiteral("新备份");
            return true;
        };
        control<QPushButton>(&chooser, "BitBtn1")->click();
        const QString created = fx.dir.file(QStringLiteral("新备份"));
        QVERIFY(QFileInfo(created).isDir());
        QCOMPARE(chooser.selectedFolder(), created);
        // BitBtn2 accepts the selection; chosenFolder reports it, and no message box was needed.
        control<QPushButton>(&chooser, "BitBtn2")->click();
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.chosenFolder(), created);
        QCOMPARE(fx.dialogs.count(), 0);
    }

    void chooserShowsTheFolderInTheTree()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        const QString folder = fx.dir.file(QStringLiteral("a/b"));
        QVERIFY(QDir().mkpath(folder));
        Tqdljfm chooser;
        chooser.setFolder(folder);
        chooser.show();
        // QFileSystemModel fills in the background, so the QTRY_ checks poll until the folder is
        // current, its parent "a" is expanded and its row is scrolled into view.
        QTreeView *tree = control<QTreeView>(&chooser, "DirectoryListBox1");
        auto *model = qobject_cast<QFileSystemModel *>(tree->model());
        QVERIFY(model);
        QTRY_COMPARE(model->filePath(tree->currentIndex()), folder);
        QTRY_VERIFY(tree->isExpanded(model->index(fx.dir.file(QStringLiteral("a")))));
        QTRY_VERIFY(tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect()));
        QCOMPARE(chooser.selectedFolder(), folder);
    }

    void chooserRefusesBadNamesAndUnwritableFolders()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        Tqdljfm chooser;
        chooser.setFolder(fx.dir.path());
        chooser.askFolderName = [](QString *name) {
            *name = QStringLiteral("a/b");
            return true;
        };
        control<QPushButton>(&chooser, "BitBtn1")->click();
        QCOMPARE(fx.dialogs.count(), 1);
        QVERIFY(!QFileInfo::exists(fx.dir.file("a")));
        // /proc takes no new file, whoever runs this.
        chooser.setFolder(QStringLiteral("/proc"));
        // Accepting an unwritable folder shows a message naming it not writable, leaves the dialog
        // unaccepted and sets no chosen folder.
        control<QPushButton>(&chooser, "BitBtn2")->click();
        QCOMPARE(fx.dialogs.count(), 2);
        QVERIFY(fx.dialogs.last().contains(QStringLiteral("不可写")));
        QVERIFY(chooser.result() != QDialog::Accepted);
        QVERIFY(chooser.chosenFolder().isEmpty());
    }

    void helpTabOpensTheBackupDialog()
    {
        Fixture fx;
        if (fx.onServer())
            QSKIP(kFileOnly);
        THelpTab tab;
        QString shownFolder;
        // runDialog replaces showing the dialog; it records the folder the backup dialog would
        // show, which must be the default folder.
        tab.runDialog = [&](TFormxtbf *dlg) { shownFolder = control<QLineEdit>(dlg, "Edit1")->text(); };
        tab.backupButton()->click();
        QCOMPARE(shownFolder, TFormxtbf::defaultFolder());
    }
};

// QTEST_MAIN builds the application object and runs every private slot in order; the moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(BackupTest)
#include "test_backup.moc"
