// Batch printing and export of the history list, with the spreadsheet
// engine replaced by a recorder so that the tab's own rules can be checked
// (the engine itself is exercised by the printing tests).
#include "historyfixture.h"

#include "history/exportworkbook.h"
#include "history/exportwriter.h"
#include "print/formdyts.h"
#include "print/receiptjob.h"
#include "sheet/spreadsheetengine.h"
#include "controls.h"

#include <QCheckBox>
#include <QCloseEvent>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace history_test;

namespace {

// What a batch sent to the engine.
struct EngineRecorder
{
    QList<QStringList> filled;        // cell texts of each filled receipt
    QStringList printedNames;         // the A2 cell of each printed receipt
    QStringList failNames;            // receipts whose print fails
    QString failFillName;             // the receipt whose filling fails
    QStringList progressSeen;         // ldyts while each receipt is filled
    // Only the last value is kept: each fill overwrites it, so it records whether the bar was
    // showing while the final receipt was filled.
    bool barVisible = false;
    // One (number, printed) pair per batchStep signal, in the order the batch emits them.
    QList<QPair<qint64, bool>> steps;

    // Must be called before the batch button is clicked, because it replaces the tab's printing
    // services; the pause is set to zero so batches run without waiting, and tests that need a
    // pause set it again afterwards.
    void attach(THistoryTab *tab)
    {
        tab->batchPrinting()->setBatchPauseMs(0);
        // The cells are written to the given path one per line. This lets printFirstSheet read the
        // first cell back and know which receipt it is printing.
        tab->services().printing.fillReceipt = [this, tab](const QString &path, const QStringList &cells) {
            progressSeen << control<QLabel>(tab, "ldyts")->text();
            barVisible = control<QProgressBar>(tab, "pbdyts")->isVisible();
            // A throw here stands for a fill that cannot be done; batchFillFailureEndsBatch
            // expects the batch to stop there and show the thrown text as an error.
            if (cells.value(0) == failFillName)
                throw AppError(QStringLiteral("模板文件不存在"));
            filled << cells;
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(cells.join(QLatin1Char('\n')).toUtf8());
        };
        // Returning false marks a print as failed without throwing. The batch is expected to go on
        // and list such numbers at the end.
        tab->services().printing.printFirstSheet = [this](const QString &path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            // The first line is cells[0], the household text such as "户1 住户" that the tests name
            // receipts by.
            const QString name = QString::fromUtf8(f.readLine()).trimmed();
            if (failNames.contains(name))
                return false;
            printedNames << name;
            return true;
        };
        // Connected without a receiver object, so it stays connected until disconnected;
        // closingTheWindowStopsTheBatch removes every batchStep connection this way.
        QObject::connect(tab->batchPrinting(), &TBatchPrinting::batchStep, [this](qint64 n, bool printed) { steps << qMakePair(n, printed); });
    }
};

// Installs a dialog callback that types the first and last numbers and clicks BitBtn1. The check
// box cbhbdy is left as the settings put it, so this normally runs the one-by-one batch.
void runRange(THistoryTab *tab, const QString &first, const QString &last)
{
    // first and last are captured by value, because the lambda is called later, inside the button
    // click.
    tab->services().printing.runRangeDialog = [first, last](TFormdyts *d) {
        d->show();
        control<QLineEdit>(d, "Edit1")->setText(first);
        control<QLineEdit>(d, "Edit2")->setText(last);
        control<QPushButton>(d, "BitBtn1")->click();
        // The tab is told whether the dialog was accepted; a cancelled dialog returns false.
        return d->accepted();
    };
}

// What a batch sent as one job.
struct JobRecorder
{
    // Filled only when add succeeds, so a failing receipt is never listed here.
    QStringList added;          // the A2 cell of each receipt in the job
    QStringList failNames;      // receipts whose filling fails
    // Counts calls to startReceiptJob; the size checks in oneJobTooLarge must refuse before this
    // grows.
    int jobsStarted = 0;
    // send adds one entry per job sent; its size also sets the job id returned.
    QStringList printedJobs;    // the receipts of each job sent, joined by ","
    QList<QPair<qint64, bool>> steps;
    QStringList progressSeen;   // ldyts while each receipt is added
    QStringList renderSeen;     // ldyts while the job is rendered
    // Called from inside render, so a test can post events that will only be handled after the
    // engine call returns.
    std::function<void()> duringRender;   // what happens while the engine renders

    // Stands in for the engine's print job. r and tab are set by startReceiptJob right after
    // construction and are used by every override.
    struct Job : ReceiptJob
    {
        JobRecorder *r;
        THistoryTab *tab;
        QStringList mine;
        // Throwing here leaves the receipt out of the job. oneJob expects the failure message to
        // name the receipt's number and then give the thrown text.
        void add(const QStringList &cells) override
        {
            r->progressSeen << control<QLabel>(tab, "ldyts")->text();
            if (r->failNames.contains(cells.value(0)))
                throw AppError(QStringLiteral("单元格写不进去"));
            mine << cells.value(0);
            r->added << cells.value(0);
        }
        bool rendered = false;
        // Counts only receipts that were added, not every number in the range.
        int count() const override { return int(mine.size()); }
        void render() override
        {
            // An empty job is never rendered, so send then returns 0. The "all fail" row checks
            // this through a job id of 0 and no printed job.
            if (mine.isEmpty())
                return;
            r->renderSeen << control<QLabel>(tab, "ldyts")->text();
            rendered = true;
            if (r->duringRender)
                r->duringRender();
        }
        // Sends only a rendered job; the id is 40 plus the number of jobs sent so far, so the
        // first job sent gets 41.
        int send(const QString &) override
        {
            if (!rendered)
                return 0;
            r->printedJobs << mine.join(QLatin1Char(','));
            return 40 + int(r->printedJobs.size());
        }
    };

    void attach(THistoryTab *tab)
    {
        // One-job mode must never fall back to filling receipts one by one; reaching this fails
        // the test.
        tab->services().printing.fillReceipt = [](const QString &, const QStringList &) { QFAIL("filled one by one"); };
        tab->services().printing.printFirstSheet = [](const QString &) { return false; };
        // Each call creates a fresh Job tied to this recorder. Ownership passes to the batch
        // through the returned unique_ptr.
        tab->services().printing.startReceiptJob = [this, tab] {
            ++jobsStarted;
            auto job = std::make_unique<Job>();
            job->r = this;
            job->tab = tab;
            return std::unique_ptr<ReceiptJob>(std::move(job));
        };
        QObject::connect(tab->batchPrinting(), &TBatchPrinting::batchStep, [this](qint64 n, bool added) { steps << qMakePair(n, added); });
    }
};

// Receipts "户1" … "户n" numbered 1 … n on the list of a shown window.
bool listShown(Fixture &fx, int n)
{
    // Receipts get serials 00000001, 00000002 and so on, with names 户1, 户2 and so on. Their list
    // numbers follow that order once queried.
    for (int i = 1; i <= n; ++i)
        fx.insert("P_ORDERDBAK", {QStringLiteral("0000000%1").arg(i), QStringLiteral("户%1").arg(i)});
    // The window must be shown and exposed, because the close tests send a close to it during the
    // batch.
    fx.window->show();
    if (!QTest::qWaitForWindowExposed(fx.window.get()))
        return false;
    fx.query();
    return true;
}

// Same as runRange, but checks cbhbdy first. Accepting the dialog with it checked chooses one job
// for the whole range and also stores the choice in the settings.
void runRangeOneJob(THistoryTab *tab, const QString &first, const QString &last)
{
    tab->services().printing.runRangeDialog = [first, last](TFormdyts *d) {
        d->show();
        control<QLineEdit>(d, "Edit1")->setText(first);
        control<QLineEdit>(d, "Edit2")->setText(last);
        control<QCheckBox>(d, "cbhbdy")->setChecked(true);
        control<QPushButton>(d, "BitBtn1")->click();
        return d->accepted();
    };
}

// The rows a recording writer received, and the file it made.
struct WriterRecorder
{
    // One entry for the titles, then one per data row, each turned into text by
    // WorkbookExport::cellText.
    QList<QStringList> rows;             // as the cells show them
    QString writtenTo;
    // When set, the writer throws after leaving "partial" in its file, so a test can check the
    // exporter keeps the old file.
    bool fail = false;
    WorkbookExport::Writer writer()
    {
        // The path it receives is where the exporter asked for the workbook. exportRowsAndTitles
        // checks this file is gone afterwards, while the chosen path holds "partial".
        return [this](const QString &path, WorkbookExport::RowSource &source) {
            writtenTo = path;
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("partial");
            f.close();
            if (fail)
                throw AppError(QStringLiteral("磁盘已满"));
            // Cleared only after the fail check, so a failing write leaves rows from any earlier
            // write.
            rows.clear();
            auto add = [this](const WorkbookExport::Row &row) {
                QStringList texts;
                for (const QVariant &v : row)
                    texts << WorkbookExport::cellText(v);
                rows << texts;
            };
            add(source.titles());
            // Blocks of up to kBlockRows rows are taken until an empty block signals the end; the
            // titles come first, from titles().
            for (QList<WorkbookExport::Row> block; !(block = source.next(WorkbookExport::kBlockRows)).isEmpty();)
                for (const WorkbookExport::Row &row : block)
                    add(row);
        };
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file reads as an empty array; exportStoppedLeavesNoFile compares against that when
    // no old file was made.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test builds its own Fixture, so every test starts from a fresh database and window dated
// 2024-03-20.
class TestBatchExport : public QObject
{
    Q_OBJECT
private slots:
    void batchNeedsAList();
    void batchRange_data();
    void batchRange();
    void batchCancelledDialog();
    void batchFailedPrintsListed();
    void batchFillFailureEndsBatch();
    void batchWaitsWithEventsHandled();
    void closingTheWindowStopsTheBatch_data();
    void closingTheWindowStopsTheBatch();
    void oneJob_data();
    void oneJob();
    void oneJobWithoutEngine();
    void oneJobTooLarge();
    void oneJobStoppedSendsNothing();
    void oneJobStopWhileRendering_data();
    void oneJobStopWhileRendering();
    void oneJobChoiceRemembered();
    void exportChecks_data();
    void exportChecks();
    void exportRowsAndTitles();
    void exportPath_data();
    void exportPath();
    void exportCancelled();
    void exportReplaceDeclined();
    void exportReplaceAccepted();
    void exportFailureKeepsOldFile();
    void exportWithoutEngine();
    void exportTooLarge_data();
    void exportTooLarge();
    void exportStoppedLeavesNoFile_data();
    void exportStoppedLeavesNoFile();
};

// Two refusals are checked: the batch button before any query, then after a query whose only row
// has been voided.
void TestBatchExport::batchNeedsAList()
{
    Fixture fx;
    EngineRecorder engine;
    engine.attach(fx.history());
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QCOMPARE(fx.dialogs.texts(), QStringList{"请先查询数据！"});
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    TestSql::adoptReceipts();
    fx.query();
    fx.select(0);
    // Supplies the text typed into the prompt that the void button shows.
    fx.dialogs.type(QStringLiteral("作废"));
    control<QPushButton>(fx.f(), "SpeedButton23")->click();    // the only row voided: the list is open and empty
    fx.dialogs.clear();
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    // The list is open but empty after voiding, which gives a different message from the one shown
    // before any query.
    QCOMPARE(fx.dialogs.texts(), QStringList{"没有您需要批量打印的数据！"});
    QVERIFY(engine.filled.isEmpty());
}

void TestBatchExport::batchRange_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("steps");
    // The 2023 row is filtered out, so 甲 to 丁 are numbered 1 to 4. In "3 to 5 of 4", number 5 has
    // no receipt: it still gives a step, which makes 3 steps, but prints nothing.
    QTest::newRow("3 to 5 of 4") << "3" << "5" << QStringList{"丙 住户", "丁 住户"} << 3;
    QTest::newRow("2 to 2") << "2" << "2" << QStringList{"乙 住户"} << 1;
    // Numbers past the list give a step each (7 and 8 make 2) and no dialog.
    QTest::newRow("past the list") << "7" << "8" << QStringList{} << 2;
}

void TestBatchExport::batchRange()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, printed);
    QFETCH(int, steps);
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲", "2024", "01"});
    fx.insert("P_ORDERDBAK", {"00000002", "乙", "2024", "02"});
    fx.insert("P_ORDERDBAK", {"00000003", "丙", "2024", "03"});
    // The fourth receipt gets its own date and cost, so the cell checks for the range starting at
    // 3 can tell it apart.
    fx.insert("P_ORDERDBAK", {"00000004", "丁", "2024", "04", "2024-04-05", 25});
    fx.insert("P_ORDERDBAK", {"00000005", "戊", "2023", "04"});
    // The year filter 2024 keeps 戊 out of the list.
    control<QLineEdit>(fx.f(), "Edit23")->setText("2024");
    fx.query();
    EngineRecorder engine;
    engine.attach(fx.history());
    runRange(fx.history(), first, last);
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QCOMPARE(engine.printedNames, printed);
    QCOMPARE(engine.steps.size(), steps);
    QCOMPARE(fx.dialogs.count(), 0);
    // After a batch that ends normally, the progress label is cleared and the bar is hidden.
    QCOMPARE(control<QLabel>(fx.f(), "ldyts")->text(), QString());
    QVERIFY(!control<QProgressBar>(fx.f(), "pbdyts")->isVisible());
    if (!printed.isEmpty()) {
        // The progress text is read while the first receipt of the range is filled, so it names
        // the first number.
        QCOMPARE(engine.progressSeen.first(), QStringLiteral("正在打印序号为%1的单据").arg(first));
        // The fixture window is not shown here, so the bar's visibility is only asserted when the
        // window is visible.
        QVERIFY(engine.barVisible || !fx.window->isVisible());
    }
    // With the range starting at 3, the last receipt filled is 丁: the date, serial, the fixture's
    // jed of 6.25 and the cost of 25 appear in those cells, and the final step is number 5 with
    // nothing printed.
    if (first == "3") {
        const QStringList &cells = engine.filled.last();
        QCOMPARE(cells[1], QStringLiteral("时间:2024年04月05日"));
        QCOMPARE(cells[2], QStringLiteral("NO.00000004"));
        QCOMPARE(cells[9], QStringLiteral("6.25"));
        QCOMPARE(cells[19], QStringLiteral("总合计金额：25 元"));
        QCOMPARE(engine.steps.last(), qMakePair(qint64(5), false));
    }
}

void TestBatchExport::batchCancelledDialog()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    fx.query();
    EngineRecorder engine;
    engine.attach(fx.history());
    // BitBtn2 cancels the range dialog. Neither a step nor a message may follow.
    fx.history()->services().printing.runRangeDialog = [](TFormdyts *d) {
        d->show();
        control<QPushButton>(d, "BitBtn2")->click();
        return d->accepted();
    };
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QVERIFY(engine.steps.isEmpty());
    QCOMPARE(fx.dialogs.count(), 0);
}

void TestBatchExport::batchFailedPrintsListed()
{
    Fixture fx;
    for (int i = 1; i <= 4; ++i)
        fx.insert("P_ORDERDBAK", {QStringLiteral("0000000%1").arg(i), QStringLiteral("户%1").arg(i)});
    fx.query();
    EngineRecorder engine;
    engine.attach(fx.history());
    // These are print failures, not fill failures, so receipts 1 and 3 still print.
    engine.failNames = QStringList{"户2 住户", "户4 住户"};
    runRange(fx.history(), "1", "4");
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    // The batch goes on after a failed print and names the failures at the end.
    QCOMPARE(engine.printedNames, (QStringList{"户1 住户", "户3 住户"}));
    // The failing numbers are kept in list order, and the one closing message joins them with "、".
    QCOMPARE(fx.history()->batchPrinting()->lastBatchFailures(), (QList<qint64>{2, 4}));
    QCOMPARE(fx.dialogs.texts(), QStringList{"以下序号的单据没有打印出来：2、4"});
}

void TestBatchExport::batchFillFailureEndsBatch()
{
    Fixture fx;
    for (int i = 1; i <= 3; ++i)
        fx.insert("P_ORDERDBAK", {QStringLiteral("0000000%1").arg(i), QStringLiteral("户%1").arg(i)});
    fx.query();
    EngineRecorder engine;
    engine.attach(fx.history());
    // Receipt 2 throws while it is being filled; receipt 3 is never reached.
    engine.failFillName = "户2 住户";
    runRange(fx.history(), "1", "3");
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QCOMPARE(engine.printedNames, QStringList{"户1 住户"});
    QCOMPARE(fx.dialogs.texts(), QStringList{"模板文件不存在"});
    QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Error);
    // Unlike a batch that ends normally, the label keeps the text for receipt 2, where the batch
    // stopped.
    QCOMPARE(control<QLabel>(fx.f(), "ldyts")->text(), QStringLiteral("正在打印序号为2的单据"));
    QVERIFY(!fx.history()->batchPrinting()->batchRunning());
}

// Checks that the pause between receipts keeps handling events, and that a click during the pause
// does not start another batch.
void TestBatchExport::batchWaitsWithEventsHandled()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    fx.insert("P_ORDERDBAK", {"00000002", "乙"});
    fx.query();
    EngineRecorder engine;
    engine.attach(fx.history());
    // 150 ms per pause with two receipts; the elapsed check of at least 290 ms means a pause
    // follows each receipt.
    fx.history()->batchPrinting()->setBatchPauseMs(150);
    // A timer fires while the batch waits; a second click does not start a second batch.
    int fired = 0;
    // Fires 50 ms in, inside the first pause. Its click must be ignored because a batch is already
    // running.
    QTimer::singleShot(50, [&] {
        ++fired;
        control<QPushButton>(fx.f(), "SpeedButton37")->click();
    });
    runRange(fx.history(), "1", "2");
    QElapsedTimer t;
    t.start();
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QVERIFY(t.elapsed() >= 290);
    QCOMPARE(fired, 1);
    // Still two: the click from the timer added nothing.
    QCOMPARE(engine.printedNames.size(), 2);
}

// The window closed in the middle of a batch (during the pause after the
// second receipt): after a yes the batch ends with the receipt in hand and
// the window stays closed; after a no the window stays and the batch goes on.
void TestBatchExport::closingTheWindowStopsTheBatch_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<bool>("windowOpen");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("inProgramLoop");   // the batch runs from the application's own loop
    // After a yes the pause is long enough that only the close can end it soon.
    QTest::newRow("yes") << true << QStringList{"户1 住户", "户2 住户"} << false << 2000 << false;
    // After a no, the batch goes on to all four receipts, with a short pause so the test stays
    // quick.
    QTest::newRow("no") << false << QStringList{"户1 住户", "户2 住户", "户3 住户", "户4 住户"} << true << 200
                        << false;
    // There the last window closed ends the loops, the batch's pause included.
    QTest::newRow("yes, program loop") << true << QStringList{"户1 住户", "户2 住户"} << false << 2000 << true;
}

void TestBatchExport::closingTheWindowStopsTheBatch()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, printed);
    QFETCH(bool, windowOpen);
    QFETCH(int, pauseMs);
    QFETCH(bool, inProgramLoop);
    Fixture fx;
    QVERIFY(listShown(fx, 4));
    EngineRecorder engine;
    engine.attach(fx.history());
    fx.history()->batchPrinting()->setBatchPauseMs(pauseMs);
    // Adds to the recorder's own connection, so each step is recorded twice; the test reads only
    // printedNames and the step number.
    QObject::connect(fx.history()->batchPrinting(), &TBatchPrinting::batchStep, [&](qint64 n, bool ok) {
        engine.steps << qMakePair(n, ok);
        if (n == 2)
            QTimer::singleShot(0, fx.window.get(), [&] { fx.window->close(); });
    });
    // The answer given to the question the close asks while a batch runs.
    fx.dialogs.answer(answer);
    runRange(fx.history(), "1", "4");
    QElapsedTimer t;
    t.start();
    if (inProgramLoop) {
        QVERIFY(qApp->quitOnLastWindowClosed());
        // Queued so that the click, and the batch with it, runs from qApp->exec. The watchdog ends
        // the loop with 1 if the close never quits it.
        QTimer::singleShot(0, control<QPushButton>(fx.f(), "SpeedButton37"), &QPushButton::click);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        watchdog.start(20000);
        QCOMPARE(qApp->exec(), 0);   // ended by the closed window, not by the watchdog
        QVERIFY(!fx.history()->batchPrinting()->batchRunning());
    } else {
        control<QPushButton>(fx.f(), "SpeedButton37")->click();
    }
    QCOMPARE(engine.printedNames, printed);
    // The only dialog is the question the close asks.
    QCOMPARE(fx.dialogs.count(), 1);
    QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Question);
    QCOMPARE(fx.window->isVisible(), windowOpen);
    QVERIFY(!fx.history()->batchPrinting()->batchRunning());
    // Only a yes marks the batch as stopped.
    QCOMPARE(fx.history()->batchPrinting()->batchStopped(), answer);
    if (answer) {
        // Two pauses would be 4 s: the one cut short does not count.
        QVERIFY2(t.elapsed() < 3500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(control<QLabel>(fx.f(), "ldyts")->text(), QString());
        // A new batch after the stop runs whole.
        fx.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.window.get()));
        // Zero pause, and every batchStep connection removed, including the recorder's. The window
        // is not closed again, and the range callback still gives 1 to 4.
        fx.history()->batchPrinting()->setBatchPauseMs(0);
        QObject::disconnect(fx.history()->batchPrinting(), &TBatchPrinting::batchStep, nullptr, nullptr);
        engine.printedNames.clear();
        control<QPushButton>(fx.f(), "SpeedButton37")->click();
        QCOMPARE(engine.printedNames.size(), 4);
    }
    // Closing after the batch closes at once, without a question.
    fx.dialogs.clear();
    // With no batch running, the close needs no question.
    fx.window->close();
    QVERIFY(!fx.window->isVisible());
    QCOMPARE(fx.dialogs.count(), 0);
}

// "合并为一个打印任务": the range is filled into one job without the pause
// between receipts, receipts that cannot be filled are left out and named,
// numbers without a receipt are passed over.
void TestBatchExport::oneJob_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("failNames");
    QTest::addColumn<QStringList>("jobs");
    QTest::addColumn<QList<qint64>>("failures");
    // No failures: one job holding the whole range and no dialog.
    QTest::newRow("1 to 3") << "1" << "3" << QStringList{} << QStringList{"户1 住户,户2 住户,户3 住户"}
                            << QList<qint64>{};
    // Number 5 has no receipt, so the job holds only 3 and 4.
    QTest::newRow("3 to 5 of 4") << "3" << "5" << QStringList{} << QStringList{"户3 住户,户4 住户"}
                                 << QList<qint64>{};
    // The failing receipt is left out of the job, and its number alone is reported.
    QTest::newRow("second fails") << "1" << "4" << QStringList{"户2 住户"}
                                  << QStringList{"户1 住户,户3 住户,户4 住户"} << QList<qint64>{2};
    // Nothing is added, so the job is not rendered or sent and the job id stays 0.
    QTest::newRow("all fail") << "2" << "3" << QStringList{"户2 住户", "户3 住户"} << QStringList{}
                              << QList<qint64>{2, 3};
    QTest::newRow("past the list") << "7" << "8" << QStringList{} << QStringList{} << QList<qint64>{};
}

void TestBatchExport::oneJob()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, failNames);
    QFETCH(QStringList, jobs);
    QFETCH(QList<qint64>, failures);
    Fixture fx;
    for (int i = 1; i <= 4; ++i)
        fx.insert("P_ORDERDBAK", {QStringLiteral("0000000%1").arg(i), QStringLiteral("户%1").arg(i)});
    fx.query();
    JobRecorder rec;
    rec.attach(fx.history());
    rec.failNames = failNames;
    // Three seconds per pause would break the limit of 2.5 s, so this proves one-job mode does not
    // pause.
    fx.history()->batchPrinting()->setBatchPauseMs(3000);   // not used as one job
    runRangeOneJob(fx.history(), first, last);
    QElapsedTimer t;
    t.start();
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(rec.jobsStarted, 1);
    QCOMPARE(rec.printedJobs, jobs);
    // 41 is the first send's id (40 + 1); 0 means nothing was sent.
    QCOMPARE(fx.history()->batchPrinting()->lastBatchJobId(), jobs.isEmpty() ? 0 : 41);
    QCOMPARE(fx.history()->batchPrinting()->lastBatchFailures(), failures);
    // One step per number of the range, numbers past the list included: 7 to 8 gives 2.
    QCOMPARE(rec.steps.size(), last.toInt() - first.toInt() + 1);
    if (failures.isEmpty()) {
        QCOMPARE(fx.dialogs.count(), 0);
    } else {
        QStringList numbers;
        for (qint64 n : failures)
            numbers << QString::number(n);
        // The failing numbers, joined by "、", are followed on a new line by the text the fill
        // threw.
        QCOMPARE(fx.dialogs.texts(), QStringList{QStringLiteral("以下序号的单据无法填写，没有放入打印任务：%1\n单元格写不进去")
                                                     .arg(numbers.join(QStringLiteral("、")))});
    }
    if (!rec.progressSeen.isEmpty())
        QCOMPARE(rec.progressSeen.first(), QStringLiteral("正在打印序号为%1的单据").arg(first));
    QCOMPARE(control<QLabel>(fx.f(), "ldyts")->text(), QString());
    QVERIFY(!control<QProgressBar>(fx.f(), "pbdyts")->isVisible());
    // One-job mode leaves no file named 2.xls in the scratch folder.
    QVERIFY(!QFileInfo::exists(fx.dir.file("2.xls")));
}

void TestBatchExport::oneJobWithoutEngine()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    fx.query();
    JobRecorder rec;
    rec.attach(fx.history());
    // The explicit return type is needed because the body only throws.
    fx.history()->services().printing.startReceiptJob = []() -> std::unique_ptr<ReceiptJob> { throw EngineUnavailable(QStringLiteral("x")); };
    runRangeOneJob(fx.history(), "1", "1");
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    // The engine-missing message is shown, and no step runs.
    QCOMPARE(fx.dialogs.texts(), QStringList{kEngineMissingMessage});
    QVERIFY(rec.steps.isEmpty());
    QVERIFY(!fx.history()->batchPrinting()->batchRunning());
}

// A range with more receipts than one job takes is refused before the
// engine is asked; numbers without a receipt do not count.
void TestBatchExport::oneJobTooLarge()
{
    Fixture fx;
    for (int i = 1; i <= 3; ++i)
        fx.insert("P_ORDERDBAK", {QStringLiteral("0000000%1").arg(i), QStringLiteral("户%1").arg(i)});
    fx.query();
    JobRecorder rec;
    rec.attach(fx.history());
    // A limit of 2 against a range holding 3 receipts. The message names both counts.
    fx.history()->batchPrinting()->setOneJobLimit(2);
    runRangeOneJob(fx.history(), "1", "3");
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QCOMPARE(fx.dialogs.texts(),
             QStringList{"合并为一个打印任务时一次最多打印2张单据，所选范围有3张，请缩小打印范围。"});
    QCOMPARE(rec.jobsStarted, 0);
    QVERIFY(rec.steps.isEmpty());
    fx.dialogs.clear();
    // Numbers 4 to 9 have no receipt, so only 2 and 3 count, which is within the limit.
    runRangeOneJob(fx.history(), "2", "9");
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QCOMPARE(fx.dialogs.count(), 0);
    QCOMPARE(rec.printedJobs, QStringList{"户2 住户,户3 住户"});
}

// Closing the window in the middle (yes to the question) ends the batch
// without sending the job.
void TestBatchExport::oneJobStoppedSendsNothing()
{
    Fixture fx;
    QVERIFY(listShown(fx, 4));
    JobRecorder rec;
    rec.attach(fx.history());
    // The batch handles events between receipts, so the queued close is seen once receipt 2 has
    // been added.
    QObject::connect(fx.history()->batchPrinting(), &TBatchPrinting::batchStep, [&](qint64 n, bool) {
        rec.steps << qMakePair(n, true);
        if (n == 2)
            QTimer::singleShot(0, fx.window.get(), [&] { fx.window->close(); });
    });
    fx.dialogs.answer(true);
    runRangeOneJob(fx.history(), "1", "4");
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    QVERIFY(fx.history()->batchPrinting()->batchStopped());
    // Receipts 3 and 4 are never added after the yes.
    QCOMPARE(rec.added, (QStringList{"户1 住户", "户2 住户"}));
    QVERIFY(rec.printedJobs.isEmpty());
    // No job id, because nothing was sent.
    QCOMPARE(fx.history()->batchPrinting()->lastBatchJobId(), 0);
    QCOMPARE(fx.dialogs.count(), 1);   // the question only
}

// Closing the window while the engine lays the pages out: the click waits
// in the event queue until the engine call returns (the line under the
// list says the step finishes first); a yes then sends nothing, a no sends
// the job as rendered.
void TestBatchExport::oneJobStopWhileRendering_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: nothing sent") << true;
    QTest::newRow("no: the job goes") << false;
}

void TestBatchExport::oneJobStopWhileRendering()
{
    QFETCH(bool, yes);
    Fixture fx;
    QVERIFY(listShown(fx, 3));
    JobRecorder rec;
    rec.attach(fx.history());
    // The close event is posted while render runs. It is handled only after render returns, and
    // then asks its question.
    rec.duringRender = [&] { QCoreApplication::postEvent(fx.window.get(), new QCloseEvent); };
    fx.dialogs.answer(yes);
    runRangeOneJob(fx.history(), "1", "3");
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    // The label shown during rendering gives the receipt count, 3 here.
    QCOMPARE(rec.renderSeen, QStringList{"正在生成打印文件（3张单据），生成完成前不能停止"});
    QCOMPARE(fx.dialogs.count(), 1);   // the question only
    QCOMPARE(fx.history()->batchPrinting()->batchStopped(), yes);
    // After a no, the rendered job is sent whole, as the first job, with id 41.
    QCOMPARE(rec.printedJobs, yes ? QStringList{} : QStringList{"户1 住户,户2 住户,户3 住户"});
    QCOMPARE(fx.history()->batchPrinting()->lastBatchJobId(), yes ? 0 : 41);
    QVERIFY(!fx.history()->batchPrinting()->batchRunning());
    QCOMPARE(control<QLabel>(fx.f(), "ldyts")->text(), QString());
}

// The check box shows the settings' choice; an accepted dialog puts its
// state there (a cancelled one does not), and the file keeps it.
void TestBatchExport::oneJobChoiceRemembered()
{
    Fixture fx;
    TFormdyts *d = fx.history()->rangeDialog();
    // The settings start with the one-job choice off.
    QCOMPARE(Global().strhbdy, QStringLiteral("N"));
    d->show();
    QVERIFY(!control<QCheckBox>(d, "cbhbdy")->isChecked());
    control<QCheckBox>(d, "cbhbdy")->setChecked(true);
    // Cancelling must leave the stored choice unchanged, even though the box was checked.
    control<QPushButton>(d, "BitBtn2")->click();
    QCOMPARE(Global().strhbdy, QStringLiteral("N"));
    d->show();
    QVERIFY(!control<QCheckBox>(d, "cbhbdy")->isChecked());
    control<QCheckBox>(d, "cbhbdy")->setChecked(true);
    // Accepting stores the box's state: Y when checked.
    control<QPushButton>(d, "BitBtn1")->click();
    QVERIFY(d->accepted());
    QVERIFY(d->oneJob());
    QCOMPARE(Global().strhbdy, QStringLiteral("Y"));
    // Written to the settings file, then read back line by line to check where the key sits.
    Global().WriteSettings();
    const QString path = Global().path();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The ten keys first, in their order; the choice after them.
    QCOMPARE(lines.value(10).trimmed(), QByteArray("str_cbr="));
    QCOMPARE(lines.value(11).trimmed(), QByteArray("strhbdy=Y"));
    {
        // A fresh TGlobal read from the same file must see the stored choice.
        TGlobal again(path);
        QCOMPARE(again.strhbdy, QStringLiteral("Y"));
    }
    d->show();
    // The dialog reopens with the stored choice checked.
    QVERIFY(control<QCheckBox>(d, "cbhbdy")->isChecked());
    control<QCheckBox>(d, "cbhbdy")->setChecked(false);
    control<QPushButton>(d, "BitBtn1")->click();
    // Unchecking and accepting stores N again.
    QCOMPARE(Global().strhbdy, QStringLiteral("N"));
}

void TestBatchExport::exportChecks_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A month of one digit is refused, whatever the year.
    QTest::newRow("month 1") << "2024" << "1" << "" << "月份长度为2位比如01表示1月份";
    QTest::newRow("month 001") << "" << "001" << "" << "月份长度为2位比如01表示1月份";
    QTest::newRow("year 24") << "24" << "03" << "" << "年份长度为4位比如2010年";
    // Both are wrong here, and only the month message appears, so the month is checked first.
    QTest::newRow("month checked first") << "24" << "3" << "" << "月份长度为2位比如01表示1月份";
    // A name filter that matches nothing gives the no-data message instead of a save dialog.
    QTest::newRow("nothing found") << "2024" << "03" << "无此户" << "没有您需要查询的数据！";
}

void TestBatchExport::exportChecks()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    int asked = 0;
    // Counts save dialogs. Every check must fail before one is asked for.
    fx.history()->services().chooseSavePath = [&asked](const QString &) {
        ++asked;
        return QString();
    };
    control<QLineEdit>(fx.f(), "Edit23")->setText(year);
    control<QComboBox>(fx.f(), "cbbyf")->setEditText(month);
    control<QLineEdit>(fx.f(), "Edit15")->setText(name);
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    QCOMPARE(fx.dialogs.texts(), QStringList{message});
    QCOMPARE(asked, 0);
}

void TestBatchExport::exportRowsAndTitles()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000003", "乙", "2024", "03", "2024-03-10", 12.5});
    fx.insert("P_ORDERDBAK", {"00000001", "甲", "2024", "03", "2024-03-01", 25});
    fx.insert("P_ORDERDBAK", {"00000002", "丙", "2024", "02", "2024-02-01", 3});
    // Outside the year 2024, so left out.
    fx.insert("P_ORDERDBAK", {"00000004", "丁", "2023", "02", "2023-02-01", 3});
    // A row of the other table: the export does not include it.
    fx.insert("p_orderd_del", {"00000009", "戊", "2024", "03"});
    control<QLineEdit>(fx.f(), "Edit23")->setText("2024");
    control<QRadioButton>(fx.f(), "rbb2")->click();               // the export reads the history all the same
    WriterRecorder w;
    fx.history()->services().writeWorkbook = w.writer();
    QString preset;
    // Keeps the name suggested to the save dialog, then answers with an .xlsx path in the scratch
    // folder.
    fx.history()->services().chooseSavePath = [&](const QString &p) {
        preset = p;
        return fx.dir.file("out.xlsx");
    };
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    QCOMPARE(preset, QStringLiteral("水电费导出明细报表"));
    QCOMPARE(fx.dialogs.texts(), QStringList{"数据导出完成！"});
    // The titles plus the three 2024 rows.
    QCOMPARE(w.rows.size(), 4);
    const QStringList titles{"序号", "收据号", "年度", "月份", "户名", "户号", "上月抄电量", "本月抄电量", "损耗电费量",
                             "用电量", "电费单价", "电费", "上月抄水量", "本月抄水量", "损耗水费量", "用水量",
                             "水费单价", "水费", "其它费用", "房租费用", "总金额", "区域", "抄表人", "收款人", "填表日期"};
    QCOMPARE(w.rows[0], titles);
    // By year, month and household name.
    QCOMPARE(w.rows[1][1], QStringLiteral("00000002"));
    QCOMPARE(w.rows[2][4], QStringLiteral("乙"));
    QCOMPARE(w.rows[3][4], QStringLiteral("甲"));
    // Column 20 is the total, taken from cost: 12.5 keeps its decimal, and 25 shows none.
    QCOMPARE(w.rows[2][20], QStringLiteral("12.5"));
    QCOMPARE(w.rows[3][20], QStringLiteral("25"));
    QCOMPARE(w.rows[2][24], QStringLiteral("2024-03-10"));
    // Column 7 is the fixture's fixed bccjd of 112.5.
    QCOMPARE(w.rows[2][7], QStringLiteral("112.5"));
    // The finished file is at the chosen path; no temporary file is left.
    QCOMPARE(readAll(fx.dir.file("out.xlsx")), QByteArray("partial"));
    QVERIFY(w.writtenTo.endsWith(".xlsx"));
    QVERIFY(!QFile::exists(w.writtenTo));
    // Hidden files are listed too, so a leftover temporary file would be caught.
    QCOMPARE(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".out").size(), 0);
}

void TestBatchExport::exportPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // Without a dot, .xls is added.
    QTest::newRow("no dot") << "/tmp/x/报表" << "/tmp/x/报表.xls";
    // A given extension is kept.
    QTest::newRow("extension") << "/tmp/x/报表.ods" << "/tmp/x/报表.ods";
    QTest::newRow("dot in a folder") << "/tmp/x.y/报表" << "/tmp/x.y/报表";
}

void TestBatchExport::exportPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // Only the path rule is checked here; no fixture is needed.
    QCOMPARE(WorkbookExport::completedPath(chosen), written);
}

void TestBatchExport::exportCancelled()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    WriterRecorder w;
    fx.history()->services().writeWorkbook = w.writer();
    // An empty path means the save dialog was cancelled: no message, no write.
    fx.history()->services().chooseSavePath = [](const QString &) { return QString(); };
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    QCOMPARE(fx.dialogs.count(), 0);
    QVERIFY(w.writtenTo.isEmpty());
}

void TestBatchExport::exportReplaceDeclined()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    QFile old(fx.dir.file("报表.xls"));
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    WriterRecorder w;
    fx.history()->services().writeWorkbook = w.writer();
    // "报表" completes to 报表.xls, which already exists, so the replace question is asked.
    fx.history()->services().chooseSavePath = [&](const QString &) { return fx.dir.file("报表"); };
    // A no keeps the old file and never calls the writer.
    fx.dialogs.answer(false);
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    QCOMPARE(fx.dialogs.texts(), QStringList{"当前位置已存在该文件名的文件，是否替换？"});
    QCOMPARE(fx.dialogs.shown().first().caption, QStringLiteral("系统询问"));
    QCOMPARE(readAll(fx.dir.file("报表.xls")), QByteArray("old"));
    QVERIFY(w.writtenTo.isEmpty());
}

void TestBatchExport::exportReplaceAccepted()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    QFile old(fx.dir.file("报表.xls"));
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    WriterRecorder w;
    fx.history()->services().writeWorkbook = w.writer();
    fx.history()->services().chooseSavePath = [&](const QString &) { return fx.dir.file("报表"); };
    // After a yes, the writer's output replaces the old file.
    fx.dialogs.answer(true);
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    QCOMPARE(fx.dialogs.texts(), (QStringList{"当前位置已存在该文件名的文件，是否替换？", "数据导出完成！"}));
    QCOMPARE(readAll(fx.dir.file("报表.xls")), QByteArray("partial"));
}

void TestBatchExport::exportFailureKeepsOldFile()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    QFile old(fx.dir.file("报表.ods"));
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    WriterRecorder w;
    // The writer leaves "partial" in its own file, then throws.
    w.fail = true;
    fx.history()->services().writeWorkbook = w.writer();
    fx.history()->services().chooseSavePath = [&](const QString &) { return fx.dir.file("报表.ods"); };
    fx.dialogs.answer(true);
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    // The thrown text is shown as an error after the replace question.
    QCOMPARE(fx.dialogs.texts(), (QStringList{"当前位置已存在该文件名的文件，是否替换？", "磁盘已满"}));
    QCOMPARE(fx.dialogs.shown().last().kind, Dialogs::Kind::Error);
    // The old file survives the failure, and the writer's file is removed.
    QCOMPARE(readAll(fx.dir.file("报表.ods")), QByteArray("old"));
    QVERIFY(!QFile::exists(w.writtenTo));
}

void TestBatchExport::exportWithoutEngine()
{
    Fixture fx;
    fx.insert("P_ORDERDBAK", {"00000001", "甲"});
    QFile old(fx.dir.file("报表.xls"));
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    // An empty writer stands for a missing engine.
    fx.history()->services().writeWorkbook = {};
    fx.history()->services().chooseSavePath = [&](const QString &) { return fx.dir.file("报表.xls"); };
    // The replace question comes first; the missing engine is found only after the yes.
    fx.dialogs.answer(true);
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    QCOMPARE(fx.dialogs.texts(), (QStringList{"当前位置已存在该文件名的文件，是否替换？", "EXCEL可能未安装，或其文件损坏"}));
    QCOMPARE(fx.dialogs.shown().last().caption, QStringLiteral("错误"));
    // The old file is left untouched.
    QCOMPARE(readAll(fx.dir.file("报表.xls")), QByteArray("old"));
}

// `count` history rows of one month, made by the database in one statement.
void insertMany(Fixture &fx, int count)
{
    // A recursive query makes count rows at once, with serials i zero-padded to eight digits, all
    // in 2024-03 and named 甲 followed by i.
    fx.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                           " insert into P_ORDERDBAK (sjxh, lbmc, nf, yf, bhmc, rq, cost, pxxh)"
                           " select %2, '销售单', '2024', '03', '甲' || i, '2024-03-01', 1, 0 from n")
                .arg(count)
                .arg(TestSql::zeroPadded(QStringLiteral("i"), 8)));
}

QStringList filesIn(const QString &dir)
{
    // Hidden and system entries are included, so no temporary file escapes the comparison.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void TestBatchExport::exportTooLarge_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("refused");
    // A sheet of .xls holds 65,536 rows, the titles' row among them.
    QTest::newRow("xls full") << 65535 << "报表.xls" << false;
    // 65,536 records plus the titles make 65,537 rows, one more than a sheet of .xls holds.
    QTest::newRow("xls one row over") << 65536 << "报表.xls" << true;
    // A name without an extension completes to .xls, so the same limit applies.
    QTest::newRow("no extension is xls") << 65536 << "报表" << true;
    QTest::newRow("xlsx holds it") << 65536 << "报表.xlsx" << false;
    QTest::newRow("ods holds it") << 65536 << "报表.ods" << false;
}

void TestBatchExport::exportTooLarge()
{
    QFETCH(int, records);
    QFETCH(QString, file);
    QFETCH(bool, refused);
    Fixture fx;
    insertMany(fx, records);
    // Completed the same way as the export will complete it, so the old file sits at the exact
    // target.
    const QString path = WorkbookExport::completedPath(fx.dir.file(file));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    WriterRecorder w;
    fx.history()->services().writeWorkbook = w.writer();
    fx.history()->services().chooseSavePath = [&](const QString &) { return fx.dir.file(file); };
    fx.dialogs.answer(true);
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    if (refused) {
        // Said before anything is asked or written, naming the formats that hold it.
        QCOMPARE(fx.dialogs.count(), 1);
        const QString text = fx.dialogs.texts().first();
        // The count in the message includes the titles' row: records + 1, for example 65537.
        QVERIFY2(text.contains(".xls") && text.contains("65536") && text.contains(".xlsx") && text.contains(".ods")
                     && text.contains(QString::number(records + 1)),
                 qPrintable(text));
        QVERIFY(w.writtenTo.isEmpty());
        QCOMPARE(readAll(path), QByteArray("old"));
        // Only the old file carries this base name, so nothing new was made.
        QCOMPARE(filesIn(fx.dir.path()).filter(QFileInfo(path).completeBaseName()).size(), 1);
    } else {
        QCOMPARE(fx.dialogs.texts(), (QStringList{"当前位置已存在该文件名的文件，是否替换？", "数据导出完成！"}));
        // Every record plus the titles reached the writer.
        QCOMPARE(w.rows.size(), records + 1);
        QCOMPARE(w.rows[1][1], QStringLiteral("00000001"));
        QCOMPARE(readAll(path), QByteArray("partial"));
    }
}

void TestBatchExport::exportStoppedLeavesNoFile_data()
{
    QTest::addColumn<bool>("oldFile");
    // exportProgress answers yes to the first stopAfter calls and no after them.
    QTest::addColumn<int>("stopAfter");   // blocks handed over before the cancel
    // The very first progress call cancels.
    QTest::newRow("first block") << false << 0;
    QTest::newRow("third block") << false << 2;
    // An old file at the path must be left as it was.
    QTest::newRow("over an old file") << true << 1;
    // After the last block and the end of the rows: while the engine saves.
    QTest::newRow("at the save") << false << 4;
}

void TestBatchExport::exportStoppedLeavesNoFile()
{
    QFETCH(bool, oldFile);
    QFETCH(int, stopAfter);
    Fixture fx;
    // One row short of three full blocks, so the third block is partly filled.
    insertMany(fx, 3 * WorkbookExport::kBlockRows - 1);
    const QString path = fx.dir.file("报表.ods");
    if (oldFile) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The real writer: the cancel comes before it needs the engine.
    fx.history()->services().writeWorkbook = WorkbookExport::engineWriter();
    QStringList engineCalls;
    if (stopAfter == 4) {
        // Stands in for the engine's save: the file is there, then the cancel is seen.
        fx.history()->services().writeWorkbook = [&engineCalls](const QString &p, WorkbookExport::RowSource &rows) {
            while (!rows.next(WorkbookExport::kBlockRows).isEmpty()) {
            }
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.write("saved");
            engineCalls << p;
        };
    }
    int steps = 0;
    qint64 lastDone = -1, lastTotal = -1;
    // done counts rows handed over so far. With stopAfter 1, the second call cancels at 2 ×
    // kBlockRows rows; with 2 or 4, done is capped at the total.
    fx.history()->services().exportProgress = [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        return steps++ < stopAfter;
    };
    fx.history()->services().chooseSavePath = [&](const QString &) { return path; };
    fx.dialogs.answer(true);
    // Taken before the click, so any file the export leaves behind shows up in the comparison.
    const QStringList before = filesIn(fx.dir.path());
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    QCOMPARE(fx.dialogs.texts().last(), QStringLiteral("导出已取消，没有写入文件。"));
    QVERIFY(!fx.dialogs.texts().contains("数据导出完成！"));
    QCOMPARE(filesIn(fx.dir.path()), before);   // no new file, no temporary one
    // With no old file the path must not exist, and readAll then gives an empty array.
    QCOMPARE(readAll(path), oldFile ? QByteArray("old") : QByteArray());
    QCOMPARE(lastTotal, qint64(3 * WorkbookExport::kBlockRows - 1));
    QCOMPARE(lastDone, qMin<qint64>(qint64(stopAfter + 1) * WorkbookExport::kBlockRows, lastTotal));
    QCOMPARE(engineCalls.size(), stopAfter == 4 ? 1 : 0);
}

// Creates the application object that the widgets and qApp->exec need, then runs every private
// slot.
QTEST_MAIN(TestBatchExport)
#include "test_batch_export.moc"
