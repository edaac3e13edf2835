// Batch printing and export through the real spreadsheet engine and a print
// scheduler of the test's own (tests/support/testprintserver.h).
#include "historyfixture.h"

#include "print/formdyts.h"
#include "sheet/spreadsheetengine.h"
#include "testprintserver.h"
#include "controls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QLineEdit>
#include <cups/cups.h>

using namespace history_test;

namespace {

// The template the build puts into the program folder.
QString builtTemplate()
{
    // Resolves the template from the test binary's own directory, two levels up and then into
    // program/, so the path depends on where the build puts the binary and not on the working
    // directory.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../program/收据模板.xls"));
}

} // namespace

// Tests that need the real spreadsheet engine are grouped in this class, so the engine is started
// once for all of them rather than once per test.
class TestHistoryEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Shuts the engine down only after every test has run, since initTestCase starts one engine
    // that all the tests share.
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }
    void batchPrintsTwoJobs();
    void exportReadsBack_data();
    void exportReadsBack();
};

void TestHistoryEngine::initTestCase()
{
    // Job counting in batchPrintsTwoJobs needs the test print server to be up; if it is not, the
    // failure message carries the server's own error text.
    QVERIFY2(TestPrintServer::shared().isRunning(), qPrintable(TestPrintServer::shared().error()));
    // A default CUPS destination must exist, or the batch would have no printer to send its jobs
    // to.
    QVERIFY(cupsGetDefault());
    // Both tests copy or open this workbook, so a missing template stops the whole case here
    // rather than failing each test on its own.
    if (!QFile::exists(builtTemplate()))
        QFAIL("the receipt template was not built");
    // A cold start on a busy machine may take a while.
    // The application restarts itself once on a fresh profile, which the
    // engine notices while events are handled: let it come up first.
    // The engine itself waits for that second start (within the start time).
    SpreadsheetEngine::setStartTimeoutMs(90000);
    // The timeout is set before the start so that the wait done inside startInBackground uses the
    // longer limit; isAvailable then tells whether that wait succeeded.
    SpreadsheetEngine::startInBackground();
    QVERIFY(SpreadsheetEngine::isAvailable());
}

// Four receipts are listed and the range 3 to 5 is asked for. Numbers 3 and 4 are reported as
// printed and 5 as not, since no fifth receipt is listed. The print server should therefore gain
// exactly two jobs.
void TestHistoryEngine::batchPrintsTwoJobs()
{
    Fixture fx;
    QVERIFY(QFile::copy(builtTemplate(), fx.dir.file("收据模板.xls")));
    fx.insert("P_ORDERDBAK", {"00000001", "一号楼101", "2024", "01"});
    fx.insert("P_ORDERDBAK", {"00000002", "一号楼102", "2024", "02"});
    // Only receipt 3 gets a date and an amount of 25, so the total cell read during step 3 can
    // show nothing but this receipt's own amount.
    fx.insert("P_ORDERDBAK", {"00000003", "一号楼103", "2024", "03", "2024-03-05", 25});
    fx.insert("P_ORDERDBAK", {"00000004", "一号楼104", "2024", "04"});
    fx.query();
    QCOMPARE(fx.listed().size(), 4);
    // A zero pause keeps the batch from waiting between receipts, so the test runs quickly.
    fx.history()->batchPrinting()->setBatchPauseMs(0);
    QList<QPair<qint64, bool>> steps;
    QString k7;
    // Each step is recorded as (number, printed). At step 3 the workbook 2.xls in the fixture's
    // folder is opened while the batch is still running, and row 7, column 11 is read from it.
    QObject::connect(fx.history()->batchPrinting(), &TBatchPrinting::batchStep, [&](qint64 n, bool printed) {
        steps << qMakePair(n, printed);
        if (n == 3) {
            auto book = SpreadsheetEngine::open(fx.dir.file("2.xls"));
            k7 = book->cellText(7, 11);
        }
    });
    // Replaces the user with code: 3 and 5 go into Edit1 and Edit2, BitBtn1 is clicked, and the
    // accepted flag that comes back decides whether the batch goes ahead.
    fx.history()->services().printing.runRangeDialog = [](TFormdyts *d) {
        d->show();
        control<QLineEdit>(d, "Edit1")->setText("3");
        control<QLineEdit>(d, "Edit2")->setText("5");
        control<QPushButton>(d, "BitBtn1")->click();
        return d->accepted();
    };
    // The job count is read just before the click, so the later comparison counts only the jobs
    // from this batch, whatever the server already held.
    const int before = TestPrintServer::shared().jobCount();
    control<QPushButton>(fx.f(), "SpeedButton37")->click();
    // An empty dialog list means the batch finished without showing any message or error.
    QCOMPARE(fx.dialogs.texts(), QStringList{});
    const QList<QPair<qint64, bool>> expected{{3, true}, {4, true}, {5, false}};
    QCOMPARE(steps, expected);
    QCOMPARE(k7, QStringLiteral("总合计金额：25 元"));
    QCOMPARE(TestPrintServer::shared().jobCount(), before + 2);
}

// Each row gives the file name that the save-path callback returns; the three rows differ only in
// the suffix: .xls, .xlsx and .ods.
void TestHistoryEngine::exportReadsBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("xls") << "报表.xls";
    QTest::newRow("xlsx") << "报表.xlsx";
    QTest::newRow("ods") << "报表.ods";
}

void TestHistoryEngine::exportReadsBack()
{
    QFETCH(QString, name);
    Fixture fx;
    // The rows are inserted out of list order, and one name begins with "=", so the read-back
    // checks both the sort order and that such a name comes back as plain text.
    fx.insert("P_ORDERDBAK", {"00000003", "乙", "2024", "03", "2024-03-10", 12.5});
    fx.insert("P_ORDERDBAK", {"00000001", "甲", "2024", "03", "2024-03-01", 25});
    fx.insert("P_ORDERDBAK", {"00000002", "=丙", "2024", "02", "2024-02-01", 3});
    // The save dialog is replaced by a callback that always returns this row's file in the
    // fixture's folder.
    fx.history()->services().chooseSavePath = [&](const QString &) { return fx.dir.file(name); };
    control<QPushButton>(fx.f(), "SpeedButton29")->click();
    // Exactly one message is expected: the completion notice, with no error before it.
    QCOMPARE(fx.dialogs.texts(), QStringList{"数据导出完成！"});
    auto book = SpreadsheetEngine::open(fx.dir.file(name));
    const QStringList titles{"序号", "收据号", "年度", "月份", "户名", "户号", "上月抄电量", "本月抄电量", "损耗电费量",
                             "用电量", "电费单价", "电费", "上月抄水量", "本月抄水量", "损耗水费量", "用水量",
                             "水费单价", "水费", "其它费用", "房租费用", "总金额", "区域", "抄表人", "收款人", "填表日期"};
    // Columns 1 to 25 of row 1 must hold the titles in this order, and column 26 must be empty, so
    // no extra column is written.
    for (int c = 0; c < 25; ++c)
        QCOMPARE(book->cellText(1, c + 1), titles[c]);
    QCOMPARE(book->cellText(1, 26), QString());
    // Three receipts, by year, month and name; nothing below.
    QCOMPARE(book->cellText(2, 5), QStringLiteral("=丙"));
    QCOMPARE(book->cellText(3, 5), QStringLiteral("乙"));
    QCOMPARE(book->cellText(4, 5), QStringLiteral("甲"));
    QCOMPARE(book->cellText(5, 1), QString());
    // The serial keeps its leading zeros and is stored as text, not as a number.
    QCOMPARE(book->cellText(2, 2), QStringLiteral("00000002"));
    QVERIFY(!book->cellIsNumber(2, 2));
    // The amount 12.5 must be stored as a number, while the date in column 25 keeps the text form
    // in which it was entered.
    QCOMPARE(book->cellText(3, 21), QStringLiteral("12.5"));
    QVERIFY(book->cellIsNumber(3, 21));
    QCOMPARE(book->cellText(3, 25), QStringLiteral("2024-03-10"));
}

QTEST_MAIN(TestHistoryEngine)
#include "test_engine.moc"
