// A new save with direct printing on stores and commits the receipt first
// and then prints it once on the default queue, under the number it is
// stored under: a save that fails before its commit prints nothing and
// issues no number; a print that fails after the commit leaves the receipt
// stored and its number issued, and says so.
#include "settings/global.h"
#include "app/orderform.h"
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "data/receiptsave.h"
#include "entry/currentreceipts.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "common/zozudexcombobox.h"
#include "mainwindowfixture.h"
#include "sheet/spreadsheetengine.h"
#include "printfixture.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "text/datetext.h"
#include "controls.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <memory>

using namespace PrintFixture;

// A main window on a scratch program folder with direct printing on, its
// entry form filled in for a new receipt.
struct SaveFixture : MainWindowFixture
{
    bool templateInstalled = installTemplate(dir.path());

    SaveFixture()
        : MainWindowFixture(QDate(2024, 3, 5), [](TGlobal &g) {
              g.strdyf = QStringLiteral("Y");
              g.str_dj = QStringLiteral("0.5");
              g.str_djs = QStringLiteral("2");
          })
    {
        fillForm(entry());
    }

    QWidget *entry() { return window->entryTab(); }

    // The save of the form's receipt as the new-save button runs it, with
    // the real print as its print step (wrapped by `around`).
    ReceiptSave::Outcome save(const std::function<bool(const ShownReceipt &)> &around = {})
    {
        TEntryTab *e = window->entryTab();
        e->prepareSave();
        e->zeroEmptyFees();
        ReceiptSave::Steps steps;
        steps.compute = [e] { return e->computedReceipt(); };
        steps.print = [this, &around](const ShownReceipt &r) {
            return (!around || around(r)) && window->receiptPrinting()->BitBtn13Click(r).done;
        };
        return ReceiptSave::saveNew(DemoDM(), e->shownReceipt(), steps);
    }

    static void fillForm(QWidget *f, const QString &name = QStringLiteral("直打户"))
    {
        control<TZozudExComboBox>(f, "edit41")->setEditText(name);
        control<TEntryField>(f, "Edit20")->setFieldText(QStringLiteral("7-301"));
        control<TEntryField>(f, "Edit21")->setFieldText(QStringLiteral("1250.5"));
        control<TEntryField>(f, "Edit22")->setFieldText(QStringLiteral("1200"));
        control<TEntryField>(f, "Edit30")->setFieldText(QStringLiteral("35"));
        control<TEntryField>(f, "Edit31")->setFieldText(QStringLiteral("20"));
        control<TEntryField>(f, "Edit37")->setFieldText(QStringLiteral("100"));
    }
};

class DirectPrintTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(ensurePrintServices(), "the test print scheduler did not start (scripts/test-services.sh start)");
        SpreadsheetEngine::startInBackground();
    }

    void cleanupTestCase()
    {
        SpreadsheetEngine::shutdown();
    }

    void saveWithDirectPrintPrintsOnce()
    {
        SaveFixture fx;
        QVERIFY(fx.templateInstalled);
        QWidget *f = fx.entry();
        RecordingDialogs &dialogs = fx.dialogs;

        const QSet<QString> before = pdfOutputFiles();
        dialogs.pick(0);   // the desk payment: 现金
        fx.window->currentReceipts()->SpeedButton1Click();
        QVERIFY2(dialogs.count() == dialogs.texts(Dialogs::Kind::Choice).size(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));

        // Stored under the number that was printed.
        QCOMPARE(storedCount(), 1);
        QCOMPARE(control<TEntryField>(f, "Edit3")->text(), QStringLiteral("00000002"));

        // Exactly one printed receipt.
        const QStringList outputs = newPdfOutputs(before);
        QCOMPARE(outputs.size(), 1);
        QCOMPARE(pdfPageCount(outputs.first()), 1);
    }

    // The print sees the receipt committed: another connection to the file
    // reads it, and its number, while the print step runs.
    void printFollowsTheCommit()
    {
        SaveFixture fx;
        QVERIFY(fx.templateInstalled);
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        other.setDatabaseName(TDemoDM::databasePath());
        QVERIFY(other.open());
        QStringList seen;
        const int jobs = jobCount();
        const ReceiptSave::Outcome o = fx.save([&](const ShownReceipt &r) {
            QSqlQuery q(other);
            q.prepare(QStringLiteral("select (select count(*) from P_ORDERD where sjxh = :a)"
                                     " || '/' || (select zt from bciidb where sjxh = :b)"));
            q.bindValue(QStringLiteral(":a"), r.row.sjxh);
            q.bindValue(QStringLiteral(":b"), r.row.sjxh);
            if (q.exec() && q.next())
                seen << r.row.sjxh + QLatin1Char(' ') + q.value(0).toString();
            return true;
        });
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        QVERIFY2(o.result == ReceiptSave::Outcome::Result::Stored, qPrintable(o.message));
        QCOMPARE(seen, QStringList{QStringLiteral("00000001 1/") + NumberRegister::kIssued});
        QCOMPARE(jobCount(), jobs + 1);
        // The print is the receipt's first: counted, without a mark.
        QCOMPARE(NumberRegister::entry(DemoDM(), QStringLiteral("00000001"), QStringLiteral("销售单"))->prints, 1);
    }

    // A save that fails before its commit (the register refuses the number)
    // prints nothing and issues no number; the form keeps its receipt.
    void failedCommitPrintsNothing()
    {
        SaveFixture fx;
        QVERIFY(fx.templateInstalled);
        TestSql::exec(QStringLiteral("create temp trigger f before insert on main.bciidb"
                                     " begin select raise(abort, 'injected'); end"));
        const int jobs = jobCount();
        const QSet<QString> before = pdfOutputFiles();
        bool printCalled = false;
        QVERIFY_THROWS_EXCEPTION(AppError, fx.save([&](const ShownReceipt &) { return printCalled = true; }));
        QVERIFY(!printCalled);
        QCOMPARE(jobCount(), jobs);
        QCOMPARE(storedCount(), 0);
        QVERIFY(!NumberRegister::entry(DemoDM(), QStringLiteral("00000001"), QStringLiteral("销售单")));
        QCOMPARE(NumberRegister::highest(DemoDM(), QStringLiteral("销售单")), 0);
        QCOMPARE(control<TEntryField>(fx.entry(), "Edit3")->text(), QStringLiteral("00000001"));

        // The new-save button the same way: no job, nothing stored.
        fx.dialogs.pick(0);   // the desk payment: 现金
        fx.window->currentReceipts()->SpeedButton1Click();
        QCOMPARE(jobCount(), jobs);
        QCOMPARE(storedCount(), 0);
        QCOMPARE(NumberRegister::highest(DemoDM(), QStringLiteral("销售单")), 0);
        QCOMPARE(newPdfOutputs(before, 3000, 0), QStringList());
    }

    // The spreadsheet application is stopped (SIGSTOP) after the commit:
    // the print ends within the time limit with a clear message, the
    // receipt stays stored under its number, which stays issued and is not
    // counted as printed, and the save says so. The application is started
    // afresh for the next save, which prints and stores.
    void stoppedEngineKeepsTheReceipt()
    {
        SaveFixture fx;
        QVERIFY(fx.templateInstalled);
        QWidget *f = fx.entry();
        RecordingDialogs &dialogs = fx.dialogs;

        QVERIFY(SpreadsheetEngine::isAvailable());
        const qint64 pid = SpreadsheetEngine::processId();
        SpreadsheetEngine::setCallTimeoutMs(3000);
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        const QSet<QString> before = pdfOutputFiles();
        const int jobs = jobCount();
        QElapsedTimer t;
        t.start();
        const ReceiptSave::Outcome o = fx.save();
        const qint64 took = t.elapsed();
        ::kill(pid_t(pid), SIGCONT);
        SpreadsheetEngine::setCallTimeoutMs(15000);
        QVERIFY2(took < 15000, qPrintable(QString::number(took)));
        QCOMPARE(dialogs.texts(), QStringList{kEngineNotAnsweringMessage.arg(3)});
        QCOMPARE(o.result, ReceiptSave::Outcome::Result::NotPrinted);
        QCOMPARE(o.serial, QStringLiteral("00000001"));
        QVERIFY2(o.message.contains(QStringLiteral("单据号为 00000001")) && o.message.contains(QStringLiteral("没有打印出来")),
                 qPrintable(o.message));
        QCOMPARE(storedCount(), 1);
        const auto entry = NumberRegister::entry(DemoDM(), QStringLiteral("00000001"), QStringLiteral("销售单"));
        QVERIFY(entry);
        QCOMPARE(entry->state, NumberRegister::kIssued);
        QCOMPARE(entry->prints, 0);   // its next print is its first, unmarked
        QCOMPARE(jobCount(), jobs);
        QCOMPARE(newPdfOutputs(before, 3000, 0), QStringList());

        // The next save finds a fresh application and takes the next number.
        dialogs.clear();
        QVERIFY(SpreadsheetEngine::processId() != pid);
        SaveFixture::fillForm(f, QStringLiteral("直打二户"));
        dialogs.pick(0);   // the desk payment: 现金
        fx.window->currentReceipts()->SpeedButton1Click();
        QVERIFY2(dialogs.count() == dialogs.texts(Dialogs::Kind::Choice).size(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        QCOMPARE(newPdfOutputs(before).size(), 1);
        QCOMPARE(NumberRegister::entry(DemoDM(), QStringLiteral("00000002"), QStringLiteral("销售单"))->prints, 1);
    }

private:
    // The receipts of the test household stored under 00000001.
    static int storedCount()
    {
        TNamedQuery &q = DemoDM().qcx;
        q.close();
        q.clearSql();
        q.addSql(QStringLiteral("select count(*) as expr1001 from P_ORDERD where sjxh='00000001' and bhmc='直打户'"));
        q.open();
        const int n = q.value(QStringLiteral("expr1001")).toInt();
        q.close();
        return n;
    }
};

QTEST_MAIN(DirectPrintTest)
#include "test_directprint.moc"
