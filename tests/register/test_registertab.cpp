// The screen "收据号码使用情况" on a receipt book made through the stores:
// its query and counts, the export and the print (through the spreadsheet
// engine and the test's own print scheduler), the log check's message, and
// the controls gated by the operator's role.
#include "bookfixture.h"
#include "controls.h"
#include "data/dataevents.h"
#include "data/operators.h"
#include "recordingdialogs.h"
#include "screenshot.h"
#include "register/registertab.h"
#include "sheet/spreadsheetengine.h"
#include "enginesql.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "testprintserver.h"

#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Returns how many rows the model of the "cNumbers" table holds. The tests read this as the number
// of receipt numbers listed, which is 0 before any query and after the list is cleared.
int listed(const TRegisterTab &tab)
{
    return control<QTableView>(&tab, "cNumbers")->model()->rowCount();
}

// Reads a cell's display text through the model (default role, converted to a string). The tests
// use column 0 for the receipt number and column 1 for its state.
QString cell(const TRegisterTab &tab, int row, int column)
{
    const QAbstractItemModel *m = control<QTableView>(&tab, "cNumbers")->model();
    return m->data(m->index(row, column)).toString();
}

} // namespace

// Each slot builds its own TestDatabase and fixture book, so no slot sees another's data. The
// export and print slots start the spreadsheet engine, and cleanupTestCase stops it once after all
// of them.
class TestRegisterTab : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }
    void queryListsEveryNumberWithTheCounts();
    void exportWritesTheList();
    void printSendsTheListAsOneJob();
    void checkLogSaysWhatItFound();
    void gatedByTheRole();
};

void TestRegisterTab::queryListsEveryNumberWithTheCounts()
{
    // The database must exist before BookFixture::build writes the book into it. RecordingDialogs
    // is created before the tab so every message the tab shows is counted.
    TestDatabase db;
    BookFixture::build();
    RecordingDialogs dialogs;
    TRegisterTab tab;
    tab.reload();
    QCOMPARE(control<QComboBox>(&tab, "cCategory")->currentText(), BookFixture::kCategory);

    // Without a range the whole book is listed: 10 numbers. The counts label adds up the same way,
    // 5+2+1+1+1+0 = 10, matching 合计 10.
    control<QPushButton>(&tab, "cQuery")->click();
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(listed(tab), 10);
    QCOMPARE(cell(tab, 1, 0), QStringLiteral("00000002"));
    QCOMPARE(cell(tab, 1, 1), QStringLiteral("作废"));
    QCOMPARE(control<QLabel>(&tab, "cCounts")->text(),
             QStringLiteral("已开 5　作废 2　已红冲 1　红冲单 1　丢失 1　缺号 0　合计 10"));
    ShotIfAsked(&tab, QStringLiteral("register"));

    // A range, and a receipt removed behind the program's back meanwhile.
    control<QLineEdit>(&tab, "cFromNumber")->setText(QStringLiteral("5"));
    control<QLineEdit>(&tab, "cToNumber")->setText(QStringLiteral("00000007"));
    // Receipt 00000006 is deleted from both tables directly in SQL. The query must still list the
    // range as 3 rows (5, 6, 7), with 6 shown as 缺号 and counted once under 缺号.
    TestSql::exec(QStringLiteral("delete from P_ORDERDBAK where sjxh = '00000006'"));
    TestSql::exec(QStringLiteral("delete from bciidb where sjxh = '00000006'"));
    control<QPushButton>(&tab, "cQuery")->click();
    QCOMPARE(listed(tab), 3);
    QCOMPARE(cell(tab, 1, 1), QStringLiteral("缺号"));
    QCOMPARE(control<QLabel>(&tab, "cCounts")->text(),
             QStringLiteral("已开 0　作废 1　已红冲 0　红冲单 1　丢失 0　缺号 1　合计 3"));

    // A range turned round is refused with a message; the list stays.
    control<QLineEdit>(&tab, "cFromNumber")->setText(QStringLiteral("9"));
    // From 9 to 7 is turned round. The click must produce exactly one message, and it mentions
    // 大于截止号码.
    control<QPushButton>(&tab, "cQuery")->click();
    QCOMPARE(dialogs.count(), 1);
    QVERIFY2(dialogs.last().contains(QStringLiteral("大于截止号码")), qPrintable(dialogs.last()));
}

void TestRegisterTab::exportWritesTheList()
{
    SpreadsheetEngine::startInBackground();
    TestDatabase db;
    BookFixture::build();
    RecordingDialogs dialogs;
    TRegisterTab tab;
    tab.reload();
    // The path has no extension; the tab writes the file at this path plus ".xlsx", which the test
    // checks below.
    const QString path = db.dir.file(QStringLiteral("号码"));
    QString offered;
    // Replaces the save-file dialog. The preset name the tab offers is recorded and must start
    // with the screen's title; the fixed path is returned.
    tab.setServices({.chooseExportPath = [&](const QString &preset) {
        offered = preset;
        return path;
    }});
    // The range 2 to 4 gives 3 numbers, so the one message must begin "已导出3个号码" and the 合计 cell
    // must hold 3.
    control<QLineEdit>(&tab, "cFromNumber")->setText(QStringLiteral("2"));
    control<QLineEdit>(&tab, "cToNumber")->setText(QStringLiteral("4"));
    control<QPushButton>(&tab, "cExport")->click();

    QVERIFY2(offered.startsWith(QStringLiteral("收据号码使用情况")), qPrintable(offered));
    QCOMPARE(dialogs.count(), 1);
    QVERIFY2(dialogs.last().startsWith(QStringLiteral("已导出3个号码")), qPrintable(dialogs.last()));
    const QString written = path + QStringLiteral(".xlsx");
    QVERIFY(QFile::exists(written));
    // Rows and columns are counted from 1. Row 1 is the title with the category and the padded
    // range. Row 2 holds the column titles. Rows 3 to 5 hold receipts 2, 3 and 4, with "NO."
    // before each number and the state in column 2.
    const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::open(written);
    QCOMPARE(book->cellText(1, 1), QStringLiteral("收据号码使用情况 销售单 00000002 至 00000004"));
    QCOMPARE(book->cellText(2, 1), QStringLiteral("收据号"));
    QCOMPARE(book->cellText(3, 1), QStringLiteral("NO.00000002"));
    QCOMPARE(book->cellText(3, 2), QStringLiteral("作废"));
    QCOMPARE(book->cellText(4, 2), QStringLiteral("已红冲"));
    QCOMPARE(book->cellText(5, 12), QStringLiteral("3"));   // printed three times
    QCOMPARE(book->cellText(14, 1), QStringLiteral("合计"));
    QCOMPARE(book->cellText(14, 2), QStringLiteral("3"));
}

void TestRegisterTab::printSendsTheListAsOneJob()
{
    // Fails at once, showing the print server's error, if the test's print server is not running.
    QVERIFY2(TestPrintServer::shared().isRunning(), qPrintable(TestPrintServer::shared().error()));
    SpreadsheetEngine::startInBackground();
    TestDatabase db;
    BookFixture::build();
    RecordingDialogs dialogs;
    TRegisterTab tab;
    // The server's output files are taken before the click, so newOutputs(before) holds only what
    // this print produced. Exactly one file means one job.
    const QSet<QString> before = TestPrintServer::shared().outputFiles();
    // Neither reload nor a range is set, so the whole book, 00000001 to 00000010, is expected on
    // the page.
    control<QPushButton>(&tab, "cPrint")->click();
    // The one message says the job went, with its number.
    QCOMPARE(dialogs.count(), 1);
    QVERIFY2(dialogs.last().startsWith(QStringLiteral("已发送到打印机，任务号")), qPrintable(dialogs.last()));
    const QStringList printed = TestPrintServer::shared().newOutputs(before);
    QCOMPARE(printed.size(), 1);
    QProcess text;
    // pdftotext writes the page text to standard output ("-"), and the test reads it from there.
    // -layout keeps each line's parts together, so phrases such as "冲 No.00000003" can match. The
    // wait is limited to 30 s.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printed.first(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *part : {"收据号码使用情况 销售单 00000001 至 00000010", "No.00000001", "No.00000010", "读数抄错",
                             "金额有误；红冲单 No.00000007", "冲 No.00000003", "合计", "第1页 共", "制表人：", "审核人："})
        QVERIFY2(page.contains(QString::fromUtf8(part)), qPrintable(page));
}

void TestRegisterTab::checkLogSaysWhatItFound()
{
    TestDatabase db;
    BookFixture::build();
    RecordingDialogs dialogs;
    TRegisterTab tab;
    control<QPushButton>(&tab, "cCheckLog")->click();
    QCOMPARE(dialogs.count(), 1);
    QVERIFY2(dialogs.last().startsWith(QStringLiteral("核对无误")), qPrintable(dialogs.last()));
    // The message must also carry the caption 核对日志, taken from the last dialog recorded.
    QCOMPARE(dialogs.shown().last().caption, QStringLiteral("核对日志"));

    // Behind the program's back: the guard dropped, a voided receipt's row
    // of the log rewritten.
    EngineSql::dropTrigger(QStringLiteral("czrzb_no_update"), QStringLiteral("czrzb"));
    // Changes the operator on the log row for the voiding of 00000005. The next check must report
    // exactly one mismatch and name that receipt.
    TestSql::exec(QStringLiteral("update czrzb set czy = '别人' where lx = '作废' and sjxh = '00000005'"));
    control<QPushButton>(&tab, "cCheckLog")->click();
    QCOMPARE(dialogs.count(), 2);
    QVERIFY2(dialogs.last().startsWith(QStringLiteral("核对发现 1 处不符")), qPrintable(dialogs.last()));
    QVERIFY2(dialogs.last().contains(QStringLiteral("00000005")), qPrintable(dialogs.last()));
}

void TestRegisterTab::gatedByTheRole()
{
    TestDatabase db;
    BookFixture::build();
    RecordingDialogs dialogs;
    // All four buttons must follow the role together.
    const char *const buttons[] = {"cQuery", "cExport", "cPrint", "cCheckLog"};
    // The tab lives outside the operator scopes, so the same widget goes through the clerk, then
    // finance, then another clerk.
    std::unique_ptr<TRegisterTab> tab;
    {
        // The tab is built while a clerk is the current operator. Each button must start disabled,
        // with Operators::refusalText for the clerk and the Register action as its tooltip.
        AsOperator clerk(QStringLiteral("收费员甲"), Operators::Role::Clerk);
        tab = std::make_unique<TRegisterTab>();
        for (const char *b : buttons) {
            QVERIFY2(!control<QPushButton>(tab.get(), b)->isEnabled(), b);
            QCOMPARE(control<QPushButton>(tab.get(), b)->toolTip(),
                     Operators::refusalText(Operators::Role::Clerk, Operators::Action::Register));
        }
        // The screen refuses too, whatever calls it.
        tab->query();
        // Calling query() directly, past the disabled button, still lists nothing and shows one
        // refusal message.
        QCOMPARE(listed(*tab), 0);
        QCOMPARE(dialogs.count(), 1);
    }
    {
        AsOperator finance(QStringLiteral("会计乙"), Operators::Role::Finance);
        // After operatorChanged is emitted with finance current, every button must become enabled
        // and a query lists all 10 numbers.
        emit DataEvents().operatorChanged();
        for (const char *b : buttons)
            QVERIFY2(control<QPushButton>(tab.get(), b)->isEnabled(), b);
        control<QPushButton>(tab.get(), "cQuery")->click();
        QCOMPARE(listed(*tab), 10);
    }
    // Another clerk logs in: the list of the one before goes.
    AsOperator clerk(QStringLiteral("收费员丙"), Operators::Role::Clerk);
    // This clerk stays current until the function ends. After the change the query button is
    // disabled and the list left from the finance query is emptied.
    emit DataEvents().operatorChanged();
    QVERIFY(!control<QPushButton>(tab.get(), "cQuery")->isEnabled());
    QCOMPARE(listed(*tab), 0);
}

QTEST_MAIN(TestRegisterTab)
#include "test_registertab.moc"
