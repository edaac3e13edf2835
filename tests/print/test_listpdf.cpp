// Printed lists rendered by the real engine: the page carries the Chinese
// title and "第1页 共1页", no English header or footer, money with two
// decimals, the payment time whole; a print is one job of the default
// queue. With MTRFEE_SHOT_DIR set, the pages are kept there as pictures.
#include "printfixture.h"

#include "print/listprint.h"
#include "sheet/spreadsheetengine.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace PrintFixture;
using ListPrint::Kind;

namespace {

ListPrint::List readingSheet()
{
    ListPrint::List l;
    l.kind = Kind::ReadingSheet;
    l.title = QStringLiteral("抄表单");
    l.period = QStringLiteral("2026年09月");
    l.scope = QStringLiteral("社区：阳光小区");
    l.headings = {QStringLiteral("社区"),     QStringLiteral("户号"),     QStringLiteral("户名"),
                  QStringLiteral("上月电表"), QStringLiteral("本月电表"), QStringLiteral("上月水表"),
                  QStringLiteral("本月水表")};
    for (const char *number : {"1-101", "1-102", "2-101", "10-202"})
        l.rows.append({QStringLiteral("阳光小区"), QString::fromUtf8(number), QStringLiteral("住户") + QString::fromUtf8(number),
                       QStringLiteral("1250.5"), QString(), QStringLiteral("88"), QString()});
    l.writeColumns = {4, 6};
    l.signatures = ListPrint::signaturesOf(Kind::ReadingSheet);
    return l;
}

ListPrint::List takings()
{
    ListPrint::List l;
    l.kind = Kind::Takings;
    l.title = QStringLiteral("收费日报");
    l.period = QStringLiteral("2026-12-13 至 2026-12-13");
    l.scope = QStringLiteral("收款人：全部");
    l.headings = {QStringLiteral("收款时间"), QStringLiteral("收款人"), QStringLiteral("收款方式"),
                  QStringLiteral("金额"),     QStringLiteral("收据号"), QStringLiteral("社区"),
                  QStringLiteral("户号"),     QStringLiteral("户名"),   QStringLiteral("月份")};
    for (int i = 0; i < 20; ++i)
        l.rows.append({QStringLiteral("2026-12-13 09:%1").arg(i + 10), QStringLiteral("李四"), QStringLiteral("微信"),
                       QStringLiteral("23.8"), QStringLiteral("NO.%1").arg(i + 1, 8, 10, QLatin1Char('0')),
                       QStringLiteral("阳光小区"), QStringLiteral("1-%1").arg(101 + i), QStringLiteral("王小明"),
                       QStringLiteral("2026年09月")});
    l.moneyColumns = {3};
    l.sums = {QStringLiteral("微信 20笔 476.00元"), QStringLiteral("合计 20笔 476.00元")};
    l.signatures = ListPrint::signaturesOf(Kind::Takings);
    return l;
}

} // namespace

class TestListPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SpreadsheetEngine::startInBackground(); }
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    void rendered_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::newRow("抄表单") << true;
        QTest::newRow("收费日报") << false;
    }

    // One page, counted in Chinese, without the engine's "Sheet1" and
    // "Page 1"; what the list holds is on it, whole.
    void rendered()
    {
        QFETCH(bool, reading);
        ScratchDir program;   // no copy of the templates: the built-in ones
        const ListPrint::List list = reading ? readingSheet() : takings();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("list.pdf"));
        ListPrint::exportPdf(list, pdf);
        pdfShotIfAsked(pdf, reading ? QStringLiteral("24-printed-reading-sheet") : QStringLiteral("24-printed-takings"));
        QCOMPARE(pdfPageCount(pdf), 1);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("第1页 共1页")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Sheet1")) && !text.contains(QStringLiteral("Page 1")), qPrintable(text));
        QVERIFY2(text.contains(list.title), qPrintable(text));
        QVERIFY2(text.contains(list.period), qPrintable(text));
        for (const QString &label : list.signatures)
            QVERIFY2(text.contains(label + QStringLiteral("：")), qPrintable(text));
        if (reading) {
            QVERIFY2(text.contains(QStringLiteral("10-202")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("1250.5")), qPrintable(text));
        } else {
            QVERIFY2(text.contains(QStringLiteral("2026-12-13 09:10")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("23.80")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("合计 20笔 476.00元")), qPrintable(text));
        }
    }

    // The copy in the program folder is the one printed: the office edits
    // its own.
    void editedTemplatePrints()
    {
        ScratchDir program;
        QFile delivered(QStringLiteral(MTRFEE_LIST_TEMPLATE_DIR "/") + ListPrint::templateFileName(Kind::Takings));
        QVERIFY(delivered.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(delivered.readAll());
        QVERIFY(text.contains(QStringLiteral("{单位}　{标题}")));
        text.replace(QStringLiteral("{单位}　{标题}"), QStringLiteral("{标题}（本处自编）"));
        writeFile(program.file(ListPrint::templateFileName(Kind::Takings)), text.toUtf8());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("list.pdf"));
        ListPrint::exportPdf(takings(), pdf);
        QVERIFY2(pdfText(pdf).contains(QStringLiteral("收费日报（本处自编）")), qPrintable(pdfText(pdf)));
    }

    // A print is one job of the default queue, and its number is returned.
    void printIsOneJob()
    {
        QVERIFY(ensurePrintServices());
        ScratchDir program;
        const QSet<QString> before = pdfOutputFiles();
        const int job = ListPrint::print(takings());
        QVERIFY(job > 0);
        const QStringList printed = newPdfOutputs(before);
        QCOMPARE(printed.size(), 1);
        QVERIFY(pdfText(printed.first()).contains(QStringLiteral("第1页 共1页")));
    }
};

QTEST_MAIN(TestListPdf)
#include "test_listpdf.moc"
