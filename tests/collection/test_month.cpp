// A whole month on the real spreadsheet engine and the test print
// scheduler: the reading sheet, filled in and imported, becomes the month's
// bills; their payment notices go out as one job; some households pay at the
// desk; the arrears list exactly the others, with one reminder page each;
// the day's takings add up what was collected, by method.
#include "billing/billingrun.h"
#include "billing/readingsheet.h"
#include "collection/collect.h"
#include "collection/collectiontab.h"
#include "controls.h"
#include "data/billingstore.h"
#include "data/demodm.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "print/noticejob.h"
#include "print/receiptprint.h"
#include "print/reminderjob.h"
#include "sheet/spreadsheetengine.h"
#include "printfixture.h"
#include "recordingdialogs.h"
#include "text/datetext.h"
#include "text/numtext.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QDateEdit>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace PrintFixture;

namespace {

// Makes payee the current operator only while collect runs. The print callback receives the stored
// row, and its result is passed to collect as the print outcome.
bool CollectAs(const QString &payee, TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QDateTime &when,
               const std::function<bool(const ReceiptRow &)> &print)
{
    AsOperator op(payee);
    return Collection::collect(dm, sjxh, lbmc, when, print);
}

// The existing target is removed first because QFile::copy does not overwrite a file. The result
// is that of the copy.
bool installBeside(const QString &dir, const QString &name, const QString &built)
{
    const QString target = QDir(dir).filePath(name);
    QFile::remove(target);
    return QFile::copy(built, target);
}

// Returns the column of the first cell equal to heading, scanning rows from the top, and writes
// that row into *headingRow. When the heading is absent, the result is -1 and *headingRow is left
// untouched.
int columnOf(const QList<QStringList> &rows, const QString &heading, int *headingRow)
{
    for (int r = 0; r < rows.size(); ++r)
        if (const int c = int(rows[r].indexOf(heading)); c >= 0) {
            *headingRow = r;
            return c;
        }
    return -1;
}

// Stores an unpaid 收据 in 阳光小区 for nf 2024. rq is built from yf, so "02" gives "2024-02-01"; yf
// must therefore be written with two digits.
void storeBill(const QString &sjxh, const QString &bhh, const QString &bhmc, const QString &yf, double cost)
{
    ReceiptRow row;
    row.sjxh = sjxh;
    row.lbmc = QStringLiteral("收据");
    row.cmc = QStringLiteral("阳光小区");
    row.bhh = bhh;
    row.bhmc = bhmc;
    row.nf = QStringLiteral("2024");
    row.yf = yf;
    row.cost = cost;
    row.fkzt = ReceiptTerms::kUnpaid;
    row.rq = QStringLiteral("2024-%1-01").arg(yf);
    Receipts::insert(DemoDM(), row);
}

} // namespace

class MonthTest : public QObject
{
    Q_OBJECT

private slots:
    // The print scheduler must already be running outside the test. The spreadsheet engine is
    // started once here for every test in the case and shut down in cleanupTestCase.
    void initTestCase()
    {
        QVERIFY2(ensurePrintServices(), "the test print scheduler did not start (scripts/test-services.sh start)");
        SpreadsheetEngine::startInBackground();
    }
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    void wholeMonth()
    {
        // Pins today's date for the whole month run; it is reset at the end of this function.
        DateText::setToday(QDate(2024, 4, 3));
        ScratchProgram program;
        QVERIFY(program.templateInstalled());
        // Both templates are copied beside the scratch program, and the print jobs below read them
        // from there.
        QVERIFY(installBeside(program.path(), kNoticeTemplateFileName, QStringLiteral(MTRFEE_NOTICE_TEMPLATE_PATH)));
        QVERIFY(installBeside(program.path(), kReminderTemplateFileName, QStringLiteral(MTRFEE_REMINDER_TEMPLATE_PATH)));
        TDemoDM dm;
        QVERIFY(dm.open());
        {
            QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
            // Six households, three in each cmc, each with its own dd and dds values.
            QVERIFY(q.exec(QStringLiteral(
                "insert into hhb(hh,hm,cmc,dd,dds) values"
                "('A-1','甲','东区',100,10),('A-2','乙','东区',200,20),('A-3','丙','东区',300,30),"
                "('B-1','丁','西区',400,40),('B-2','戊','西区',500,50),('B-3','己','西区',600,60)")));
        }

        // The sheet for March, saved, filled in by the meter reader, read back.
        const QString sheet = program.file(QStringLiteral("抄表单.xlsx"));
        // Builds the blank reading sheet for 2024/03 and writes it to the xlsx file. The heading
        // row is then found by its two reading headings.
        const QList<QStringList> blank =
            ReadingSheet::sheetRows(Billing::readingSheet(dm, {}, "2024", "03"), QStringLiteral("抄表单 2024年03月"));
        BillingRun::writeCells(sheet, blank);
        int headingRow = -1;
        const int eCol = columnOf(blank, QStringLiteral("本月电表数"), &headingRow);
        const int wCol = columnOf(blank, QStringLiteral("本月水表数"), &headingRow);
        QVERIFY(eCol >= 0 && wCol >= 0);
        // Exactly six data rows follow the heading row, one per household.
        QCOMPARE(blank.size() - headingRow - 1, 6);
        {
            const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::open(sheet);
            QList<SpreadsheetWorkbook::CellWrite> readings;
            // For data row i, the two new readings are the row's column 3 and 4 values plus
            // 10·(i+1) and i+1, so the first row adds 10 and 1 and the sixth adds 60 and 6. Row
            // and column are shifted by one from the 0-based indexes into blank, because
            // headingRow+1+i is the data row in blank and headingRow+2+i is what is written.
            for (int i = 0; i < 6; ++i) {
                const double lastE = blank[headingRow + 1 + i][3].toDouble();
                const double lastW = blank[headingRow + 1 + i][4].toDouble();
                readings.append({headingRow + 2 + i, eCol + 1, QString::number(lastE + 10 * (i + 1))});
                readings.append({headingRow + 2 + i, wCol + 1, QString::number(lastW + i + 1)});
            }
            // The readings go into sheet 1, and the workbook is saved over the same file before it
            // is read back.
            book->setCellTexts(1, readings);
            book->saveAs(sheet);
        }
        const QList<QStringList> cells = BillingRun::readCells(sheet);
        // The saved file is read back, its layout recognised, and its rows checked. Every row must
        // be accepted with no problems; a failure prints the row's bhmc and reason.
        const QList<Billing::CheckedRow> rows =
            BillingRun::preview(dm, ReadingSheet::rowsOf(cells, ReadingSheet::recognise(cells)), "2024", "03");
        QCOMPARE(rows.size(), 6);
        for (const Billing::CheckedRow &r : rows)
            QVERIFY2(r.accepted() && r.problems.isEmpty(), qPrintable(r.sheet.bhmc + r.reason()));
        const BillingRun::Result stored = BillingRun::generate(dm, rows, {"2024", "03", "2024-03-31", "0.5", "2", "李四", "王五"});
        // All six checked rows become stored bills.
        QCOMPARE(stored.stored, 6);

        // The notices of the month: one job, a page per bill.
        const QList<Billing::OwedBill> bills = Billing::owedBills(dm, "2024", "03");
        QCOMPARE(bills.size(), 6);
        {
            NoticeJob notices;
            for (const Billing::OwedBill &b : bills)
                notices.add(b.row, QStringLiteral("2024-04-01"), b.paid);
            const int id = notices.print(QStringLiteral("缴费通知单"));
            QVERIFY(id > 0);
            QCOMPARE(pdfPageCount(jobDocument(id)), 6);
        }

        // 甲, 丁 and 己 pay at the desk, in cash, by WeChat and in cash; each
        // receipt is printed as it is stored.
        RecordingDialogs dialogs;
        TReceiptPrinting printing;
        // Maps a payer's bhmc to an index into Payments::methods(). Index 0 is used twice, so two
        // payers share a method and their costs add up under one key of expectedByMethod.
        const QMap<QString, int> payers{{"甲", 0}, {"丁", 1}, {"己", 0}};
        QMap<QString, double> expectedByMethod;
        QStringList unpaidNames;
        double unpaidTotal = 0;
        int printedJobs = 0;
        for (const Billing::OwedBill &owed : bills) {
            const ReceiptRow &b = owed.row;
            // Bills outside the map stay unpaid. Their names and costs are kept in bill order,
            // because the arrears are later compared against them.
            if (!payers.contains(b.bhmc)) {
                unpaidNames << b.bhmc;
                unpaidTotal += b.cost;
                continue;
            }
            // The picked index answers the method choice that collect asks for. The payment time
            // is on the same day as the takings query below.
            dialogs.pick(payers[b.bhmc]);
            QVERIFY(CollectAs(QStringLiteral("李四"), dm, b.sjxh, b.lbmc, QDateTime(QDate(2024, 4, 3), QTime(10, 0)),
                                        [&](const ReceiptRow &r) {
                                            const bool printed = printing.printStored(r).jobId > 0;
                                            printedJobs += printed ? 1 : 0;
                                            return printed;
                                        }));
            expectedByMethod[Payments::methods()[payers[b.bhmc]]] += b.cost;
        }
        // No error dialog may appear during the three collections, and each collection must print
        // exactly one receipt job.
        QVERIFY2(dialogs.texts(Dialogs::Kind::Error).isEmpty(), qPrintable(dialogs.texts().join('|')));
        QCOMPARE(printedJobs, 3);

        // The arrears: exactly the three others, a month each.
        const Payments::Arrears arrears = Payments::arrears(dm, {});
        QStringList owing;
        for (const Payments::ArrearsLine &l : arrears.lines) {
            owing << l.bhmc;
            QCOMPARE(l.months, 1);
            QCOMPARE(l.receipts.size(), 1);
        }
        QCOMPARE(owing, unpaidNames);
        QCOMPARE(arrears.count, 3);
        QCOMPARE(arrears.total, TDemoDM::money(unpaidTotal));

        // A reminder page per household in arrears, listing its month.
        ReminderJob reminders;
        for (const Payments::ArrearsLine &l : arrears.lines)
            reminders.add(l, QStringLiteral("2024-04-03"));
        const QString pdf = program.file(QStringLiteral("催费通知单.pdf"));
        reminders.exportPdf(pdf);
        QCOMPARE(pdfPageCount(pdf), 3);
        const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(pages.size() >= 3);
        for (int i = 0; i < 3; ++i) {
            const Payments::ArrearsLine &l = arrears.lines[i];
            for (const QString &piece : {l.bhmc, l.bhh, QStringLiteral("2024年03月"), QStringLiteral("NO.") + l.receipts[0].sjxh,
                                         FormatMoney(l.sum)})
                QVERIFY2(pages[i].contains(piece), qPrintable(piece + QLatin1Char('\n') + pages[i]));
        }
        // When the environment variable is set, the PDF is kept at that path. The old file is
        // removed first because copy does not overwrite.
        if (!qEnvironmentVariableIsEmpty("MTRFEE_KEEP_REMINDER_PDF")) {
            QFile::remove(qEnvironmentVariable("MTRFEE_KEEP_REMINDER_PDF"));
            QFile::copy(pdf, qEnvironmentVariable("MTRFEE_KEEP_REMINDER_PDF"));
        }

        // The day's takings: what was collected, by method.
        const Payments::Takings day = Payments::takings(dm, {QDate(2024, 4, 3), QDate(2024, 4, 3), {}});
        QCOMPARE(day.count, 3);
        QCOMPARE(day.byMethod.size(), expectedByMethod.size());
        double collected = 0;
        for (const Payments::MethodSum &m : day.byMethod) {
            QVERIFY2(expectedByMethod.contains(m.method), qPrintable(m.method));
            QCOMPARE(m.sum, TDemoDM::money(expectedByMethod[m.method]));
            collected += expectedByMethod[m.method];
        }
        QCOMPARE(day.total, TDemoDM::money(collected));
        // Every stored bill was either paid today or is still owed, so the takings plus the
        // arrears equal the total the generation stored.
        QCOMPARE(TDemoDM::money(day.total + arrears.total), TDemoDM::money(stored.total));
        DateText::setToday(QDate());
    }

    // The arrears and the takings printed from the tab: one page each with
    // its Chinese title, the page count and the signature lines; the
    // households in the order people read their numbers, a bill of 0.00
    // owed by no one, months in their one form, the payment time whole,
    // money with two decimals; each print tells its job's number.
    void printedListsTellTheirJob()
    {
        DateText::setToday(QDate(2024, 3, 20));
        // The guard resets today's date even when a check fails and the function returns early.
        const auto back = qScopeGuard([] { DateText::setToday(QDate()); });
        TestDatabase db;
        AsOperator op(QStringLiteral("李会计"), Operators::Role::Admin);
        // 1-9 owes only a 0.00 bill and must not appear in the arrears. 1-10 is paid by 微信 at
        // 09:30:15, which the takings list must show as "2024-03-20 09:30". The arrears total is
        // 23.80 + 15.00 = 38.80 over two households.
        storeBill(QStringLiteral("00000001"), QStringLiteral("10-202"), QStringLiteral("赵六"), QStringLiteral("02"), 23.8);
        storeBill(QStringLiteral("00000002"), QStringLiteral("2-101"), QStringLiteral("钱七"), QStringLiteral("02"), 15);
        storeBill(QStringLiteral("00000003"), QStringLiteral("1-9"), QStringLiteral("孙八"), QStringLiteral("01"), 0);
        storeBill(QStringLiteral("00000004"), QStringLiteral("1-10"), QStringLiteral("周九"), QStringLiteral("02"), 8);
        Payments::pay(DemoDM(), QStringLiteral("00000004"), QStringLiteral("收据"), QStringLiteral("微信"),
                      QDateTime(QDate(2024, 3, 20), QTime(9, 30, 15)));
        RecordingDialogs dialogs;
        TCollectionTab tab;
        tab.reload();

        // Describes one print: the button's object name, the screenshot name, the texts that must
        // appear in the printed PDF, and the texts that must not.
        struct Print
        {
            const char *button;
            const char *shot;
            QStringList pieces;
            QStringList absent;
        };
        const QList<Print> prints{
            {"cPrintArrears", "24-printed-arrears",
             {QStringLiteral("欠费清单"), QStringLiteral("2-101"), QStringLiteral("10-202"), QStringLiteral("23.80"),
              QStringLiteral("15.00"), QStringLiteral("2024年02月"), QStringLiteral("合计：2户，2张收据，欠费38.80元"),
              QStringLiteral("制表人："), QStringLiteral("审核人：")},
             {QStringLiteral("孙八"), QStringLiteral("2024年2月")}},
            {"cPrintTakings", "24-printed-takings-from-tab",
             {QStringLiteral("收费日报"), QStringLiteral("2024-03-20 09:30"), QStringLiteral("8.00"),
              QStringLiteral("NO.00000004"), QStringLiteral("微信：1笔，8.00元"), QStringLiteral("合计：1笔，8.00元"),
              QStringLiteral("收款人："), QStringLiteral("财务：")},
             {}},
        };
        for (const Print &p : prints) {
            // Output files that exist before the click are remembered, so exactly one new PDF can
            // be attributed to this print.
            const QSet<QString> before = pdfOutputFiles();
            dialogs.clear();
            control<QPushButton>(&tab, p.button)->click();
            // The single dialog reports that the job was sent to the printer and gives its job
            // number.
            QCOMPARE(dialogs.count(), 1);
            QVERIFY2(dialogs.last().startsWith(QStringLiteral("已发送到打印机，任务号")), qPrintable(dialogs.last()));
            const QStringList printed = newPdfOutputs(before);
            QCOMPARE(printed.size(), 1);
            pdfShotIfAsked(printed.first(), QString::fromUtf8(p.shot));
            QCOMPARE(pdfPageCount(printed.first()), 1);
            const QString text = pdfText(printed.first());
            QVERIFY2(text.contains(QStringLiteral("第1页 共1页")), qPrintable(text));
            // The pages must not carry the spreadsheet's default sheet name or English page
            // footer.
            QVERIFY2(!text.contains(QStringLiteral("Sheet1")) && !text.contains(QStringLiteral("Page 1")), qPrintable(text));
            for (const QString &piece : p.pieces)
                QVERIFY2(text.contains(piece), qPrintable(piece + QLatin1Char('\n') + text));
            for (const QString &piece : p.absent)
                QVERIFY2(!text.contains(piece), qPrintable(piece + QLatin1Char('\n') + text));
            // Only the arrears list has an order to check: 2-101 comes before 10-202 because the
            // numbers are compared as numbers, not as text.
            if (QString::fromUtf8(p.button) == QLatin1String("cPrintArrears"))
                QVERIFY2(text.indexOf(QStringLiteral("2-101")) < text.indexOf(QStringLiteral("10-202")), qPrintable(text));
        }
    }
};

QTEST_MAIN(MonthTest)
#include "test_month.moc"
