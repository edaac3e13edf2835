// Receipt printing through the spreadsheet engine: the cold start of the
// engine, and one receipt previewed and printed with the engine warm.
#include "benchcommon.h"
#include "benchdb.h"

#include "settings/global.h"
#include "common/apppaths.h"
#include "common/dialogs.h"
#include "print/formdyts.h"
#include "history/historytab.h"
#include "print/defaultprinter.h"
#include "print/receiptprint.h"
#include "sheet/spreadsheetengine.h"
#include "controls.h"

#include <QCoreApplication>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QCheckBox>
#include <cstdio>

namespace {

// Answers Yes to every box but writes its text to stderr, so an error shown as a box still appears
// in the bench output.
class QuietDialogs : public Dialogs::Handler
{
public:
    bool show(const Dialogs::Shown &box) override
    {
        std::fprintf(stderr, "bench_print: box: %s\n", qPrintable(box.text));
        return true;
    }
};

// Each call returns a fresh receipt with the same texts under the same control names, so every
// timed preview or print gets identical input.
ShownReceipt receipt()
{
    ShownReceipt d;
    d.setText(QStringLiteral("Edit1"), QStringLiteral("2024-03-05"));
    d.setText(QStringLiteral("edit2"), QStringLiteral("温州"));
    d.setText(QStringLiteral("Edit3"), QStringLiteral("00000001"));
    d.setText(QStringLiteral("edit41"), QStringLiteral("张三"));
    d.setText(QStringLiteral("Edit21"), QStringLiteral("1250.5"));
    d.setText(QStringLiteral("Edit22"), QStringLiteral("1200"));
    d.setText(QStringLiteral("Edit8"), QStringLiteral("0"));
    d.setText(QStringLiteral("Edit27"), QStringLiteral("50.5"));
    d.setText(QStringLiteral("Edit28"), QStringLiteral("0.6"));
    d.setText(QStringLiteral("Edit29"), QStringLiteral("30.3"));
    d.setText(QStringLiteral("Edit30"), QStringLiteral("88"));
    d.setText(QStringLiteral("Edit31"), QStringLiteral("80"));
    d.setText(QStringLiteral("Edit24"), QStringLiteral("0"));
    d.setText(QStringLiteral("Edit32"), QStringLiteral("8"));
    d.setText(QStringLiteral("Edit33"), QStringLiteral("3.1"));
    d.setText(QStringLiteral("Edit34"), QStringLiteral("24.8"));
    d.setText(QStringLiteral("Edit36"), QStringLiteral("1"));
    d.setText(QStringLiteral("Edit37"), QStringLiteral("100"));
    d.setText(QStringLiteral("Edit35"), QStringLiteral("156.10"));
    d.setText(QStringLiteral("cbyf"), QStringLiteral("03"));
    return d;
}

// A scratch program folder holding the built template.
struct PrintFolder
{
    QTemporaryDir dir;
    // Read before the constructor body changes the program folder, so the destructor can put it
    // back.
    QString previous = AppPaths::programDir();
    // The settings file lives in the scratch folder; dir is declared first, so it already exists
    // when this path is taken.
    TGlobal global{dir.filePath(QStringLiteral("mtrfee.ini"))};
    QuietDialogs dialogs;
    TReceiptPrinting printing;
    // Stays false when the template copy fails; the cases then return without timing anything.
    bool ok = false;

    PrintFolder()
    {
        AppPaths::setProgramDir(dir.path());
        Dialogs::setHandler(&dialogs);
        // The built template is expected in ../program beside the bench binary's folder and is
        // copied into the scratch folder, now the program folder.
        const QString built = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("../program/") + kTemplateFileName);
        ok = QFile::copy(built, dir.filePath(kTemplateFileName));
        if (!ok)
            std::fprintf(stderr, "bench_print: no template at %s\n", qPrintable(built));
    }
    // Closes any open preview first, then clears the handler and restores the program folder; the
    // members are destroyed afterwards in reverse order, the scratch folder last.
    ~PrintFolder()
    {
        printing.closePreview();
        Dialogs::setHandler(nullptr);
        AppPaths::setProgramDir(previous);
    }
};

// The engine is shut down before the first run and before each timed run, so each of the three
// runs starts it from nothing.
const Bench::Register coldStart(QStringLiteral("print-engine-cold-start"), [] {
    SpreadsheetEngine::shutdown();
    const double ms = Bench::medianMs(
        3, [] {
            SpreadsheetEngine::startInBackground();
            // The timed work includes this check as well as the start call.
            if (!SpreadsheetEngine::isAvailable())
                std::fprintf(stderr, "bench_print: the engine did not start\n");
        },
        [] { SpreadsheetEngine::shutdown(); });
    Bench::report(QStringLiteral("print-engine-cold-start"), ms);
});

const Bench::Register warmPreview(QStringLiteral("print-preview-warm"), [] {
    PrintFolder folder;
    if (!folder.ok)
        return;
    SpreadsheetEngine::startInBackground();
    TReceiptPrinting &p = folder.printing;
    // The untimed first preview warms up the engine and its filters; the median is over ten
    // previews.
    p.SpeedButton9Click(receipt());   // warms the engine and the filters
    const double ms = Bench::medianMs(
        10, [&] {
            // A failed preview is only reported; its time still counts in the median.
            if (!p.SpeedButton9Click(receipt()).done)
                std::fprintf(stderr, "bench_print: preview failed\n");
        });
    Bench::report(QStringLiteral("print-preview-warm"), ms);
});

const Bench::Register warmPrint(QStringLiteral("print-print-warm"), [] {
    PrintFolder folder;
    if (!folder.ok)
        return;
    // Returns before the engine is started when no default printer exists.
    if (DefaultPrinter::name().isEmpty()) {
        std::fprintf(stderr, "bench_print: no default printer (scripts/test-services.sh sets one up)\n");
        return;
    }
    SpreadsheetEngine::startInBackground();
    TReceiptPrinting &p = folder.printing;
    p.BitBtn13Click(receipt());
    const double ms = Bench::medianMs(
        5, [&] {
            if (!p.BitBtn13Click(receipt()).done)
                std::fprintf(stderr, "bench_print: print failed\n");
        });
    Bench::report(QStringLiteral("print-print-warm"), ms);
});

} // namespace

// Batch printing of 500 history receipts as one print job, through the
// history tab (range dialog accepted with "合并为一个打印任务"), with the
// engine warm: from the click until the job is with the printer. Long, so
// it runs only when named.
const Bench::Register batchOneJob(QStringLiteral("print-batch-500-one-job"), [] {
    BenchDatabase b;
    b.addHistoryReceipts(500);
    QuietDialogs dialogs;
    Dialogs::setHandler(&dialogs);
    TGlobal global{b.dir() + QStringLiteral("/mtrfee.ini")};
    const QString built = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../program/") + kTemplateFileName);
    // A failed copy or a missing printer returns early, each clearing the handler first because it
    // points at the local dialogs.
    if (!QFile::copy(built, AppPaths::inProgramDir(kTemplateFileName))) {
        std::fprintf(stderr, "bench_print: no template at %s\n", qPrintable(built));
        Dialogs::setHandler(nullptr);
        return;
    }
    if (DefaultPrinter::name().isEmpty()) {
        std::fprintf(stderr, "bench_print: no default printer (scripts/test-services.sh sets one up)\n");
        Dialogs::setHandler(nullptr);
        return;
    }
    SpreadsheetEngine::startInBackground();
    THistoryTab tab;
    QWidget *f = &tab;
    // Every filter field is cleared, so the listing below takes all 500 receipts.
    for (QLineEdit *e :
         {control<QLineEdit>(f, "Edit15"), control<QLineEdit>(f, "Edit16"), control<QLineEdit>(f, "Edit17"),
          control<QLineEdit>(f, "Edit18"), control<QLineEdit>(f, "Edit23")})
        e->clear();
    control<QComboBox>(f, "cbbyf")->setEditText(QString());
    tab.SpeedButton21Click();
    QString last;
    // Replaces the range dialog: it fills 1 to last, ticks the merge box and presses OK. It holds
    // last by reference, so setting last before each click changes the range.
    tab.services().printing.runRangeDialog = [&last](TFormdyts *d) {
        control<QLineEdit>(d, "Edit1")->setText(QStringLiteral("1"));
        control<QLineEdit>(d, "Edit2")->setText(last);
        control<QCheckBox>(d, "cbhbdy")->setChecked(true);
        d->BitBtn1Click();
        return d->accepted();
    };
    // The untimed warm-up prints receipts 1 to 3 only.
    last = QStringLiteral("3");
    tab.SpeedButton37Click();   // warms the engine, its PDF export and the queue
    last = QStringLiteral("500");
    const double ms = Bench::medianMs(3, [&tab] {
        tab.SpeedButton37Click();
        // A job id of zero or less, or any failure listed, is reported as no job sent.
        if (tab.batchPrinting()->lastBatchJobId() <= 0 || !tab.batchPrinting()->lastBatchFailures().isEmpty())
            std::fprintf(stderr, "bench_print: the batch sent no job\n");
    });
    Bench::report(QStringLiteral("print-batch-500-one-job"), ms);
    Dialogs::setHandler(nullptr);
}, true);
