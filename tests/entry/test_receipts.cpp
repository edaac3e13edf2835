// Saving, loading, modifying and deleting current receipts, typed and
// clicked as an operator does on the entry tab.
#include "settings/global.h"
#include "app/orderform.h"
#include "common/apptitle.h"
#include "common/gridmodel.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/officesettings.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/serials.h"
#include "entry/currentreceipts.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "common/zozudexcombobox.h"
#include "history/historytab.h"
#include "mainwindowfixture.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "screenshot.h"
#include "text/datetext.h"
#include "controls.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Fixture builds the main window through MainWindowFixture on a fixed day, with both unit prices
// preset. Each test makes its own Fixture. It gives the tests the entry tab, the receipt list, the
// recorded dialogs and SQL helpers that read and change the database behind the program.
struct Fixture : MainWindowFixture
{
    // The day 2024-03-05 is where the date 2024-03-05, the month 03 and the description 2024年03月电费
    // in the checks below come from. The lambda sets the prices in the TGlobal settings the window
    // is built with.
    Fixture()
        : MainWindowFixture(QDate(2024, 3, 5), [](TGlobal &g) {
              // The electricity price is 0.5. Readings 150 and 100 give 50 units, so the
              // electricity amount is 50 × 0.5 = 25, the figure behind most of the totals below.
              g.str_dj = QStringLiteral("0.5");
              // The water price is 2. Readings 35 and 20 give 15 units, so the water amount is 30;
              // with the default rent of 100 a plain receipt costs 25 + 30 + 100 = 155.
              g.str_djs = QStringLiteral("2");
          })
    {
    }
    // Returned as a plain QWidget, because control<T>() looks any named child up from it.
    QWidget *f() const { return window->entryTab(); }
    // The object behind the list buttons: save, modification, 作废, loading by double click and the
    // list model.
    TCurrentReceipts *receipts() const { return window->currentReceipts(); }

    // Types a household and its readings; the prices come from the settings.
    void fill(const QString &name, const QString &hh, const QString &e1, const QString &e0, const QString &w1,
              const QString &w0, const QString &rent = QStringLiteral("100"))
    {
        // The name and household number are set directly, with no keystrokes. The readings and
        // rent below are typed key by key, so the field's own edit handling runs as it does for an
        // operator.
        control<TZozudExComboBox>(f(), "edit41")->setEditText(name);
        control<TEntryField>(f(), "Edit20")->setFieldText(hh);
        // Edit21 is this month's electricity reading and Edit22 the previous one (checksInOrder
        // makes usage negative by raising Edit22).
        type(control<TEntryField>(f(), "Edit21"), e1);
        type(control<TEntryField>(f(), "Edit22"), e0);
        // Edit30 and Edit31 are the water readings, in the same order as the electricity pair.
        type(control<TEntryField>(f(), "Edit30"), w1);
        type(control<TEntryField>(f(), "Edit31"), w0);
        // The rent goes in last. An empty rent ends up as 0 on the form, which makes the save ask
        // first (see zeroRentQuestion).
        type(control<TEntryField>(f(), "Edit37"), rent);
    }
    // Replaces the whole text of a field, as an operator does by selecting it and typing.
    static void type(TEntryField *field, const QString &text)
    {
        // Selecting and then deleting first is needed: keystrokes alone would be joined to the
        // start value "0" that every number field holds.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Every field of a receipt, losses and other fees too.
    void fillEveryField(const QString &price)
    {
        // The payee and meter reader are set as edit text, so they need not be among the combo
        // items.
        control<QComboBox>(f(), "cbskr")->setEditText(QStringLiteral("管理员"));
        control<QComboBox>(f(), "cbcbr")->setEditText(QStringLiteral("李四"));
        fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20", "80");
        // Edit8 is the electricity loss (stored as shsld). With readings 150 and 100, the usage is
        // 50 + 2.5 = 52.5.
        type(control<TEntryField>(f(), "Edit8"), QStringLiteral("2.5"));
        // Edit24 is the water loss (shsls). With readings 35 and 20, the usage is 15 + 1.5 = 16.5.
        type(control<TEntryField>(f(), "Edit24"), QStringLiteral("1.5"));
        // Edit36 holds the other fees (qtfy), added as they are into the total.
        type(control<TEntryField>(f(), "Edit36"), QStringLiteral("7"));
        // The price is set without keystrokes. Callers pass 0.8 or 0.8125 to see how the
        // electricity amount is rounded.
        control<TEntryField>(f(), "Edit28")->setFieldText(price);
        // The water price is 3, so the water amount is 16.5 × 3 = 49.5.
        control<TEntryField>(f(), "Edit33")->setFieldText(QStringLiteral("3"));
    }
    // "新增保存", paid at the desk in cash.
    void save()
    {
        // Queues the answer for the payment-method choice the save asks. Index 0 is 现金, as
        // deskReceiptPaymentIsRecorded checks. Without a queued pick the choice counts as
        // cancelled and nothing is stored.
        dialogs.pick(0);
        // SpeedButton1Click is 新增保存: checks, stores and takes the payment, then resets the form
        // for the next receipt.
        receipts()->SpeedButton1Click();
    }
    // A bill not paid (yet): saved at the desk, and its payment taken back
    // through 撤销收款, as the month's billing run would leave it unpaid.
    void saveUnpaid()
    {
        // The number is read before saving, because a successful save moves Edit3 on to the next
        // number.
        const QString serial = control<TEntryField>(f(), "Edit3")->text();
        save();
        // The payment is found by receipt number and type. qFatal ends the whole run, since every
        // later step of the calling test needs an unpaid receipt.
        const std::optional<Payments::Payment> paid = Payments::paymentOf(*dm, serial, QStringLiteral("销售单"));
        if (!paid)
            qFatal("the desk receipt %s has no payment", qPrintable(serial));
        // The payment is taken back with a fixed reason, stamped with the program's day from
        // DateText and the clock's time.
        Payments::undo(*dm, paid->iid, QStringLiteral("收错了"), QDateTime(DateText::today(), QTime::currentTime()));
        // Announces the change to the open views. As loadPayModifyIsRefused shows, the form
        // changes its buttons on this signal.
        emit DataEvents().paymentsChanged();
    }
    // Every box shown, the choice of the payment method aside.
    QStringList said() const
    {
        // Collects every box the dialogs recorded. Choice boxes are left out, so a save at the
        // desk that asked for the payment method still reads as "said nothing".
        QStringList out;
        for (const Dialogs::Shown &box : dialogs.shown())
            if (box.kind != Dialogs::Kind::Choice)
                out << box.text;
        return out;
    }

    // The SQL is wrapped as a scalar subquery. A count(*) query gives the count, but "select sjxh
    // from sjxhb" gives the counter's stored value from the first row. An empty table gives NULL,
    // which toLongLong turns into 0.
    qint64 count(const QString &sql) const { return TestSql::value(QStringLiteral("select (%1)").arg(sql)).toLongLong(); }
    // Expects a query with one value; the tests name it v.
    QVariant value(const QString &sql) const { return TestSql::value(sql); }
    void exec(const QString &sql) const { TestSql::exec(sql); }
    // Every row of the tables a save, modification or deletion writes, as
    // one text: equal texts, equal data.
    QString snapshot() const
    {
        // The six tables a save, modification or 作废 writes. Two equal snapshots show that a failed
        // operation changed none of them.
        return TestSql::snapshot({"P_ORDERD", "p_orderd_del", "bciidb", "sjxhb", "hhb", "kdfb"});
    }
    // A fault at one statement: a trigger that fails it ("" for none).
    void injectFault(const QString &when) const
    {
        // The trigger is named injected_fault. Its timing and table come from `when`, for example
        // "before insert on kdfb". raise(abort) makes that statement fail inside the program's
        // transaction.
        exec(QStringLiteral("create trigger injected_fault %1 begin select raise(abort, 'injected fault'); end").arg(when));
    }
    // "if exists" lets withFault call this after a lock too, when no trigger was created.
    void removeFault() const { exec(QStringLiteral("drop trigger if exists injected_fault")); }
    // Runs `operation` with the fault in place: a trigger (see injectFault),
    // or another connection's transaction ("locked: read" blocks the
    // commit, "locked: write" the begin). Against a lock the program waits
    // kShortBusyTimeoutMs, or with ", full wait" the wait a clerk gets,
    // and the time it took says which.
    void withFault(const QString &fault, const std::function<void()> &operation) const;
    // The short wait against a lock, in milliseconds. withFault compares the elapsed time with
    // TDemoDM::kBusyTimeoutMs to tell which wait ran.
    static constexpr int kShortBusyTimeoutMs = 100;

    // What the entry form shows, field by field.
    QString formTexts() const
    {
        // Each line edit of the entry tab becomes objectName=text. Two calls on the same form list
        // them in the same order, so equal texts mean nothing on the form changed.
        QStringList texts;
        for (QLineEdit *e : window->entryTab()->findChildren<QLineEdit *>())
            texts << e->objectName() + QLatin1Char('=') + e->text();
        return texts.join(QLatin1Char('\n'));
    }

    void selectListRow(int row) const
    {
        // OrderDDbg is the table of current receipts on the entry tab.
        QTableView *grid = control<QTableView>(f(), "OrderDDbg");
        // The current index, in column 0, is the row that a double click (load) and SpeedButton3
        // (作废) act on in these tests.
        grid->setCurrentIndex(grid->model()->index(row, 0));
    }
    int listRowOf(const QString &sjxh) const
    {
        // Searches the model by receipt number instead of assuming a row, because the list shows
        // the newest receipt first.
        auto *m = receipts()->listModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->fieldValue(r, QStringLiteral("sjxh")).toString() == sjxh)
                return r;
        // Returns -1 when the number is not in the list.
        return -1;
    }
};

// A second connection that holds a transaction on the database file. A
// read transaction makes the program's commit fail with "database is
// locked", a write transaction its begin (each after the data module's busy wait).
class Locker
{
public:
    // Holds its transaction for the Locker's whole life. Destroying it releases the lock.
    explicit Locker(bool write)
    {
        // Opens its own connection named "locker" on the program's database file, beside the
        // program's connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(TDemoDM::databasePath());
        // A busy timeout of 0 means the locker never waits itself; only the program's connection
        // waits for a lock.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!db.open())
            qFatal("reader cannot open the database");
        QSqlQuery q(db);
        // BEGIN IMMEDIATE takes SQLite's reserved (write) lock at once, which stops another
        // writer's begin. A plain BEGIN takes no lock until the first read.
        q.exec(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        // This read makes a plain BEGIN take its shared lock, which is what keeps the program's
        // commit from finishing. After BEGIN IMMEDIATE it changes nothing.
        q.exec(QStringLiteral("select count(*) from sqlite_master"));
        q.next();
    }
    ~Locker()
    {
        {
            // The inner scope destroys the QSqlDatabase and QSqlQuery handles before
            // removeDatabase. Qt expects no handles to a connection when it is removed.
            QSqlDatabase db = QSqlDatabase::database(kName);
            QSqlQuery q(db);
            // Nothing was written, so the rollback only releases the lock.
            q.exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }

private:
    // A fixed connection name: only one Locker can exist at a time.
    static inline const QString kName = QStringLiteral("locker");
};

void Fixture::withFault(const QString &fault, const std::function<void()> &operation) const
{
    // The fault text picks the kind. "locked: write, full wait" means a write lock with the full
    // busy wait, and "locked: read" a read lock with kShortBusyTimeoutMs. Any other text is the
    // timing clause of a trigger.
    const bool locked = fault.startsWith(QLatin1String("locked: "));
    const bool fullWait = fault.endsWith(QLatin1String(", full wait"));
    std::unique_ptr<Locker> locker;
    if (locked) {
        // The program's busy timeout is set before the lock is taken, so the operation below waits
        // for the chosen time.
        dm->setBusyTimeout(fullWait ? TDemoDM::kBusyTimeoutMs : kShortBusyTimeoutMs);
        // The word "write" anywhere in the text chooses BEGIN IMMEDIATE.
        locker = std::make_unique<Locker>(fault.contains(QLatin1String("write")));
    } else {
        injectFault(fault);
    }
    // Only the operation is timed; setting up the fault is not.
    QElapsedTimer took;
    took.start();
    operation();
    const qint64 ms = took.elapsed();
    // The lock, the trigger and the timeout are undone before the checks. A failing QVERIFY2
    // returns at once, and would otherwise leave them in place for the test's retry.
    locker.reset();
    // Runs after a lock too; the "if exists" in removeFault makes that harmless.
    removeFault();
    dm->setBusyTimeout(TDemoDM::kBusyTimeoutMs);
    // With the full wait the operation must have waited at least kBusyTimeoutMs. With the short
    // wait it must take less, so an operation that ignored the timeout set above fails one of the
    // two.
    if (locked && fullWait)
        QVERIFY2(ms >= TDemoDM::kBusyTimeoutMs, qPrintable(QStringLiteral("gave up after %1 ms").arg(ms)));
    else if (locked)
        QVERIFY2(ms < TDemoDM::kBusyTimeoutMs, qPrintable(QStringLiteral("waited %1 ms").arg(ms)));
}

// A step of a table of cases, run on a fresh window.
using FixtureStep = std::function<void(Fixture &)>;

} // namespace

// Registers FixtureStep as a meta-type, so QTest::addColumn<FixtureStep> and QFETCH can carry a
// std::function through a data table.
Q_DECLARE_METATYPE(FixtureStep)

class ReceiptsTest : public QObject
{
    Q_OBJECT

private slots:
    // Builds its own settings, data module and window, with no Fixture, in an empty directory on
    // the day 2024-01-05.
    void startupStateOnFirstRun()
    {
        ScratchDir dir;
        DateText::setToday(QDate(2024, 1, 5));
        // The ini file does not exist yet. Only a successful save writes it
        // (firstSaveOnFreshDatabase checks that it then exists).
        TGlobal global(dir.file("mtrfee.ini"));
        TDemoDM dm;
        RecordingDialogs dlg;
        TOrderForm window;
        // FormShow fills the form with its start values. The checks below read them.
        window.FormShow();
        QWidget *f = window.entryTab();
        QCOMPARE(dlg.texts(), QStringList());
        QCOMPARE(control<TEntryField>(f, "Edit4")->text(), QStringLiteral("2024"));
        QCOMPARE(control<QComboBox>(f, "cbyf")->currentText(), QStringLiteral("01"));
        QCOMPARE(control<TEntryField>(f, "Edit1")->text(), QStringLiteral("2024-01-05"));
        // On a fresh database the first number is 00000001, always eight digits.
        QCOMPARE(control<TEntryField>(f, "Edit3")->text(), QStringLiteral("00000001"));
        // The prices are 0, because neither the file nor the database holds any.
        QCOMPARE(control<TEntryField>(f, "Edit28")->text(), QStringLiteral("0"));
        QCOMPARE(control<TEntryField>(f, "Edit33")->text(), QStringLiteral("0"));
        QCOMPARE(control<QComboBox>(f, "cbskr")->currentText(), QString());
        QCOMPARE(control<QComboBox>(f, "cbcbr")->currentText(), QString());
        QCOMPARE(control<QComboBox>(f, "cbskr")->count(), 1);                    // the first employee is a payee
        QCOMPARE(control<QComboBox>(f, "cbcbr")->count(), 0);
        // The total shows two decimals even at zero.
        QCOMPARE(control<TEntryField>(f, "Edit35")->text(), QStringLiteral("0.00"));
        // The capital-numeral field starts empty. After a reset it reads 元整 (see
        // newReceiptAfterBadNumberResetsWhole).
        QCOMPARE(control<QLineEdit>(f, "Edit9")->text(), QString());
        // Every reading, loss, usage, amount, fee and rent field starts at 0.
        for (TEntryField *e :
             {control<TEntryField>(f, "Edit21"), control<TEntryField>(f, "Edit22"), control<TEntryField>(f, "Edit8"),
              control<TEntryField>(f, "Edit27"), control<TEntryField>(f, "Edit29"), control<TEntryField>(f, "Edit30"),
              control<TEntryField>(f, "Edit31"), control<TEntryField>(f, "Edit24"), control<TEntryField>(f, "Edit32"),
              control<TEntryField>(f, "Edit34"), control<TEntryField>(f, "Edit36"), control<TEntryField>(f, "Edit37")})
            QCOMPARE(e->text(), QStringLiteral("0"));
        QCOMPARE(control<TEntryField>(f, "Edit20")->text(), QString());
        QCOMPARE(control<TZozudExComboBox>(f, "edit41")->currentText(), QString());
        QCOMPARE(control<QComboBox>(f, "cblb")->currentText(), QStringLiteral("销售单"));
        QCOMPARE(control<QComboBox>(f, "cbfk")->currentText(), QStringLiteral("已付款"));
        // The settings remember 销售单 as the receipt type that was shown.
        QCOMPARE(global.strsjlx, QStringLiteral("销售单"));
        QVERIFY(control<QPushButton>(f, "SpeedButton1")->isEnabled());
        // 修改保存 stays off until a receipt is loaded.
        QVERIFY(!control<QPushButton>(f, "SpeedButton4")->isEnabled());
        QCOMPARE(window.windowTitle(), AppTitle::kWindowTitle);
        // The history range: the twenty days before, across the new year.
        QCOMPARE(window.historyTab()->findChild<QLineEdit *>(QStringLiteral("Edit17"))->text(), QStringLiteral("2023-12-16"));
        // From 2024-01-05, five days back reach 2023-12-31 and fifteen more reach 2023-12-16.
        QCOMPARE(window.historyTab()->findChild<QLineEdit *>(QStringLiteral("Edit18"))->text(), QStringLiteral("2024-01-05"));
        // Clears the fixed day with an invalid QDate, so later tests do not run on 2024-01-05.
        DateText::setToday(QDate());
    }

    // The payee and meter reader are the desk's; the unit prices and the
    // title are the office's once its database holds them, the file's before.
    void startupListsAndRememberedValues_data()
    {
        QTest::addColumn<bool>("officeValues");
        QTest::addColumn<QString>("electricity");
        QTest::addColumn<QString>("water");
        QTest::addColumn<QString>("title");
        // Without office rows the form shows the file's values 0.5, 2 and the title T.
        QTest::newRow("database without them") << false << "0.5" << "2" << "T";
        // With the office's rows, those values replace the file's on the form and in the settings.
        QTest::newRow("the office's") << true << "0.66" << "2.2" << "阳光物业";
    }
    void startupListsAndRememberedValues()
    {
        QFETCH(bool, officeValues);
        QFETCH(QString, electricity);
        QFETCH(QString, water);
        QFETCH(QString, title);
        ScratchDir dir;
        {
            QFile ini(dir.file("mtrfee.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The settings file is written byte for byte into the [Judge] group: a payee, a meter
            // reader, both unit prices and the title T.
            ini.write("[Judge]\nstr_skr=\xD5\xC5\xC8\xFD\nstr_cbr=\xC0\xEE\xCB\xC4\nstr_dj=0.5\nstr_djs=2\nstr_bt=T\n");
        }
        TGlobal global(dir.file("mtrfee.ini"));
        TDemoDM dm;
        QVERIFY(dm.open());
        // Three employees are added; the bz column sets the role, giving two meter readers and one
        // payee.
        for (const char *row : {"('李四','ls','1','抄表人')", "('王五','ww','1','收款人')", "('赵六','zl','1','抄表人')"})
        {
            // The insert goes through the program's named query qup. It is closed and its SQL
            // cleared first, so no earlier statement stays in it.
            TNamedQuery &q = DemoDM().qup;
            q.close();
            q.clearSql();
            q.addSql(QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values %1").arg(QString::fromUtf8(row)));
            q.exec();
        }
        if (officeValues)
            TestSql::exec(QStringLiteral("insert into dwszb(mc, z) values('电价', '0.66'), ('水价', '2.2'), ('收据标题', '阳光物业')"));
        RecordingDialogs dlg;
        TOrderForm window;
        window.FormShow();
        QWidget *f = window.entryTab();
        // Startup shows no message in either case.
        QCOMPARE(dlg.count(), 0);
        QStringList payees, readers;
        for (int i = 0; i < control<QComboBox>(f, "cbskr")->count(); ++i)
            payees << control<QComboBox>(f, "cbskr")->itemText(i);
        for (int i = 0; i < control<QComboBox>(f, "cbcbr")->count(); ++i)
            readers << control<QComboBox>(f, "cbcbr")->itemText(i);
        // The payees are 管理员 and the one employee marked 收款人. 李四 and 赵六 are only in the
        // meter-reader list.
        QCOMPARE(payees, (QStringList{"管理员", "王五"}));
        QCOMPARE(readers, (QStringList{"李四", "赵六"}));
        QCOMPARE(control<QComboBox>(f, "cbskr")->currentText(),
                 QStringLiteral("张三"));   // remembered, though not in the list
        // The meter reader is the one remembered in the file, and it is also in the list.
        QCOMPARE(control<QComboBox>(f, "cbcbr")->currentText(), QStringLiteral("李四"));
        QCOMPARE(control<TEntryField>(f, "Edit28")->text(), electricity);
        QCOMPARE(control<TEntryField>(f, "Edit33")->text(), water);
        QCOMPARE(control<QLineEdit>(f, "Edit14")->text(), title);
        // The settings object holds the shown values too, so office values replace the file's ones
        // in memory.
        QCOMPARE((QStringList{global.str_dj, global.str_djs, global.str_bt}), (QStringList{electricity, water, title}));
        // The administrator's start put the file's into a database without
        // them; the office's stay as they were.
        QCOMPARE(TestSql::column(QStringLiteral("select z from dwszb order by mc")),
                 (QVariantList{title, water, electricity}));
    }

    void priceThatIsNotANumberStopsAtTheLastStep()
    {
        ScratchDir dir;
        {
            QFile ini(dir.file("mtrfee.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The water price is the text abc, which is not a number.
            ini.write("[Judge]\nstr_dj=0.5\nstr_djs=abc\n");
        }
        TGlobal global(dir.file("mtrfee.ini"));
        TDemoDM dm;
        RecordingDialogs dlg;
        TOrderForm window;
        window.FormShow();
        // Exactly one error is shown, and it quotes the bad text.
        QCOMPARE(dlg.texts(Dialogs::Kind::Error).size(), 1);
        QVERIFY(dlg.texts(Dialogs::Kind::Error).first().contains(QStringLiteral("abc")));
        QWidget *f = window.entryTab();
        // The electricity price, set before the water price, took effect.
        QCOMPARE(control<TEntryField>(f, "Edit28")->text(), QStringLiteral("0.5"));  // the step before it ran
        QCOMPARE(control<TEntryField>(f, "Edit33")->text(), QStringLiteral("abc"));
        // The window stays usable after the error.
        QVERIFY(window.isEnabled());
    }

    void firstSaveOnFreshDatabase()
    {
        Fixture t;
        // The first number of a fresh database.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000001"));
        control<QComboBox>(t.f(), "cbskr")->setEditText(QStringLiteral("管理员"));
        control<QComboBox>(t.f(), "cbcbr")->setEditText(QStringLiteral("李四"));
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        // A loss of 2.25 makes the usage 50 + 2.25 = 52.25, which the receipt stores as 52.2.
        Fixture::type(control<TEntryField>(t.f(), "Edit8"), QStringLiteral("2.25"));
        t.save();
        QCOMPARE(t.said(), QStringList());

        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);
        QCOMPARE(t.value("select sjxh as v from P_ORDERD").toString(), QStringLiteral("00000001"));
        // The stored usage is the rounded 52.2 shown above.
        QCOMPARE(t.value("select cjdl as v from P_ORDERD").toDouble(), 52.2);
        // jed = 52.2 × 0.5 = 26.1, computed from the rounded usage.
        QCOMPARE(t.value("select jed as v from P_ORDERD").toDouble(), 26.1);
        // jes = 15 units × 2 = 30.
        QCOMPARE(t.value("select jes as v from P_ORDERD").toDouble(), 30.0);
        // cost = 26.1 + 30 + 100 rent = 156.1.
        QCOMPARE(t.value("select cost as v from P_ORDERD").toDouble(), 156.1);
        QCOMPARE(t.value("select rq as v from P_ORDERD").toString(), QStringLiteral("2024-03-05"));
        // The description is built from the year and month fields.
        QCOMPARE(t.value("select bzsm1 as v from P_ORDERD").toString(), QStringLiteral("2024年03月电费"));
        // 温州 is the community given to a household that has none.
        QCOMPARE(t.value("select cmc as v from P_ORDERD").toString(), QStringLiteral("温州"));
        QCOMPARE(t.value("select skr || '/' || cbr || '/' || fkzt || '/' || lbmc as v from P_ORDERD").toString(),
                 QStringLiteral("管理员/李四/已付款/销售单"));
        // The list position pxxh starts at 1.
        QCOMPARE(t.value("select pxxh as v from P_ORDERD").toInt(), 1);
        // The register bciidb holds one row for the issued number.
        QCOMPARE(t.count("select count(*) from bciidb where sjxh='00000001' and lbmc='销售单'"), 1);
        // This wraps a plain select, not a count: the counter's value is 1, the number just used.
        QCOMPARE(t.count("select sjxh from sjxhb where lbmc='销售单'"), 1);
        // hhb remembers the household number, pinyin initials of the name and the community, and
        // the latest readings (dd 150, dds 35).
        QCOMPARE(t.value("select hh || '/' || hmpy || '/' || cmc || '/' || cmcpy || '/' || dd || '/' || dds as v from hhb where hm='张三'").toString(),
                 QStringLiteral("3-201/zs/温州/wz/150.0/35.0"));
        // kdfb remembers the fees: other fees 0, rent 100.
        QCOMPARE(t.value("select kdf || '/' || hzf as v from kdfb where hm='张三'").toString(), QStringLiteral("0.0/100.0"));
        QVERIFY(QFile::exists(t.dir.file("mtrfee.ini")));
        // The payee and meter reader of a saved receipt become the remembered ones.
        QCOMPARE(t.global->str_skr, QStringLiteral("管理员"));
        QCOMPARE(t.global->str_cbr, QStringLiteral("李四"));

        // The form is ready for the next household of the same month.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000002"));
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QString());
        QCOMPARE(control<TEntryField>(t.f(), "Edit20")->text(), QString());
        QCOMPARE(control<TEntryField>(t.f(), "Edit21")->text(), QStringLiteral("0"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit35")->text(), QStringLiteral("0.00"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit1")->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(control<QComboBox>(t.f(), "cbyf")->currentText(), QStringLiteral("03"));
        // The meter reader and price stay for the next receipt, while the household fields are
        // cleared.
        QCOMPARE(control<QComboBox>(t.f(), "cbcbr")->currentText(), QStringLiteral("李四"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit28")->text(), QStringLiteral("0.5"));
        QCOMPARE(t.receipts()->listModel()->rowCount(), 1);
        // The list footer sums the cost column.
        QCOMPARE(control<QLabel>(t.f(), "OrderDDbgFooter")->text(), QStringLiteral("156.10"));

        // A run: the next household needs only its name and readings.
        t.fill(QStringLiteral("李四"), QString(), "80", "20", "10", "5", "0");
        // The queued yes answers the zero-rent question.
        t.dialogs.answer(true); // rent 0: save anyway
        t.save();
        QCOMPARE(t.said(), QStringList{QStringLiteral("房租为零，您确定要保存吗？")});
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 2);
        // An empty household number is stored as empty.
        QCOMPARE(t.value("select bhh as v from P_ORDERD where bhmc='李四'").toString(), QString());
        // The form now shows 00000003, after two issued numbers.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000003"));
        // Newest first, numbered in entry order.
        QCOMPARE(t.receipts()->listModel()->fieldValue(0, QStringLiteral("bhmc")).toString(), QStringLiteral("李四"));
        // The newest receipt is in row 0, with pxxh 2.
        QCOMPARE(t.receipts()->listModel()->fieldValue(0, QStringLiteral("pxxh")).toInt(), 2);
    }

    // Each row breaks one thing on an otherwise valid form. The single expected message shows that
    // the checks before it passed and none after it ran.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << "Edit1" << "" << "单据日期不能为空！";
        QTest::newRow("no name") << "edit41" << "" << "户名信息填写不完整！";
        // February has no 30th day.
        QTest::newRow("bad date") << "Edit1" << "2024-02-30" << "日期格式不对！";
        // A previous reading of 200 against this month's 150 gives a usage of −50.
        QTest::newRow("negative electricity") << "Edit22" << "200" << "用量为负数不能保存";
        // A previous water reading of 99 against 35 gives a negative usage.
        QTest::newRow("negative water") << "Edit31" << "99" << "用量为负数不能保存";
        // The month has one digit, where two are required.
        QTest::newRow("month length") << "cbyf" << "3" << "电费月份格式不对长度应为2位比如01";
        // The year has two digits, where four are required.
        QTest::newRow("year length") << "Edit4" << "24" << "电费年份格式不对长度应为4位比如2011";
    }
    void checksInOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        QWidget *w = t.window->entryTab()->findChild<QWidget *>(field);
        QVERIFY(w);
        // Line edits take the text through setFieldText and combo boxes as edit text, whichever
        // kind the named widget is.
        if (auto *e = qobject_cast<TEntryField *>(w))
            e->setFieldText(text);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setEditText(text);
        t.save();
        QCOMPARE(t.dialogs.texts(), QStringList{message});
        // A refused save writes no receipt, no household and no fees.
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(t.count("select count(*) from kdfb"), 0);
        QCOMPARE(t.count("select count(*) from hhb"), 0);
        // The settings file is written only by a save that passes every check.
        QVERIFY(!QFile::exists(t.dir.file("mtrfee.ini")));
    }

    void duplicatesAreRefusedAfterRememberingFees()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);

        // The same household and month again, with other readings and a rent of 120.
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "160", "150", "40", "35", "120");
        t.save();
        QCOMPARE(t.dialogs.last(), QStringLiteral("该用户的的电费数据，在本月已经录入了，请在列表框中找到此用户，双击可直接修改！"));
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);
        // The new rent is in kdfb although the receipt is refused, so the fees are stored before
        // the duplicate check stops the save.
        QCOMPARE(t.value("select hzf as v from kdfb where hm='张三'").toDouble(), 120.0);   // remembered anyway
        // A refused save does not use up a number.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000002"));

        // The same household and month in the history.
        t.exec(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD"));
        t.exec(QStringLiteral("delete from P_ORDERD"));
        // Only the rent changes; the form still holds 张三's readings from before.
        Fixture::type(control<TEntryField>(t.f(), "Edit37"), QStringLiteral("130"));
        t.save();
        QCOMPARE(t.dialogs.last(), QStringLiteral("历史数据表中已经存在此用户本月的记录了，请到历史单据查询界面，先删除本月用户记录,再重新录入！"));
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(t.value("select hzf as v from kdfb where hm='张三'").toDouble(), 130.0);
    }

    void zeroRentQuestion()
    {
        Fixture t;
        // An empty rent is typed; the field then reads 0 and the save asks whether to go on.
        t.fill(QStringLiteral("张三"), QString(), "150", "100", "35", "20", "");
        // Answering no stores nothing, not even the fees.
        t.dialogs.answer(false);
        t.save();
        QCOMPARE(t.dialogs.texts(), QStringList{QStringLiteral("房租为零，您确定要保存吗？")});
        QCOMPARE(control<TEntryField>(t.f(), "Edit37")->text(), QStringLiteral("0"));
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(t.count("select count(*) from kdfb"), 0);
        // Answering yes stores the receipt with rent 0.
        t.dialogs.answer(true);
        t.save();
        QCOMPARE(t.count("select count(*) from P_ORDERD where fzfy = 0"), 1);
    }

    void loadChangeAndStore()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        // Saved unpaid, so the receipt can be loaded for change.
        t.saveUnpaid();
        t.fill(QStringLiteral("李四"), QStringLiteral("3-202"), "90", "50", "15", "10");
        t.save();
        // A stored usage that does not fit the readings is recomputed on load.
        t.exec(QStringLiteral("update P_ORDERD set cjdl = 999, jed = 1 where bhmc = '张三'"));
        // Reads the list again after the direct SQL.
        t.receipts()->OpenCurrentReceipts();
        t.selectListRow(t.listRowOf(QStringLiteral("00000001")));
        t.receipts()->OrderDDbgDblClick();
        QVERIFY(t.receipts()->loadedMode());
        QVERIFY(!control<QPushButton>(t.f(), "SpeedButton1")->isEnabled());
        QVERIFY(control<QPushButton>(t.f(), "SpeedButton4")->isEnabled());
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QStringLiteral("张三"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000001"));
        // Edit27 shows 150 − 100 = 50, not the stored 999.
        QCOMPARE(control<TEntryField>(t.f(), "Edit27")->text(), QStringLiteral("50"));
        // Edit29 is 50 × 0.5 = 25.00, not the stored 1.
        QCOMPARE(control<TEntryField>(t.f(), "Edit29")->text(), QStringLiteral("25.00"));
        // The total is 25 + 30 + 100 = 155.00.
        QCOMPARE(control<TEntryField>(t.f(), "Edit35")->text(), QStringLiteral("155.00"));

        // Moves the day into April, so the reset after the modification shows the new day and
        // month.
        DateText::setToday(QDate(2024, 4, 2));
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        control<QPushButton>(t.f(), "SpeedButton4")->click();
        QCOMPARE(t.said(), QStringList());
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 2);
        // 170 − 100 = 70 units, so jed is 35 and cost is 35 + 30 + 100 = 165.
        QCOMPARE(t.value("select cjdl as v from P_ORDERD where sjxh='00000001'").toDouble(), 70.0);
        QCOMPARE(t.value("select jed as v from P_ORDERD where sjxh='00000001'").toDouble(), 35.0);
        QCOMPARE(t.value("select cost as v from P_ORDERD where sjxh='00000001'").toDouble(), 165.0);
        // The household's remembered reading follows the change.
        QCOMPARE(t.value("select dd as v from hhb where hm='张三'").toDouble(), 170.0);
        QCOMPARE(t.count("select count(*) from bciidb"), 2);            // nothing issued by a modification
        // The form is a new receipt again, dated today, with the next number.
        QVERIFY(!t.receipts()->loadedMode());
        QCOMPARE(control<TEntryField>(t.f(), "Edit1")->text(), QStringLiteral("2024-04-02"));
        QCOMPARE(control<QComboBox>(t.f(), "cbyf")->currentText(), QStringLiteral("04"));
        // The number is 00000003, because two numbers have been issued and a modification issues
        // none.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000003"));
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QString());
    }

    // A receipt typed at the desk is stored under the community of its
    // household; the program's own only for a household that has none or
    // is not stored yet (it then becomes a household of that community).
    void typedReceiptTakesTheHouseholdsCommunity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        // 王五 is stored under 阳光小区 by the insert in the test below.
        QTest::newRow("household of another community") << "王五" << "阳光小区";
        // 赵六 is stored with an empty community.
        QTest::newRow("household without a community") << "赵六" << "温州";
        // 新户 is not in hhb at all.
        QTest::newRow("household not stored") << "新户" << "温州";
    }
    void typedReceiptTakesTheHouseholdsCommunity()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        Fixture t;
        // 王五 is placed under 阳光小区.
        t.exec(QStringLiteral("insert into hhb (cmc, cmcpy, hm, hmpy, hh, hhpy, dd, dds) values ('阳光小区', 'ygxq', '王五', 'ww', '5-501', '5-501', 0, 0)"));
        // 赵六 gets an empty community.
        t.exec(QStringLiteral("insert into hhb (cmc, hm, hmpy, hh, hhpy, dd, dds) values ('', '赵六', 'zl', '6-601', '6-601', 0, 0)"));
        // ReopenPickerLists makes the household picker see the rows inserted by SQL.
        t.window->entryTab()->ReopenPickerLists();
        ShowIfShooting(t.window.get());
        t.fill(name, QStringLiteral("5-501"), "150", "100", "35", "20");
        // The label shows the community before anything is saved.
        QCOMPARE(control<QLabel>(t.f(), "lbCommunity")->text(), QStringLiteral("社区：") + stored);
        ShotIfAsked(t.window.get(), QStringLiteral("entry-household-of-another-community-") + stored);
        t.save();
        QCOMPARE(t.said().join('|'), QString());
        QCOMPARE(t.value("select cmc as v from P_ORDERD where sjxh='00000001'").toString(), stored);
        // A new household is stored in hhb under the community its receipt got.
        if (name == QStringLiteral("新户"))
            QCOMPARE(t.value("select cmc as v from hhb where hm='新户'").toString(), stored);
    }

    // A loaded receipt keeps the community it was issued under, also when
    // its household has moved since; the household's next receipt goes to
    // the new community.
    void loadedReceiptKeepsItsCommunity()
    {
        Fixture t;
        t.exec(QStringLiteral("insert into hhb (cmc, cmcpy, hm, hmpy, hh, hhpy, dd, dds) values ('阳光小区', 'ygxq', '王五', 'ww', '5-501', '5-501', 0, 0)"));
        t.fill(QStringLiteral("王五"), QStringLiteral("5-501"), "150", "100", "35", "20");
        t.saveUnpaid();
        // The household moves to 东区 after its receipt was issued.
        t.exec(QStringLiteral("update hhb set cmc = '东区', cmcpy = 'dq' where hm = '王五'"));
        t.receipts()->OpenCurrentReceipts();
        t.selectListRow(t.listRowOf(QStringLiteral("00000001")));
        t.receipts()->OrderDDbgDblClick();
        QVERIFY(t.receipts()->loadedMode());
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        t.receipts()->SpeedButton4Click();
        QCOMPARE(t.said(), QStringList());
        QCOMPARE(t.value("select bccjd as v from P_ORDERD where sjxh='00000001'").toDouble(), 170.0);
        // The modified receipt keeps the community it was issued under.
        QCOMPARE(t.value("select cmc as v from P_ORDERD where sjxh='00000001'").toString(), QStringLiteral("阳光小区"));
        DateText::setToday(QDate(2024, 4, 5));
        // SpeedButton10 starts a new receipt. The day is now in April, so the month differs and
        // the next receipt is no duplicate.
        t.receipts()->SpeedButton10Click();
        // These readings continue from 170.
        t.fill(QStringLiteral("王五"), QStringLiteral("5-501"), "190", "170", "40", "35");
        t.save();
        QCOMPARE(t.said(), QStringList());
        // The household's next receipt goes to its new community.
        QCOMPARE(t.value("select cmc as v from P_ORDERD where sjxh='00000002'").toString(), QStringLiteral("东区"));
    }

    // Whether the form holds typed values not saved (the window asks before
    // closing then): a new receipt with something typed, an unpaid loaded
    // receipt changed; not the start values, a paid receipt, or a receipt
    // just saved or loaded.
    void unsavedInput_data()
    {
        using Step = FixtureStep;
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("unsaved");
        // typeInto builds a step that types text into a named field. Its arguments are string
        // literals, so copying the pointers into the lambda is enough.
        const auto typeInto = [](const char *field, const char *text) {
            return Step([=](Fixture &t) { Fixture::type(control<TEntryField>(t.f(), field), QString::fromUtf8(text)); });
        };
        // loadFirst saves 张三 paid or unpaid and loads that receipt by double click.
        const auto loadFirst = [](Fixture &t, bool paid) {
            t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
            paid ? t.save() : t.saveUnpaid();
            t.receipts()->OpenCurrentReceipts();
            t.selectListRow(t.listRowOf(QStringLiteral("00000001")));
            t.receipts()->OrderDDbgDblClick();
        };
        QTest::newRow("fresh form") << Step([](Fixture &) {}) << false;
        QTest::newRow("household name typed") << Step([](Fixture &t) {
            control<TZozudExComboBox>(t.f(), "edit41")->setEditText(QStringLiteral("张三"));
        }) << true;
        QTest::newRow("household number typed") << Step([](Fixture &t) {
            control<TEntryField>(t.f(), "Edit20")->setFieldText(QStringLiteral("3-201"));
        }) << true;
        QTest::newRow("reading typed") << typeInto("Edit21", "150") << true;
        // 0 is the start value, so typing it counts as nothing typed.
        QTest::newRow("reading typed as 0") << typeInto("Edit21", "0") << false;
        QTest::newRow("rent typed") << typeInto("Edit37", "80") << true;
        // Changing only a price is not counted as unsaved input.
        QTest::newRow("only the price changed") << typeInto("Edit28", "0.7") << false;
        QTest::newRow("saved") << Step([](Fixture &t) {
            t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
            t.save();
        }) << false;
        QTest::newRow("unpaid loaded, unchanged") << Step([=](Fixture &t) { loadFirst(t, false); }) << false;
        QTest::newRow("unpaid loaded, reading changed") << Step([=](Fixture &t) {
            loadFirst(t, false);
            Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        }) << true;
        QTest::newRow("unpaid loaded, meter reader changed") << Step([=](Fixture &t) {
            loadFirst(t, false);
            control<QComboBox>(t.f(), "cbcbr")->setEditText(QStringLiteral("别人"));
        }) << true;
        // A paid receipt opens read-only, so nothing on it can be unsaved.
        QTest::newRow("paid loaded") << Step([=](Fixture &t) { loadFirst(t, true); }) << false;
        QTest::newRow("loaded, then a new receipt") << Step([=](Fixture &t) {
            loadFirst(t, false);
            Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
            // Starting a new receipt throws away the change typed on the loaded one.
            t.receipts()->SpeedButton10Click();
        }) << false;
    }
    void unsavedInput()
    {
        using Step = FixtureStep;
        QFETCH(Step, step);
        QFETCH(bool, unsaved);
        Fixture t;
        // Runs the row's step, then asks the entry tab about unsaved input.
        step(t);
        QCOMPARE(t.window->entryTab()->hasUnsavedInput(), unsaved);
    }

    // 作废 of the selected row: the reason is asked (cancel: nothing), the
    // receipt moves to the deleted receipts with its state, reason and
    // operator, a household left without receipts starts from readings 0,
    // and the number is never offered again.
    void voidKeepsCopyAndResetsReadings()
    {
        Fixture t;
        // 甲 and 乙 have household numbers, 丙 and 丁 have none. All four are unpaid, with readings
        // 10/0 and 1/0.
        t.fill(QStringLiteral("甲"), QStringLiteral("1-1"), "10", "0", "1", "0");
        t.saveUnpaid();
        t.fill(QStringLiteral("乙"), QStringLiteral("1-2"), "10", "0", "1", "0");
        t.saveUnpaid();
        t.fill(QStringLiteral("丙"), QString(), "10", "0", "1", "0");
        t.saveUnpaid();
        t.fill(QStringLiteral("丁"), QString(), "10", "0", "1", "0");
        t.saveUnpaid();
        // Another household without a number must keep its readings.
        QCOMPARE(t.value("select dd as v from hhb where hm='丁'").toDouble(), 10.0);

        // The snapshot lets the cancelled 作废 be compared with the state before it.
        const QString before = t.snapshot();
        t.selectListRow(t.listRowOf(QStringLiteral("00000002")));
        // Clearing leaves no queued reason, so the reason box is cancelled.
        t.dialogs.clear();
        t.receipts()->SpeedButton3Click();   // no reason given: cancelled
        QCOMPARE(t.dialogs.texts(), QStringList{QStringLiteral("您确定要作废单据号为：00000002的数据吗？请填写作废原因：")});
        // The reason is asked in a text box.
        QCOMPARE(t.dialogs.shown().first().kind, Dialogs::Kind::Text);
        QCOMPARE(t.snapshot(), before);

        // An administrator named 王会计; the register records this name as czy.
        AsOperator clerk(QStringLiteral("王会计"), Operators::Role::Admin);
        // Queues the reason for the 作废 below.
        t.dialogs.type(QStringLiteral("户名写错"));
        t.receipts()->SpeedButton3Click();
        // Four receipts minus the voided one leave three.
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 3);
        // The voided receipt is copied into p_orderd_del with its household.
        QCOMPARE(t.count("select count(*) from p_orderd_del where sjxh='00000002' and bhmc='乙'"), 1);
        QCOMPARE(t.value("select zt || '/' || yy || '/' || czy as v from bciidb where sjxh='00000002'").toString(),
                 QStringLiteral("作废/户名写错/王会计"));
        // The list numbers the rest at once, in entry order (newest first).
        {
            QStringList numbers;
            for (int r = 0; r < t.receipts()->listModel()->rowCount(); ++r)
                numbers << t.receipts()->listModel()->fieldValue(r, QStringLiteral("pxxh")).toString();
            QCOMPARE(numbers.join(','), QStringLiteral("3,2,1"));
        }
        // 乙 has no receipt left, so its remembered reading goes back to 0.
        QCOMPARE(t.value("select dd as v from hhb where hm='乙'").toDouble(), 0.0);
        // 甲, with a different household number, keeps its reading.
        QCOMPARE(t.value("select dd as v from hhb where hm='甲'").toDouble(), 10.0);

        // A household without a number is reset by its name alone.
        t.selectListRow(t.listRowOf(QStringLiteral("00000003")));
        // Queues the reason for voiding 丙's receipt.
        t.dialogs.type(QStringLiteral("重复录入"));
        t.receipts()->SpeedButton3Click();
        // 丙's reading is reset by its name alone.
        QCOMPARE(t.value("select dd as v from hhb where hm='丙'").toDouble(), 0.0);
        // 丁, also without a household number, keeps its 10, so the reset matches the name and not
        // the empty number.
        QCOMPARE(t.value("select dd as v from hhb where hm='丁'").toDouble(), 10.0);

        // The number is never offered again.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000005"));
        t.fill(QStringLiteral("戊"), QString(), "10", "0", "1", "0");
        t.save();
        QCOMPARE(t.value("select sjxh as v from P_ORDERD where bhmc='戊'").toString(), QStringLiteral("00000005"));
    }

    // Ctrl+Delete in the list voids as the button does (it used to remove
    // the row without a copy); a paid receipt is refused by both before any
    // reason is asked, and nothing changes.
    void ctrlDeleteAndButtonVoid_data()
    {
        QTest::addColumn<bool>("ctrlDelete");
        QTest::addColumn<bool>("paid");
        // Ctrl+Delete on an unpaid receipt voids it.
        QTest::newRow("Ctrl+Delete, unpaid") << true << false;
        QTest::newRow("button, unpaid") << false << false;
        // A paid receipt is refused with both the key and the button.
        QTest::newRow("Ctrl+Delete, paid") << true << true;
        QTest::newRow("button, paid") << false << true;
    }
    void ctrlDeleteAndButtonVoid()
    {
        QFETCH(bool, ctrlDelete);
        QFETCH(bool, paid);
        Fixture t;
        t.fill(QStringLiteral("甲"), QStringLiteral("1-1"), "10", "0", "1", "0");
        if (paid)
            t.save();
        else
            t.saveUnpaid();
        // This snapshot includes skjlb, the payment records, because a paid receipt's payment must
        // also stay.
        auto money = [] { return TestSql::snapshot({"P_ORDERD", "p_orderd_del", "skjlb", "bciidb"}); };
        const QString before = money();
        t.selectListRow(0);
        t.dialogs.clear();
        // A reason is queued in every row; for a paid receipt it must go unused.
        t.dialogs.type(QStringLiteral("开错了"));
        if (ctrlDelete)
            QTest::keyClick(control<QTableView>(t.f(), "OrderDDbg"), Qt::Key_Delete, Qt::ControlModifier);
        else
            t.receipts()->SpeedButton3Click();
        if (paid) {
            // The refusal is the only box shown, so no reason was asked.
            QCOMPARE(t.dialogs.texts(), QStringList{QStringLiteral("收据 00000001 已收款，不能作废；如需更正请红冲。")});
            QCOMPARE(money(), before);
            QCOMPARE(t.receipts()->listModel()->rowCount(), 1);
            return;
        }
        QCOMPARE(t.dialogs.texts(), QStringList{QStringLiteral("您确定要作废单据号为：00000001的数据吗？请填写作废原因：")});
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(t.count("select count(*) from p_orderd_del where sjxh='00000001' and bhmc='甲'"), 1);
        QCOMPARE(t.value("select zt || '/' || yy || '/' || czy as v from bciidb where sjxh='00000001'").toString(),
                 QStringLiteral("作废/开错了/") + Operators::current().name);
        // The household's readings go back to 0, as with the button.
        QCOMPARE(t.value("select dd as v from hhb where hm='甲'").toDouble(), 0.0);
        QCOMPARE(t.receipts()->listModel()->rowCount(), 0);
    }

    void issuedNumberIsNeverReused()
    {
        Fixture t;
        // A number in the register that the counter does not know of.
        t.exec(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, nf, yf) values('00000001', '销售单', '旧', '2023', '01')"));
        t.exec(QStringLiteral("insert into bciidb(sjxh, lbmc) values('00000001', '销售单')"));
        t.fill(QStringLiteral("张三"), QString(), "150", "100", "35", "20");
        t.save();
        // The old receipt under 00000001 is left as it was.
        QCOMPARE(t.count("select count(*) from P_ORDERD where sjxh='00000001'"), 1);
        QCOMPARE(t.value("select bhmc as v from P_ORDERD where sjxh='00000001'").toString(), QStringLiteral("旧"));
        // The save skips the number the register holds and takes 00000002.
        QCOMPARE(t.value("select sjxh as v from P_ORDERD where bhmc='张三'").toString(), QStringLiteral("00000002"));
        // The form then offers 00000003.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000003"));
    }

    // A receipt written by other means, taken into the register (as the
    // upgrade does), is changed under its own number; the counter covers it.
    void modificationOfAdoptedReceipt()
    {
        Fixture t;
        // An unpaid receipt 00000007 with readings 10/0 and 1/0, prices 1 and a rent of 5.
        t.exec(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, nf, yf, rq, bccjd, sccjd, bccjds, sccjds, dj, djs, qtfy, fzfy, shsld, shsls, fkzt)"
                              " values('00000007', '销售单', '旧', '2024', '03', '2024-03-01', 10, 0, 1, 0, 1, 1, 0, 5, 0, 0, '未付款')"));
        // adoptReceipts takes this receipt into the register.
        TestSql::adoptReceipts();
        t.receipts()->OpenCurrentReceipts();
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        // The receipt is loaded with its own number.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000007"));
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("12"));
        // The change is stored with no message.
        t.receipts()->SpeedButton4Click();
        QCOMPARE(t.dialogs.texts().join('|'), QString());
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);
        QCOMPARE(t.value("select bccjd as v from P_ORDERD").toDouble(), 12.0);
        // The modification adds no second register row for 00000007.
        QCOMPARE(t.count("select count(*) from bciidb where sjxh='00000007'"), 1);
        // The counter covers the adopted number, so the next one is 00000008.
        QCOMPARE(Serials::NextReceiptSerial(DemoDM(), QStringLiteral("销售单")), QStringLiteral("00000008"));
    }

    // With direct printing on, the print comes after the receipt is stored
    // under its number (it used to come first, and a stopped print stored
    // nothing): a print that is not done leaves the receipt stored and says
    // so, and the form moves on to the next receipt.
    void directPrintAfterTheReceiptIsStored()
    {
        Fixture t;
        // Direct printing is on only for exactly "Y" (see the lower-case check below).
        t.global->strdyf = QStringLiteral("Y");
        QStringList printed;
        bool done = false;
        // The hook replaces the printer. It records each printed number with how many P_ORDERD
        // rows carry that number at print time, and reports `done` as the print's outcome.
        t.receipts()->services().printReceipt = [&](const ShownReceipt &r) {
            printed << r.row.sjxh + QLatin1Char('/') + QString::number(t.count("select count(*) from P_ORDERD where sjxh='" + r.row.sjxh + "'"));
            ReceiptPrintResult result;
            result.checksPassed = true;
            result.done = done;
            return result;
        };
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        // "/1" shows the receipt was already stored when it was printed.
        QCOMPARE(printed, QStringList{"00000001/1"});   // stored when printed
        QCOMPARE(t.said(), QStringList{QStringLiteral("收据已保存，单据号为 00000001，但没有打印出来。请在列表中选中它重新打印。")});
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);
        // The register marks the number 已开 even though the print failed.
        QCOMPARE(t.count("select count(*) from bciidb where zt='已开'"), 1);
        // The form moved on to the next receipt despite the failed print.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000002"));
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QString());

        // This time the print completes, so nothing is said.
        done = true;
        t.dialogs.clear();
        t.fill(QStringLiteral("李四"), QStringLiteral("3-202"), "150", "100", "35", "20");
        t.save();
        QCOMPARE(printed.last(), QStringLiteral("00000002/1"));
        QCOMPARE(t.said(), QStringList());

        // A lower-case y is not "Y": no print.
        t.global->strdyf = QStringLiteral("y");
        t.fill(QStringLiteral("王五"), QStringLiteral("3-203"), "150", "100", "35", "20");
        t.save();
        // Still only two prints: the third receipt is stored but not printed.
        QCOMPARE(printed.size(), 2);
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 3);
    }

    // A save whose commit fails prints nothing: no receipt, no number in the
    // register, the counter where it was, the form as typed.
    void failedCommitPrintsNothing()
    {
        Fixture t;
        t.global->strdyf = QStringLiteral("Y");
        int prints = 0;
        // Counts calls to the print hook and reports a completed print each time.
        t.receipts()->services().printReceipt = [&prints](const ShownReceipt &) {
            ++prints;
            return ReceiptPrintResult{true, {}, true, 1};
        };
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        // A temporary trigger makes the register insert inside the save's transaction fail.
        t.exec(QStringLiteral("create temp trigger injected before insert on main.bciidb begin select raise(abort, 'injected'); end"));
        t.save();
        // The failed save never reaches the print.
        QCOMPARE(prints, 0);
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(t.count("select count(*) from bciidb"), 0);
        // No payment was recorded either.
        QCOMPARE(t.count("select count(*) from skjlb"), 0);
        // The counter was not advanced, so 00000001 is still next.
        QCOMPARE(Serials::NextReceiptSerial(DemoDM(), QStringLiteral("销售单")), QStringLiteral("00000001"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000001"));
        // The typed household stays on the form.
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QStringLiteral("张三"));
    }

    // A desk receipt is paid when it is saved: the method is asked (现金
    // offered first), the payee is the operator, and the money is in the
    // day's takings. Cancelling the choice stores nothing.
    void deskReceiptPaymentIsRecorded()
    {
        Fixture t;
        // With 小李 as operator, the payment's payee is this name, not the payee on the form.
        AsOperator clerk(QStringLiteral("小李"));
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        // The save recomputes and sets the community: the form as it stands
        // after that is what must stay.
        control<QPushButton>(t.f(), "BitBtn2")->click();
        // The community is set to 温州, as the save would set it, so the form texts taken below are
        // what must stay.
        control<TZozudExComboBox>(t.f(), "edit2")->setEditText(QStringLiteral("温州"));
        const QString typed = t.formTexts();
        t.dialogs.clear();
        // No pick is queued, so the method choice is cancelled.
        t.receipts()->SpeedButton1Click();   // no method chosen
        QCOMPARE(t.dialogs.shown().size(), 1);
        QCOMPARE(t.dialogs.shown().first().kind, Dialogs::Kind::Choice);
        // The offered options are exactly Payments::methods(), in that order.
        QCOMPARE(t.dialogs.shown().first().options, Payments::methods());
        QCOMPARE(t.dialogs.shown().first().options.first(), QStringLiteral("现金"));
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(t.count("select count(*) from skjlb"), 0);
        QCOMPARE(t.count("select count(*) from bciidb"), 0);
        // The cancelled save left the form as typed.
        QCOMPARE(t.formTexts(), typed);

        // The second method is picked, to see the chosen one stored and not the default.
        const QString method = Payments::methods().at(1);
        t.dialogs.pick(1);
        t.receipts()->SpeedButton1Click();
        // A desk receipt is stored as paid.
        QCOMPARE(t.value("select fkzt as v from P_ORDERD where sjxh='00000001'").toString(), QStringLiteral("已付款"));
        QCOMPARE(t.value("select skr || '/' || skfs || '/' || je as v from skjlb where sjxh='00000001'").toString(),
                 QStringLiteral("小李/") + method + QStringLiteral("/155.0"));
        const QDate paidOn = DateText::today();   // payments carry the program's day
        // Takings for the single day paidOn, with the third filter left empty.
        const Payments::Takings day = Payments::takings(*t.dm, {paidOn, paidOn, {}});
        // The day's takings hold exactly this one receipt.
        QCOMPARE(day.count, 1);
        QCOMPARE(day.total, 155.0);
        QCOMPARE(day.rows.first().bhmc, QStringLiteral("张三"));
    }

    void failingSaveStoresNothing()
    {
        Fixture t;
        // The trigger makes the register insert fail.
        t.exec(QStringLiteral("create trigger fail_issue before insert on bciidb begin select raise(abort, 'injected failure'); end"));
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        // The error message carries the trigger's text.
        QVERIFY(t.dialogs.texts(Dialogs::Kind::Error).first().contains(QStringLiteral("injected failure")));
        // The receipt, register, household and fee tables all stay empty, so everything the save
        // wrote was rolled back.
        for (const char *table : {"P_ORDERD", "bciidb", "hhb", "kdfb"})
            QCOMPARE(t.count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0);
        // The counter stays empty, which the wrapped query reads as 0.
        QCOMPARE(t.count("select sjxh from sjxhb"), 0);
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(),
                 QStringLiteral("张三"));   // the form keeps what was typed
        // Once the trigger is dropped, the same form saves.
        t.exec(QStringLiteral("drop trigger fail_issue"));
        t.save();
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);
    }

    void failingModificationAndVoidChangeNothing()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.saveUnpaid();
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        // Any update of P_ORDERD now fails.
        t.exec(QStringLiteral("create trigger fail_update before update on P_ORDERD begin select raise(abort, 'injected failure'); end"));
        t.receipts()->SpeedButton4Click();
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(t.value("select bccjd as v from P_ORDERD").toDouble(), 150.0);
        QCOMPARE(t.value("select dd as v from hhb where hm='张三'").toDouble(), 150.0);   // the household update went back too
        // The receipt stays loaded, so the change can be stored again.
        QVERIFY(t.receipts()->loadedMode());
        t.exec(QStringLiteral("drop trigger fail_update"));

        // Any delete from P_ORDERD now fails, which stops the 作废.
        t.exec(QStringLiteral("create trigger fail_delete before delete on P_ORDERD begin select raise(abort, 'injected failure'); end"));
        t.selectListRow(0);
        // Queues the reason, so the 作废 gets as far as the delete.
        t.dialogs.type(QStringLiteral("开错了"));
        t.receipts()->SpeedButton3Click();
        // The dialog texts add up, so 2 means one new error.
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 2);
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);
        // No copy is left in p_orderd_del: the copy and the delete go back together.
        QCOMPARE(t.count("select count(*) from p_orderd_del"), 0);
    }

    // A fault at any statement of a new save (or at its commit) stores
    // nothing and leaves the form as typed, with the number it showed; the
    // retry stores exactly that receipt under that number.
    void faultInNewSaveThenRetry_data()
    {
        QTest::addColumn<QString>("household");
        QTest::addColumn<QString>("fault");
        // 张三 gets a February receipt first, so its hhb and kdfb rows exist and the save updates
        // them. 李四 gets new rows, which the insert triggers hit.
        const QString known = QStringLiteral("张三");   // has a receipt of February
        const QString newcomer = QStringLiteral("李四");
        QTest::newRow("remembered fees, new") << newcomer << "before insert on kdfb";
        QTest::newRow("remembered fees, update") << known << "before update on kdfb";
        QTest::newRow("household, new") << newcomer << "before insert on hhb";
        QTest::newRow("household, update") << known << "before update on hhb";
        QTest::newRow("receipt") << known << "before insert on P_ORDERD";
        QTest::newRow("register") << known << "before insert on bciidb";
        QTest::newRow("payment") << known << "before insert on skjlb";
        // The counter is updated in sjxhb.
        QTest::newRow("counter") << known << "before update on sjxhb";
        // A write lock with the full wait: the program's begin waits kBusyTimeoutMs and then
        // fails.
        QTest::newRow("begin: database locked") << known << "locked: write, full wait";
        // A read lock: the begin succeeds and the commit fails after the short wait.
        QTest::newRow("commit: database locked") << known << "locked: read";
    }
    void faultInNewSaveThenRetry()
    {
        QFETCH(QString, household);
        QFETCH(QString, fault);
        Fixture t;
        // February for the first receipt and March for the second, so the same household is no
        // duplicate.
        control<QComboBox>(t.f(), "cbyf")->setEditText(QStringLiteral("02"));
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "100", "50", "20", "10");
        t.save();
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000002"));
        control<QComboBox>(t.f(), "cbyf")->setEditText(QStringLiteral("03"));
        // The second receipt has household number 3-202 and a rent of 80.
        t.fill(household, QStringLiteral("3-202"), "150", "100", "35", "20", "80");
        // The save recomputes and sets the community: the form as it
        // stands after that is what must stay.
        control<QPushButton>(t.f(), "BitBtn2")->click();
        control<TZozudExComboBox>(t.f(), "edit2")->setEditText(QStringLiteral("温州"));
        const QString before = t.snapshot();
        const QString typed = t.formTexts();
        // The same save runs once under the row's fault.
        t.withFault(fault, [&] {
        t.save();
        });
        // Exactly one error is shown.
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(t.snapshot(), before);
        // The number shown before the fault is still offered.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000002"));
        QCOMPARE(t.formTexts(), typed);
        QVERIFY(!t.receipts()->loadedMode());

        // The retry runs with no fault in place.
        t.save();
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);   // no further error
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 2);
        QCOMPARE(t.value("select bhmc || '/' || bhh || '/' || bccjd || '/' || sccjd || '/' || bccjds || '/' || fzfy || '/' || cost as v"
                         " from P_ORDERD where sjxh='00000002'").toString(),
                 household + QStringLiteral("/3-202/150.0/100.0/35.0/80.0/135.0"));
        // The retried receipt is second in entry order.
        QCOMPARE(t.receipts()->listModel()->fieldValue(t.listRowOf(QStringLiteral("00000002")), QStringLiteral("pxxh")).toInt(), 2);
        // The register holds both numbers, with no extra row from the failed attempt.
        QCOMPARE(t.count("select count(*) from bciidb"), 2);
        // The counter reads 2.
        QCOMPARE(t.count("select sjxh from sjxhb"), 2);
        QCOMPARE(t.value("select dd as v from hhb where hm='" + household + "'").toDouble(), 150.0);
        QCOMPARE(t.value("select hzf as v from kdfb where hm='" + household + "'").toDouble(), 80.0);
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000003"));
    }

    // The same for a modification: after the fault the loaded receipt stays
    // on the form with its own number, and storing again stores the change.
    void faultInModificationThenRetry_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("remembered fees") << "before update on kdfb";
        QTest::newRow("household") << "before update on hhb";
        // "update of bccjd" fires only when the reading column is written.
        QTest::newRow("receipt") << "before update of bccjd on P_ORDERD";
        // Without ", full wait", the locked begin gives up after the short wait.
        QTest::newRow("begin: database locked") << "locked: write";
        QTest::newRow("commit: database locked") << "locked: read";
    }
    void faultInModificationThenRetry()
    {
        QFETCH(QString, fault);
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.saveUnpaid();
        t.fill(QStringLiteral("李四"), QStringLiteral("3-202"), "90", "50", "15", "10");
        t.save();
        t.fill(QStringLiteral("王五"), QStringLiteral("3-203"), "90", "50", "15", "10");
        t.save();
        // A gap in entry order: the list numbers the rest 1, 2.
        t.exec(QStringLiteral("delete from P_ORDERD where sjxh='00000002'"));
        t.receipts()->OpenCurrentReceipts();
        t.selectListRow(t.listRowOf(QStringLiteral("00000001")));
        t.receipts()->OrderDDbgDblClick();
        QVERIFY(t.receipts()->loadedMode());
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        // Rent 120 together with reading 170.
        Fixture::type(control<TEntryField>(t.f(), "Edit37"), QStringLiteral("120"));
        // The save recomputes and sets the community: the form as it
        // stands after that is what must stay.
        control<QPushButton>(t.f(), "BitBtn2")->click();
        // The community is set as the save would set it, so the form texts stay comparable.
        control<TZozudExComboBox>(t.f(), "edit2")->setEditText(QStringLiteral("温州"));
        const QString before = t.snapshot();
        const QString typed = t.formTexts();
        t.withFault(fault, [&] {
        t.receipts()->SpeedButton4Click();
        });
        // One error, and none of the six tables changed.
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(t.snapshot(), before);
        QVERIFY(t.receipts()->loadedMode());
        // The loaded receipt keeps its own number on the form.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000001"));
        QCOMPARE(t.formTexts(), typed);

        t.receipts()->SpeedButton4Click();
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(t.value("select bccjd || '/' || fzfy || '/' || cost as v from P_ORDERD where sjxh='00000001'").toString(),
                 QStringLiteral("170.0/120.0/185.0"));
        // The rest are renumbered 1 and 2 across the gap.
        QCOMPARE(t.receipts()->listModel()->fieldValue(t.listRowOf(QStringLiteral("00000001")), QStringLiteral("pxxh")).toInt(), 1);
        QCOMPARE(t.receipts()->listModel()->fieldValue(t.listRowOf(QStringLiteral("00000003")), QStringLiteral("pxxh")).toInt(), 2);
        QCOMPARE(t.value("select dd as v from hhb where hm='张三'").toDouble(), 170.0);
        QCOMPARE(t.value("select hzf as v from kdfb where hm='张三'").toDouble(), 120.0);
        // Three register rows: the modification issued none.
        QCOMPARE(t.count("select count(*) from bciidb"), 3);
        QVERIFY(!t.receipts()->loadedMode());
        // The form offers 00000004, after the three issued numbers.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000004"));
    }

    // A receipt that vanished meanwhile: the change is not lost silently.
    void modificationOfVanishedReceiptSaysSo()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.saveUnpaid();
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        // The receipt on the form is deleted behind the form.
        t.exec(QStringLiteral("delete from P_ORDERD"));
        const QString before = t.snapshot();
        t.receipts()->SpeedButton4Click();
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        // The error names the missing number.
        QVERIFY(t.dialogs.texts(Dialogs::Kind::Error).first().contains(QStringLiteral("00000001")));
        // The household's readings did not follow the lost change.
        QCOMPARE(t.snapshot(), before);   // nor the household's readings
        QVERIFY(t.receipts()->loadedMode());
        // The typed reading stays on the form.
        QCOMPARE(control<TEntryField>(t.f(), "Edit21")->value(), 170.0);
    }

    // A fault at any statement of a 作废 keeps the receipt; the retry
    // voids it.
    void faultInVoidThenRetry_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("copy") << "before insert on p_orderd_del";
        QTest::newRow("delete") << "before delete on P_ORDERD";
        QTest::newRow("household readings") << "before update on hhb";
        // Updating the register row to 作废 fails.
        QTest::newRow("register") << "before update on bciidb";
        QTest::newRow("begin: database locked") << "locked: write";
        QTest::newRow("commit: database locked") << "locked: read";
    }
    void faultInVoidThenRetry()
    {
        QFETCH(QString, fault);
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.saveUnpaid();
        t.fill(QStringLiteral("李四"), QStringLiteral("3-202"), "90", "50", "15", "10");
        t.save();
        const QString before = t.snapshot();
        // One reason for the attempt under the fault and one for the retry; each 作废 asks once.
        t.dialogs.type(QStringLiteral("开错了"));
        t.dialogs.type(QStringLiteral("开错了"));
        t.withFault(fault, [&] {
        // The row is selected inside the timed operation, just before the 作废.
        t.selectListRow(t.listRowOf(QStringLiteral("00000001")));
        t.receipts()->SpeedButton3Click();
        });
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(t.snapshot(), before);
        // Both receipts are still listed.
        QCOMPARE(t.receipts()->listModel()->rowCount(), 2);

        t.selectListRow(t.listRowOf(QStringLiteral("00000001")));
        t.receipts()->SpeedButton3Click();
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 1);
        QCOMPARE(t.count("select count(*) from p_orderd_del where sjxh='00000001'"), 1);
        // 张三's reading goes back to 0 once its only receipt is voided.
        QCOMPARE(t.value("select dd as v from hhb where hm='张三'").toDouble(), 0.0);
        // 00000003: the voided number is not offered again.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000003"));
    }

    // At the last eight-digit number nothing is stored and the message says why.
    void serialNumbersUsedUp_data()
    {
        QTest::addColumn<int>("counter");
        // The counter already stands at 99999999, the largest eight-digit number.
        QTest::newRow("counter at the last number") << 99999999;
        // The counter's next number would be 99999999, which the register already holds.
        QTest::newRow("the last number already taken") << 99999998;
    }
    void serialNumbersUsedUp()
    {
        QFETCH(int, counter);
        Fixture t;
        // Replaces the counter with the row's value.
        t.exec(QStringLiteral("delete from sjxhb"));
        t.exec(QStringLiteral("insert into sjxhb(lbmc, sjxh) values('销售单', %1)").arg(counter));
        // Puts 99999999 in the register, so no eight-digit number is left in either row.
        t.exec(QStringLiteral("insert into bciidb(sjxh, lbmc) values('99999999', '销售单')"));
        // A new receipt makes the form read the changed counter.
        t.receipts()->SpeedButton10Click();
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        const QString before = t.snapshot();
        t.save();
        // Exactly one message is shown, and it starts by saying the numbers are used up.
        QCOMPARE(t.said().size(), 1);
        QVERIFY2(t.said().first().startsWith(QStringLiteral("收据序号已用完")), qPrintable(t.said().first()));
        QCOMPARE(t.snapshot(), before);
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QStringLiteral("张三"));
    }

    // Amounts a money column cannot hold (or that are not finite) are
    // refused with the field named; nothing of the save is kept.
    void amountBeyondTheMoneyColumns_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("rent");
        QTest::addColumn<QString>("named");
        // "1" followed by 308 zeros is 1e308, far beyond what a money column holds.
        QTest::newRow("price 1e308") << "1" + QString(308, QLatin1Char('0')) << "100" << "100" << "电费单价";
        // A reading of 1e308 gives an electricity amount of about 5e307: finite, but too large.
        QTest::newRow("reading of 309 digits") << "0.5" << "1" + QString(308, QLatin1Char('0')) << "100" << "用电金额";
        // A rent of 1e15 has sixteen digits.
        QTest::newRow("16-digit rent") << "0.5" << "150" << "1" + QString(15, QLatin1Char('0')) << "房租费用";
        // A rent of fifteen nines plus 25 + 30 pushes the total past fifteen digits.
        QTest::newRow("total past 15 digits") << "0.5" << "150" << QString(15, QLatin1Char('9')) << "总金额";
    }
    void amountBeyondTheMoneyColumns()
    {
        QFETCH(QString, price);
        QFETCH(QString, reading);
        QFETCH(QString, rent);
        QFETCH(QString, named);
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), reading, "100", "35", "20", rent);
        // The price is typed after fill, so it replaces the fixture's 0.5.
        Fixture::type(control<TEntryField>(t.f(), "Edit28"), price);
        // Clears the boxes shown while typing, so only the save's message is counted.
        t.dialogs.clear();
        const QString before = t.snapshot();
        t.save();
        const QStringList shown = t.dialogs.texts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(named), qPrintable(shown.first()));
        QCOMPARE(t.snapshot(), before);
        // The number is not used up by the refusal.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000001"));
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QStringLiteral("张三"));
    }

    // Doubling the largest reading overflows: the amount is named, never shown as 0.
    void infiniteAmountIsNamed()
    {
        Fixture t;
        // The price is 2, so the amount is the reading doubled.
        Fixture::type(control<TEntryField>(t.f(), "Edit28"), QStringLiteral("2"));
        t.dialogs.clear();
        // 1e308 × 2 = 2e308 is beyond the largest double (about 1.8e308), so the amount is
        // infinite. The message appears while typing, before any save.
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("1") + QString(308, QLatin1Char('0')));
        QVERIFY(!t.dialogs.texts().isEmpty());
        QVERIFY2(t.dialogs.texts().last().contains(QStringLiteral("用电金额")), qPrintable(t.dialogs.texts().last()));
    }

    // Payee and meter reader go into the settings file, which holds GBK only.
    void payeeOutsideGbkIsRefused_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        // Emoji and CJK Extension B characters have no GBK code.
        QTest::newRow("payee emoji") << "cbskr" << QStringLiteral("户😀𠀀") << "收款人";
        // Hangul has no GBK code.
        QTest::newRow("meter reader in Hangul") << "cbcbr" << QStringLiteral("李김철") << "抄表人";
    }
    void payeeOutsideGbkIsRefused()
    {
        QFETCH(QString, combo);
        QFETCH(QString, text);
        QFETCH(QString, named);
        Fixture t;
        // Sets the remembered payee, so it can be seen not to change.
        t.global->str_skr = QStringLiteral("管理员");
        auto *box = t.window->entryTab()->findChild<QComboBox *>(combo);
        box->setEditText(text);
        // The rejected text is not remembered while it is typed.
        QCOMPARE(t.global->str_skr, QStringLiteral("管理员"));   // not taken into the settings
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        QCOMPARE(t.dialogs.texts().size(), 1);
        QVERIFY2(t.dialogs.texts().first().contains(named), qPrintable(t.dialogs.texts().first()));
        // right(2) takes the last two UTF-16 units: 𠀀 (one surrogate pair) in the payee row, and
        // 김철 in the reader row. The message must quote them.
        QVERIFY2(t.dialogs.texts().first().contains(text.right(2)), qPrintable(t.dialogs.texts().first()));
        QCOMPARE(t.count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(t.global->str_skr, QStringLiteral("管理员"));
        // The fixture never set a meter reader, and the refused save set none.
        QCOMPARE(t.global->str_cbr, QString());
    }

    // The whole form after each operation that sets it back to a start
    // state, from a form on which every field holds something: the start
    // states the list of fields describes, field by field.
    void startStateAfterEachOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // Household fields empty and every number 0. The prices 0.8 and 3 typed by fillEveryField
        // stay, and the total reads 0.00.
        const QStringList common{
            "Edit20=", "Edit21=0", "Edit22=0", "Edit8=0", "Edit27=0", "Edit28=0.8", "Edit29=0", "Edit30=0",
            "Edit31=0", "Edit24=0", "Edit32=0", "Edit33=3", "Edit34=0", "Edit36=0", "Edit37=0", "Edit35=0.00",
            "edit41=", "edit2=", "cbfk=已付款", "cblb=销售单"};
        // After a new save the date stays 2024-03-01 for the next receipt of the run. The other
        // rows take today's 2024-03-05.
        QTest::newRow("new save") << "save" << (common + QStringList{"Edit1=2024-03-01", "Edit3=00000002", "Edit4=2024", "cbyf=03", "Edit9=元整", "cbskr=管理员", "cbcbr=李四"});
        QTest::newRow("modification") << "modify" << (common + QStringList{"Edit1=2024-03-05", "Edit3=00000002", "Edit4=2024", "cbyf=03", "Edit9=元整", "cbskr=管理员", "cbcbr=李四"});
        QTest::newRow("void") << "delete" << (common + QStringList{"Edit1=2024-03-05", "Edit3=00000002", "Edit4=2024", "cbyf=03", "Edit9=元整", "cbskr=管理员", "cbcbr=李四"});
        QTest::newRow("new receipt") << "new" << (common + QStringList{"Edit1=2024-03-05", "Edit3=00000002", "Edit4=2024", "cbyf=03", "Edit9=元整", "cbskr=管理员", "cbcbr=李四"});
        // Load shows the stored receipt: 52.5 × 0.8 = 42.00, 16.5 × 3 = 49.50, and 42 + 49.5 + 7 +
        // 80 = 178.50 with its capital numerals.
        QTest::newRow("load") << "load" << QStringList{
            "Edit1=2024-03-01", "Edit3=00000001", "Edit4=2024", "Edit20=3-201", "Edit21=150", "Edit22=100", "Edit8=2.5",
            "Edit27=52.5", "Edit28=0.8", "Edit29=42.00", "Edit30=35", "Edit31=20", "Edit24=1.5", "Edit32=16.5", "Edit33=3",
            "Edit34=49.50", "Edit36=7", "Edit37=80", "Edit35=178.50", "Edit9=壹佰柒拾捌元伍角整", "Edit14=", "cbyf=03",
            "edit41=张三", "cbskr=管理员", "cbcbr=李四", "edit2=温州", "cblb=销售单", "cbfk=已付款"};
    }
    void startStateAfterEachOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        Fixture t;
        // The date is set before filling, so the saved receipt carries 2024-03-01.
        control<TEntryField>(t.f(), "Edit1")->setFieldText(QStringLiteral("2024-03-01"));
        t.fillEveryField(QStringLiteral("0.8"));
        // BitBtn2 computes the amounts before anything is stored.
        control<QPushButton>(t.f(), "BitBtn2")->click();
        if (operation == QLatin1String("save")) {
            t.save();
        } else {
            // A paid receipt is loaded as it was stored; the others change it.
            if (operation == QLatin1String("load"))
                t.save();
            else
                t.saveUnpaid();
            t.selectListRow(0);
            t.receipts()->OrderDDbgDblClick();
            QVERIFY(t.receipts()->loadedMode());
            if (operation == QLatin1String("modify")) {
                Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
                t.receipts()->SpeedButton4Click();
            } else if (operation == QLatin1String("load")) {
                // the stored receipt, recomputed
            } else if (operation == QLatin1String("delete")) {
                t.dialogs.type(QStringLiteral("开错了"));
                t.receipts()->SpeedButton3Click();
            } else {
                t.receipts()->SpeedButton10Click();
            }
        }
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error), QStringList());
        QStringList shown;
        // Each expected name is read back the same way: a combo box by its current text, anything
        // else as a line edit.
        for (const QString &e : expected) {
            const QString name = e.section(QLatin1Char('='), 0, 0);
            QWidget *w = t.window->entryTab()->findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            if (auto *c = qobject_cast<QComboBox *>(w))
                shown << name + QLatin1Char('=') + c->currentText();
            else
                shown << name + QLatin1Char('=') + qobject_cast<QLineEdit *>(w)->text();
        }
        QCOMPARE(shown, expected);
        // Only the load leaves the form in loaded mode.
        QCOMPARE(t.receipts()->loadedMode(), operation == QLatin1String("load"));
        // No household picker is left open after any operation.
        QVERIFY(!t.window->entryTab()->householdPickerActive());
    }

    // Every column a new save and a modification store, as the database
    // holds it (column=value, in table order).
    void storedColumnsOfSaveAndModification()
    {
        Fixture t;
        // row() reads every column of every P_ORDERD row through the program's connection, in
        // table order.
        auto row = [&t] {
            QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
            q.exec(QStringLiteral("select * from P_ORDERD"));
            QStringList out;
            while (q.next())
                for (int c = 0; c < q.record().count(); ++c)
                    out << q.record().fieldName(c) + QLatin1Char('=') + q.value(c).toString();
            return out.join(QLatin1Char(' '));
        };
        // A price of 0.8125 gives 52.5 × 0.8125 = 42.65625, stored as 42.7. The cost is 42.7 +
        // 49.5 + 7 + 80 = 179.2.
        t.fillEveryField(QStringLiteral("0.8125"));
        t.save();
        QCOMPARE(row(), QStringLiteral(
            "iid=1 BILLID=1 ITEMNO=1 GOODSID=1 QTY=1 PRICE=1 TAXRATE=1 DISC=1 EXEQTY=1 STOPED=1 CANCELED=1 rq=2024-03-05"
            " jkdw=1 sjxh=00000001 sppy=     Bzsm=     zg=   kj=   skr=管理员 cost=179.2 pxxh=1 lbmc=销售单 fkzt=已付款"
            " cmc=温州 nf=2024 yf=03 bzsm1=2024年03月电费 bhmc=张三 bhh=3-201 sccjd=100 bccjd=150 bl=1 cjdl=52.5 bdl=0"
            " hbdl=0 hjdl=0 dj=0.8125 cbr=李四 sccjds=20 bccjds=35 cjdls=16.5 djs=3 jed=42.7 jes=49.5 shsld=2.5 shsls=1.5"
            " qtfy=7 fzfy=80 czy=管理员 hcdh="));

        // Its payment taken back, it is an unpaid bill that can be changed.
        Payments::undo(*t.dm, Payments::paymentOf(*t.dm, QStringLiteral("00000001"), QStringLiteral("销售单"))->iid,
                       QStringLiteral("收错了"), QDateTime(DateText::today(), QTime::currentTime()));
        // The list is read again after the payment was taken back.
        t.receipts()->OpenCurrentReceipts();
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        // The day moves into April while the receipt's date is typed as 2024-03-04.
        DateText::setToday(QDate(2024, 4, 2));
        control<TEntryField>(t.f(), "Edit1")->setFieldText(QStringLiteral("2024-03-04"));
        control<QComboBox>(t.f(), "cbskr")->setEditText(QStringLiteral("王五"));
        control<QComboBox>(t.f(), "cbcbr")->setEditText(QStringLiteral("赵六"));
        // The payment state is never taken from the form.
        control<QComboBox>(t.f(), "cbfk")
            ->setCurrentIndex(control<QComboBox>(t.f(), "cbfk")->findText(QStringLiteral("已付款")));
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        Fixture::type(control<TEntryField>(t.f(), "Edit37"), QStringLiteral("90"));
        // Year and month change to 2023/12. nf and yf follow, but bzsm1 keeps 2024年03月电费.
        control<TEntryField>(t.f(), "Edit4")->setFieldText(QStringLiteral("2023"));
        control<QComboBox>(t.f(), "cbyf")->setEditText(QStringLiteral("12"));
        // 170 − 100 + 2.5 = 72.5, and 72.5 × 0.8125 = 58.90625, stored as 58.9. The cost is 58.9 +
        // 49.5 + 7 + 90 = 205.4, and fkzt stays 未付款.
        t.receipts()->SpeedButton4Click();
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error), QStringList());
        // The number, the household, the community and the description stay.
        QCOMPARE(row(), QStringLiteral(
            "iid=1 BILLID=1 ITEMNO=1 GOODSID=1 QTY=1 PRICE=1 TAXRATE=1 DISC=1 EXEQTY=1 STOPED=1 CANCELED=1 rq=2024-03-04"
            " jkdw=1 sjxh=00000001 sppy=     Bzsm=     zg=  kj=  skr=王五 cost=205.4 pxxh=1 lbmc=销售单 fkzt=未付款"
            " cmc=温州 nf=2023 yf=12 bzsm1=2024年03月电费 bhmc=张三 bhh=3-201 sccjd=100 bccjd=170 bl=1 cjdl=72.5 bdl=0"
            " hbdl=0 hjdl=0 dj=0.8125 cbr=赵六 sccjds=20 bccjds=35 cjdls=16.5 djs=3 jed=58.9 jes=49.5 shsld=2.5 shsls=1.5"
            " qtfy=7 fzfy=90 czy=管理员 hcdh="));
    }

    // A paid receipt never changes: loaded, its fields are read-only, the
    // note says why, "修改保存" is off and "红冲" on; the next receipt opens
    // the fields again.
    void paidReceiptOpensReadOnly()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        // What was paid is shown, even where the readings say otherwise.
        t.exec(QStringLiteral("update P_ORDERD set cjdl = 51"));
        QLabel *note = control<QLabel>(t.f(), "lbPaidNote");
        QVERIFY(note->isHidden());
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        QVERIFY(t.receipts()->loadedMode());
        // The stored 51 is shown, not 50 computed from the readings.
        QCOMPARE(control<TEntryField>(t.f(), "Edit27")->text(), QStringLiteral("51"));
        // The total is the stored cost.
        QCOMPARE(control<TEntryField>(t.f(), "Edit35")->text(), QStringLiteral("155.00"));
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), QStringLiteral("已收款的收据不能修改，如需更正请红冲"));
        QVERIFY(control<TEntryField>(t.f(), "Edit21")->isReadOnly());
        QVERIFY(control<TEntryField>(t.f(), "Edit37")->isReadOnly());
        QVERIFY(!control<TZozudExComboBox>(t.f(), "edit41")->isEnabled());
        QVERIFY(!control<QComboBox>(t.f(), "cbfk")->isEnabled());
        QVERIFY(!control<QPushButton>(t.f(), "SpeedButton4")->isEnabled());
        QVERIFY(control<QPushButton>(t.f(), "btnReverse")->isEnabled());
        QVERIFY(!control<QPushButton>(t.f(), "BitBtn2")->isEnabled());   // no computing anew
        // Typing into the read-only reading changes nothing.
        QTest::keyClicks(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("9"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit21")->text(), QStringLiteral("150"));

        // A new receipt opens the fields again.
        t.receipts()->SpeedButton10Click();
        QVERIFY(note->isHidden());
        QVERIFY(!control<TEntryField>(t.f(), "Edit21")->isReadOnly());
        QVERIFY(control<QPushButton>(t.f(), "BitBtn2")->isEnabled());
        // What the form never lets be typed stays so: the number, the total
        // and its capital numerals.
        for (const char *name : {"Edit3", "Edit35", "Edit9"})
            QVERIFY2(control<QLineEdit>(t.f(), name)->isReadOnly(), name);
        QVERIFY(control<TZozudExComboBox>(t.f(), "edit41")->isEnabled());
        // The payment state is never editable, even on a new receipt.
        QVERIFY(!control<QComboBox>(t.f(), "cbfk")->isEnabled());
        QVERIFY(!control<QPushButton>(t.f(), "btnReverse")->isEnabled());
        QVERIFY(control<QPushButton>(t.f(), "SpeedButton1")->isEnabled());
    }

    // An unpaid bill on the form, paid meanwhile from the list, then
    // "修改保存": refused; the receipt stays paid and its payment as taken
    // (it used to go back to 未付款 with the payment kept).
    void loadPayModifyIsRefused()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.saveUnpaid();
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        QVERIFY(control<QPushButton>(t.f(), "SpeedButton4")->isEnabled());
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));

        // The receipt is paid behind the form, as the list would do it.
        PayAs(QStringLiteral("小李"), *t.dm, QStringLiteral("00000001"), QStringLiteral("销售单"), QStringLiteral("现金"),
              QDateTime::currentDateTime());
        emit DataEvents().paymentsChanged();
        // After the signal the form turns 修改保存 off and shows the note.
        QVERIFY(!control<QPushButton>(t.f(), "SpeedButton4")->isEnabled());
        QVERIFY(!control<QLabel>(t.f(), "lbPaidNote")->isHidden());
        const QString before = TestSql::snapshot({"P_ORDERD", "skjlb", "bciidb"});
        t.dialogs.clear();
        // The click still happens, to see the refusal.
        t.receipts()->SpeedButton4Click();
        QCOMPARE(t.dialogs.texts(), QStringList{QStringLiteral("已收款的收据不能修改，如需更正请红冲")});
        QCOMPARE(TestSql::snapshot({"P_ORDERD", "skjlb", "bciidb"}), before);
        QCOMPARE(t.value("select fkzt || '/' || bccjd as v from P_ORDERD").toString(), QStringLiteral("已付款/150.0"));
        // The latest positive payment is still 小李's 155.0.
        QCOMPARE(t.value("select skr || '/' || je as v from skjlb where je > 0 order by iid desc limit 1").toString(),
                 QStringLiteral("小李/155.0"));
    }

    // 红冲 of the paid receipt on the form: a refusal is said before the
    // reason is asked; without a reason nothing happens; with one the
    // reversing receipt takes the next number, is named, and can be printed
    // at once with its amounts negative.
    void reverseFromTheForm()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        QList<ShownReceipt> printed;
        // The hook records what would be printed and reports a completed print.
        t.receipts()->services().printReceipt = [&printed](const ShownReceipt &r) {
            printed << r;
            return ReceiptPrintResult{true, {}, true, 1};
        };
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        const QString before = TestSql::snapshot({"P_ORDERD", "skjlb", "bciidb"});

        {
            // The clerk scope ends before the finance operator takes over.
            AsOperator clerk(QStringLiteral("小李"));
            t.dialogs.clear();
            t.receipts()->reverseClick();
            // The refusal comes before any reason box, and nothing changes.
            QCOMPARE(t.dialogs.texts(), QStringList{Operators::refusalText(Operators::Role::Clerk, Operators::Action::Reverse)});
            QCOMPARE(TestSql::snapshot({"P_ORDERD", "skjlb", "bciidb"}), before);
        }
        // Finance may reverse.
        AsOperator finance(QStringLiteral("王会计"), Operators::Role::Finance);
        t.dialogs.clear();
        // No reason is queued, so the reason box is cancelled.
        control<QPushButton>(t.f(), "btnReverse")->click();   // no reason
        QCOMPARE(t.dialogs.shown().size(), 1);
        QCOMPARE(t.dialogs.shown().first().kind, Dialogs::Kind::Text);
        QCOMPARE(TestSql::snapshot({"P_ORDERD", "skjlb", "bciidb"}), before);
        QVERIFY(t.receipts()->loadedMode());

        t.dialogs.clear();
        t.dialogs.type(QStringLiteral("读数抄错"));
        // Answers yes to printing the reversing receipt at once.
        t.dialogs.answer(true);
        control<QPushButton>(t.f(), "btnReverse")->click();
        // Two boxes: the reason and the print question.
        QCOMPARE(t.dialogs.texts().size(), 2);
        QCOMPARE(t.dialogs.texts().at(1), QStringLiteral("收据 00000001 已红冲，红冲单的单据号为：00000002。现在打印红冲单吗？"));
        QCOMPARE(t.value("select zt || '/' || yy || '/' || glh as v from bciidb where sjxh='00000001'").toString(),
                 QStringLiteral("已红冲/读数抄错/00000002"));
        // The reversing receipt has cost −155.0 and points back to 00000001 through hcdh.
        QCOMPARE(t.value("select cost || '/' || hcdh as v from P_ORDERD where sjxh='00000002'").toString(),
                 QStringLiteral("-155.0/00000001"));
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.first().row.sjxh, QStringLiteral("00000002"));
        // The printed amounts are negative: −155 in total, and −25 for electricity.
        QCOMPARE(printed.first().text(QStringLiteral("Edit35")), QStringLiteral("-155"));
        QCOMPARE(printed.first().text(QStringLiteral("Edit29")), QStringLiteral("-25"));
        // The form is a new receipt again, with the number after the reversing one.
        QVERIFY(!t.receipts()->loadedMode());
        // The next number follows the reversing receipt's 00000002.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000003"));

        // Loaded, the 红冲单 shows what it stores, negative, not amounts
        // computed again from its readings.
        t.selectListRow(t.listRowOf(QStringLiteral("00000002")));
        t.receipts()->OrderDDbgDblClick();
        QStringList shown;
        for (const char *name : {"Edit21", "Edit22", "Edit27", "Edit29", "Edit32", "Edit34", "Edit37", "Edit35"})
            shown << control<TEntryField>(t.f(), name)->text();
        // The stored negatives are shown: usage −50, −25.00, −15, −30.00, rent −100, total
        // −155.00.
        QCOMPARE(shown.join(QLatin1Char(' ')), QStringLiteral("150 100 -50 -25.00 -15 -30.00 -100 -155.00"));
        // The capital numerals of a negative total start with 负.
        QVERIFY(control<QLineEdit>(t.f(), "Edit9")->text().startsWith(QStringLiteral("负")));
    }

    // The four actions as the role of the employee who logged in allows
    // them, on a new receipt and on a loaded paid one; a button the role
    // forbids stays off whatever the mode, and says why.
    void actionsFollowTheRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("enabled");   // 新增保存, 修改保存, 作废, 红冲 as 1/0
        const int clerk = int(Operators::Role::Clerk), finance = int(Operators::Role::Finance);
        // A clerk can enter a receipt and void their own; in "1010" the second and fourth actions
        // are off.
        QTest::newRow("收费员, new receipt") << clerk << false << "1010";
        QTest::newRow("收费员, paid receipt loaded") << clerk << true << "0010";
        QTest::newRow("财务, new receipt") << finance << false << "0000";
        // For finance on a loaded paid receipt only 红冲 is on.
        QTest::newRow("财务, paid receipt loaded") << finance << true << "0001";
    }
    void actionsFollowTheRole()
    {
        QFETCH(int, role);
        QFETCH(bool, loaded);
        QFETCH(QString, enabled);
        Fixture t;
        ShowIfShooting(t.window.get());
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        if (loaded) {
            t.selectListRow(0);
            t.receipts()->OrderDDbgDblClick();
        }
        // The role travels through the data table as an int.
        const Operators::Role r = Operators::Role(role);
        AsOperator op(QStringLiteral("小李"), r);
        // The signal makes the form set its buttons for the new operator.
        emit DataEvents().operatorChanged();
        const std::pair<const char *, Operators::Action> actions[] = {
            {"SpeedButton1", Operators::Action::EnterReceipt},
            {"SpeedButton4", Operators::Action::ModifyReceipt},
            {"SpeedButton3", Operators::Action::VoidOwnReceipt},
            {"btnReverse", Operators::Action::Reverse}};
        QString shown;
        for (const auto &[name, action] : actions) {
            QPushButton *button = control<QPushButton>(t.f(), name);
            shown += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            // A button the role forbids carries the refusal text as its tooltip.
            if (!Operators::allows(r, action))
                QCOMPARE(button->toolTip(), Operators::refusalText(r, action));
        }
        QCOMPARE(shown, enabled);
        if (r == Operators::Role::Clerk)
            ShotIfAsked(t.window.get(), loaded ? QStringLiteral("clerk-entry-paid") : QStringLiteral("clerk-entry-new"));

        // Back to the administrator: everything the mode allows.
        {
            // The administrator scope ends before the test does.
            AsOperator admin(QStringLiteral("管理员"), Operators::Role::Admin);
            emit DataEvents().operatorChanged();
            QCOMPARE(control<QPushButton>(t.f(), "SpeedButton1")->isEnabled(), !loaded);
            QCOMPARE(control<QPushButton>(t.f(), "btnReverse")->isEnabled(), loaded);
            // 作废 is on for the administrator in both modes.
            QVERIFY(control<QPushButton>(t.f(), "SpeedButton3")->isEnabled());
        }
    }

    // Loading a receipt shows the payee it was stored with, but the payee
    // remembered for the receipts to come stays the one the clerk set: after
    // the load, a change of it, a print of it and the next receipt. The
    // payment of the next desk receipt is the operator's.
    // The unit prices typed on the form become the remembered ones (for this
    // desk's next receipts; never the office's prices) only for a role that
    // may change prices; a clerk's typing changes no price.
    void pricesRememberedOnlyWithTheRight_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("管理员") << int(Operators::Role::Admin) << true;
        QTest::newRow("收费员") << int(Operators::Role::Clerk) << false;
    }
    void pricesRememberedOnlyWithTheRight()
    {
        QFETCH(int, role);
        QFETCH(bool, remembered);
        Fixture t;
        AsOperator op(QStringLiteral("小李"), Operators::Role(role));
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        // These prices are typed before the amounts are computed and the receipt is saved.
        control<TEntryField>(t.f(), "Edit28")->setFieldText(QStringLiteral("0.9"));
        control<TEntryField>(t.f(), "Edit33")->setFieldText(QStringLiteral("9.9"));
        control<QPushButton>(t.f(), "BitBtn2")->click();
        t.save();
        // The administrator's prices become 0.9 and 9.9. The clerk's leave the fixture's 0.5 and
        // 2.
        QCOMPARE(Global().str_dj, remembered ? QStringLiteral("0.9") : QStringLiteral("0.5"));
        QCOMPARE(Global().str_djs, remembered ? QStringLiteral("9.9") : QStringLiteral("2"));
    }

    // The form starts each receipt with the office's prices as they are at
    // its reset: another desk's change reaches it after the next save. A
    // price the administrator typed on a receipt stays for the next ones
    // until the office's prices change.
    void resetTakesTheOfficesNewPrices()
    {
        Fixture t;
        // Reads the two price fields as "electricity/water".
        auto price = [&t] { return control<TEntryField>(t.f(), "Edit28")->text() + QLatin1Char('/') + control<TEntryField>(t.f(), "Edit33")->text(); };
        // Opens a connection named otherdesk on the same database, stores both office prices, then
        // closes it and removes it after the handle's scope.
        auto otherDeskSets = [](const QString &electricity, const QString &water) {
            const QString desk = QStringLiteral("otherdesk");
            QString error;
            QVERIFY2(TDemoDM::openSeparate(TDemoDM::connection(), desk, &error), qPrintable(error));
            {
                QSqlDatabase other = QSqlDatabase::database(desk, false);
                OfficeSettings::store(other, OfficeSettings::kElectricityPrice, electricity);
                OfficeSettings::store(other, OfficeSettings::kWaterPrice, water);
                other.close();
            }
            QSqlDatabase::removeDatabase(desk);
        };
        QCOMPARE(price(), QStringLiteral("0.5/2"));
        // Another desk sets 0.66 and 2.2; this form keeps 0.5 and 2 until its next reset.
        otherDeskSets(QStringLiteral("0.66"), QStringLiteral("2.2"));
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.save();
        // The save's reset takes the office's new prices.
        QCOMPARE(price(), QStringLiteral("0.66/2.2"));

        t.fill(QStringLiteral("李四"), QStringLiteral("3-202"), "150", "100", "35", "20");
        control<TEntryField>(t.f(), "Edit28")->setFieldText(QStringLiteral("0.9"));
        t.save();
        // The typed 0.9 stays for the next receipt, with the office's water price 2.2.
        QCOMPARE(price(), QStringLiteral("0.9/2.2"));
        // The typed price did not change the office's row.
        QCOMPARE(t.value("select z from dwszb where mc = '电价'").toString(), QStringLiteral("0.66"));   // no office change

        otherDeskSets(QStringLiteral("0.7"), QStringLiteral("2.2"));
        t.fill(QStringLiteral("王五"), QStringLiteral("3-203"), "150", "100", "35", "20");
        t.save();
        // A new office price replaces the typed 0.9 at the next reset.
        QCOMPARE(price(), QStringLiteral("0.7/2.2"));
        QCOMPARE(t.value("select count(*) from P_ORDERD").toInt(), 3);
    }

    void loadingKeepsTheRememberedPayee()
    {
        Fixture t;
        // With 小李 as operator, the payment's payee is 小李.
        AsOperator clerk(QStringLiteral("小李"));
        control<QComboBox>(t.f(), "cbskr")->setEditText(QStringLiteral("管理员"));
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        t.saveUnpaid();
        // The stored payee is changed behind the form.
        t.exec(QStringLiteral("update P_ORDERD set skr='王五'"));
        t.receipts()->OpenCurrentReceipts();
        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        // Loading shows the payee stored on the receipt.
        QCOMPARE(control<QComboBox>(t.f(), "cbskr")->currentText(), QStringLiteral("王五"));
        QCOMPARE(t.global->str_skr, QStringLiteral("管理员"));
        // Printed again as it is shown (what the print tells the form).
        t.window->entryTab()->afterPrinting(t.window->entryTab()->shownReceipt(), ReceiptPrintResult{true, {}, true, 1});
        QCOMPARE(t.global->str_skr, QStringLiteral("管理员"));
        Fixture::type(control<TEntryField>(t.f(), "Edit21"), QStringLiteral("170"));
        t.receipts()->SpeedButton4Click();
        // The modification stores the loaded payee 王五.
        QCOMPARE(t.value("select skr || '/' || bccjd as v from P_ORDERD").toString(), QStringLiteral("王五/170.0"));
        QCOMPARE(t.global->str_skr, QStringLiteral("管理员"));
        // After the modification the form shows the remembered payee again.
        QCOMPARE(control<QComboBox>(t.f(), "cbskr")->currentText(), QStringLiteral("管理员"));

        t.selectListRow(0);
        t.receipts()->OrderDDbgDblClick();
        t.receipts()->SpeedButton10Click();
        QCOMPARE(control<QComboBox>(t.f(), "cbskr")->currentText(), QStringLiteral("管理员"));
        t.fill(QStringLiteral("李四"), QStringLiteral("3-202"), "150", "100", "35", "20");
        t.save();
        // The new receipt carries the remembered payee, while its payment carries the operator 小李.
        QCOMPARE(t.value("select skr as v from P_ORDERD where bhmc='李四'").toString(), QStringLiteral("管理员"));
        QCOMPARE(t.value("select s.skr as v from skjlb s join P_ORDERD p on p.sjxh = s.sjxh where p.bhmc='李四'").toString(),
                 QStringLiteral("小李"));
    }

    // "新增一张单据" after a number that is not one resets the whole form.
    void newReceiptAfterBadNumberResetsWhole()
    {
        Fixture t;
        t.fill(QStringLiteral("张三"), QStringLiteral("3-201"), "150", "100", "35", "20");
        // "1.2." is not a number, so one error names the electricity price.
        Fixture::type(control<TEntryField>(t.f(), "Edit28"), QStringLiteral("1.2."));
        QCOMPARE(t.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QVERIFY2(t.dialogs.texts(Dialogs::Kind::Error).first().contains(QStringLiteral("电费单价")),
                 qPrintable(t.dialogs.texts(Dialogs::Kind::Error).first()));
        t.dialogs.clear();
        // SpeedButton10 resets the form without a further message.
        control<QPushButton>(t.f(), "SpeedButton10")->click();
        QCOMPARE(t.dialogs.texts(), QStringList());
        QCOMPARE(control<TZozudExComboBox>(t.f(), "edit41")->currentText(), QString());
        // The prices go back to the fixture's 0.5 and 2.
        QCOMPARE(control<TEntryField>(t.f(), "Edit28")->text(), QStringLiteral("0.5"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit33")->text(), QStringLiteral("2"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit21")->text(), QStringLiteral("0"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit37")->text(), QStringLiteral("0"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit29")->text(), QStringLiteral("0"));
        QCOMPARE(control<TEntryField>(t.f(), "Edit35")->text(), QStringLiteral("0.00"));
        QCOMPARE(control<QLineEdit>(t.f(), "Edit9")->text(), QStringLiteral("元整"));   // the capital text of 0.00
        // No number was used, so 00000001 is offered again.
        QCOMPARE(control<TEntryField>(t.f(), "Edit3")->text(), QStringLiteral("00000001"));
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn. A slot with a _data
// partner runs once per data row.
QTEST_MAIN(ReceiptsTest)
#include "test_receipts.moc"
