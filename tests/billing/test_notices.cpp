// The month's billing on the real spreadsheet engine: the reading sheet saved
// in each format and read back once filled, and the payment notices of the
// unpaid bills as one print job or one PDF, a page per bill.
#include "billing/billingrun.h"
#include "billing/billingtab.h"
#include "billing/readingsheet.h"
#include "common/apppaths.h"
#include "controls.h"
#include "data/billingstore.h"
#include "data/demodm.h"
#include "data/paymentstore.h"
#include "print/noticejob.h"
#include "sheet/spreadsheetengine.h"
#include "printfixture.h"
#include "recordingdialogs.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "text/capital.h"
#include "text/numtext.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace PrintFixture;

namespace {

// Removes any earlier copy before copying, because QFile::copy does not overwrite an existing
// file; a false return means the template was not put in place, which the callers check.
bool installNoticeTemplate(const QString &dir)
{
    const QString target = QDir(dir).filePath(kNoticeTemplateFileName);
    QFile::remove(target);
    return QFile::copy(QStringLiteral(MTRFEE_NOTICE_TEMPLATE_PATH), target);
}

} // namespace

// Each test slot gets a fresh scratch program and data module from init, so bills stored by one
// slot never reach another.
class NoticesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchProgram> m_program;
    // Created after m_program and released before it in cleanup, so the data module never outlives
    // the program directory it was opened in.
    std::unique_ptr<TDemoDM> m_dm;

    // Three households, billed for March from a filled sheet.
    void billThree()
    {
        // Previous readings: electricity in dd, water in dds, e.g. 甲 starts at 100 and 10.
        TestSql::exec(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('A-1','甲','东区',100,10),('A-2','乙','东区',200,20),('B-1','丙','西区',300,30)"));
        // Row 0 is the heading row that recognise must find; the later rows mix whole and
        // fractional readings, e.g. 260.5 and 31.5.
        const QList<QStringList> cells{{"社区", "户号", "户名", "本月电表数", "本月水表数"},
                                       {"东区", "A-1", "甲", "150", "15"},
                                       {"东区", "A-2", "乙", "260.5", "22"},
                                       {"西区", "B-1", "丙", "333", "31.5"}};
        // Checks the sheet rows against the households for 2024-03 before anything is stored;
        // generate stores only these checked rows.
        const QList<Billing::CheckedRow> rows = BillingRun::preview(
            *m_dm, ReadingSheet::rowsOf(cells, ReadingSheet::recognise(cells)), QStringLiteral("2024"), QStringLiteral("03"));
        // 0.5 and 2 are the unit prices behind the notice sums, e.g. 甲 uses 150−100 = 50 and 15−10
        // = 5 units.
        const BillingRun::Result r = BillingRun::generate(
            *m_dm, rows, {"2024", "03", "2024-03-31", "0.5", "2", "李四", "王五"});
        // All three must be stored, or the page and owed-bill counts the slots expect would be
        // off.
        QCOMPARE(r.stored, 3);
    }

private slots:
    void initTestCase()
    {
        // Printing slots need the scheduler; the engine is started once for every slot and stopped
        // in cleanupTestCase.
        QVERIFY2(ensurePrintServices(), "the test print scheduler did not start (scripts/test-services.sh start)");
        SpreadsheetEngine::startInBackground();
    }
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }
    // Runs before every slot and every data row.
    void init()
    {
        m_program = std::make_unique<ScratchProgram>();
        m_dm = std::make_unique<TDemoDM>();
        QVERIFY(m_dm->open());
    }
    // The module is closed before the scratch program is released.
    void cleanup()
    {
        m_dm->close();
        m_dm.reset();
        m_program.reset();
    }

    // A reading sheet saved in each format, filled in by the meter reader
    // and read back: the same households, the readings typed in found.
    void readingSheetRoundTrip_data()
    {
        // One row per format, so each format the engine writes is also read back.
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("ods") << "ods";
        QTest::newRow("xls") << "xls";
    }
    void readingSheetRoundTrip()
    {
        QFETCH(QString, suffix);
        // A-1's previous reading 100.5 is expected back unchanged at cells[2][3].
        TestSql::exec(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('A-1','甲','东区',100.5,10),('A-2','乙','东区',200,20)"));
        const QString sheet = m_program->file(QStringLiteral("抄表单.") + suffix);
        BillingRun::writeCells(sheet, ReadingSheet::sheetRows(Billing::readingSheet(*m_dm, {}, "2024", "03"),
                                                              QStringLiteral("抄表单 2024年03月")));
        {
            const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::open(sheet);
            // Types what a meter reader would: a decimal, a whole number, and 二百 as text, leaving
            // A-2's water blank.
            book->setCellTexts(1, {{3, 6, "150.25"}, {3, 7, "12"}, {4, 6, "二百"}});
            // The block destroys the workbook before readCells opens the same file again.
            book->saveAs(sheet);
        }
        const QList<QStringList> cells = BillingRun::readCells(sheet);
        const ReadingSheet::ColumnMap map = ReadingSheet::recognise(cells);
        // The title row given to sheetRows sits above the heading, so the heading is found at
        // index 1.
        QCOMPARE(map.headingRow, 1);
        QCOMPARE(ReadingSheet::missingFields(map), QStringList());
        const QList<Billing::SheetRow> rows = ReadingSheet::rowsOf(cells, map);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].bhmc, QStringLiteral("甲"));
        QCOMPARE(rows[0].bhh, QStringLiteral("A-1"));
        QCOMPARE(rows[0].cmc, QStringLiteral("东区"));
        QCOMPARE(rows[0].bccjd, QStringLiteral("150.25"));
        QCOMPARE(rows[0].bccjds, QStringLiteral("12"));
        // Text is kept as typed, not parsed into a number; the blank cell comes back as a null
        // string.
        QCOMPARE(rows[1].bccjd, QStringLiteral("二百"));
        QCOMPARE(rows[1].bccjds, QString());
        QCOMPARE(cells[2][3], QStringLiteral("100.5"));
    }

    // Notices of three bills: one job of three pages, each its own bill.
    void threeNoticesOneJob()
    {
        // The template must be in place before the NoticeJob is built; without it the constructor
        // throws, as the last slot shows.
        QVERIFY(installNoticeTemplate(m_program->path()));
        billThree();
        // None of the three is paid yet, so all three are owed.
        const QList<Billing::OwedBill> unpaid = Billing::owedBills(*m_dm, "2024", "03");
        QCOMPARE(unpaid.size(), 3);
        NoticeJob job;
        for (const Billing::OwedBill &b : unpaid)
            job.add(b.row, QStringLiteral("2024-04-01"), b.paid);
        // Counting before and after checks that exactly one new job was queued, whatever jobs
        // already exist.
        const int before = jobCount();
        // A positive id is the scheduler's job number.
        const int id = job.print(QStringLiteral("缴费通知单"));
        QVERIFY(id > 0);
        QCOMPARE(jobCount(), before + 1);
        const QString document = jobDocument(id);
        QVERIFY2(QFileInfo(document).isReadable(), qPrintable(document));
        QCOMPARE(pdfPageCount(document), 3);
        // Pages are split at form feeds; dropping empty parts discards the text after the last
        // one.
        const QStringList pages = pdfText(document).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(pages.size() >= 3);
        // 甲: 50 × 0.5 = 25.00, 5 × 2 = 10.00; total 35.00.
        for (const char *piece : {"甲", "A-1", "2024年03月", "25.00", "10.00", "35.00", "叁拾伍元整", "NO.00000001"})
            QVERIFY2(pages[0].contains(QString::fromUtf8(piece)), qPrintable(QString::fromUtf8(piece) + "\n" + pages[0]));
        // Pages follow the order owedBills returned.
        QVERIFY(pages[1].contains(QStringLiteral("乙")));
        QVERIFY(pages[2].contains(QStringLiteral("丙")));
        QVERIFY(pages[2].contains(QStringLiteral("西区")));
    }

    // The same three notices written to a file instead of the printer; only the page count is
    // checked.
    void threeNoticesOnePdf()
    {
        QVERIFY(installNoticeTemplate(m_program->path()));
        billThree();
        NoticeJob job;
        for (const Billing::OwedBill &b : Billing::owedBills(*m_dm, "2024", "03"))
            job.add(b.row, QStringLiteral("2024-04-01"), b.paid);
        const QString pdf = m_program->file(QStringLiteral("通知单.pdf"));
        job.exportPdf(pdf);
        QCOMPARE(pdfPageCount(pdf), 3);
        // To look at the pages: MTRFEE_KEEP_NOTICE_PDF names where a copy goes.
        if (!qEnvironmentVariableIsEmpty("MTRFEE_KEEP_NOTICE_PDF")) {
            // Removed first because QFile::copy will not replace an existing copy.
            QFile::remove(qEnvironmentVariable("MTRFEE_KEEP_NOTICE_PDF"));
            QFile::copy(pdf, qEnvironmentVariable("MTRFEE_KEEP_NOTICE_PDF"));
        }
    }

    // The reading sheet goes to the printer as one job listing every
    // household of the community chosen, and the operator is told its number.
    void readingSheetPrinted()
    {
        // Two communities, so the printed sheet must hold only the one chosen.
        TestSql::exec(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('A-1','甲','东区',100.5,10),('B-1','丙','西区',300,30)"));
        // Records messages instead of showing them, so the job number can be read from the text.
        RecordingDialogs dialogs;
        TBillingTab tab;
        control<QLineEdit>(&tab, "bYear")->setText(QStringLiteral("2024"));
        // Reload runs with the year set; the community is chosen afterwards.
        tab.reload();
        control<QComboBox>(&tab, "bCommunity")->setCurrentText(QStringLiteral("东区"));
        const int before = jobCount();
        tab.printReadingSheet();
        QCOMPARE(jobCount(), before + 1);
        QCOMPARE(dialogs.count(), 1);
        // Group 1 captures the job number told to the operator.
        static const QRegularExpression said(QStringLiteral("^抄表单已发送到打印机（任务号(\\d+)）。$"));
        const QRegularExpressionMatch m = said.match(dialogs.last());
        QVERIFY2(m.hasMatch(), qPrintable(dialogs.last()));
        // The number said is the job the scheduler got.
        QVERIFY2(QFileInfo(jobDocument(m.captured(1).toInt())).isReadable(), qPrintable(m.captured(1)));
    }

    // Paid bills get no notice; a bill paid in part gets one for what it
    // still owes, saying what was paid; without a template the job says so.
    void onlyOwedAndTemplateMissing()
    {
        billThree();
        // Marks 乙 paid directly in the table, so it must drop out of the owed list.
        TestSql::exec(QStringLiteral("update P_ORDERD set fkzt='已付款' where bhmc='乙'"));
        const QString third = TestSql::value(QStringLiteral("select sjxh from P_ORDERD where bhmc='丙'")).toString();
        {
            // The part payment is taken under a clerk's login; the previous operator returns at
            // the end of the block.
            AsOperator clerk(QStringLiteral("收款员甲"));
            // After this, owedBills reports 10 already paid on 丙's bill.
            Payments::payPart(*m_dm, third, TestSql::value(QStringLiteral("select lbmc from P_ORDERD where bhmc='丙'")).toString(),
                              1000, QStringLiteral("现金"), QDateTime(QDate(2024, 4, 2), QTime(9, 0)), 0);
        }
        QStringList names;
        QList<double> paid;
        // Empty year and month list owed bills of every month: 甲 in full and 丙 for what is still
        // owed.
        for (const Billing::OwedBill &b : Billing::owedBills(*m_dm, {}, {})) {
            names << b.row.bhmc;
            paid << b.paid;
        }
        QCOMPARE(names, (QStringList{"甲", "丙"}));
        QCOMPARE(paid, (QList<double>{0, 10}));
        // Index 1 is 丙, given the order 甲, 丙 checked above.
        const Billing::OwedBill partly = Billing::owedBills(*m_dm, "2024", "03").at(1);
        const QStringList cells = NoticeCellTexts(partly.row, QStringLiteral("2024-04-03"), partly.paid);
        // Owed is the cost minus the 10 already paid, in the form FormatMoney gives.
        const QString owed = FormatMoney(partly.row.cost - 10);
        QCOMPARE(cells.at(17), owed);   // F9
        QCOMPARE(cells.at(16), QStringLiteral("已付 10.00 元，尚欠 ") + AmountToCapital(owed));   // B9
        // This slot never installed the template.
        QVERIFY_THROWS_EXCEPTION(AppError, NoticeJob());
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(NoticesTest)
#include "test_notices.moc"
