#pragma once

#include "common/apppaths.h"
#include "data/receiptchecks.h"
#include "data/receiptrow.h"
#include "data/shownreceipt.h"
#include "print/receiptmarks.h"
#include "print/storedprint.h"
#include "sheet/sheetcopies.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <memory>

class TReceiptPreview;

// The twenty cells of the receipt template that printing writes, in the
// order they are written: A2, E2, M2, row 4 left to right, row 5, B6, B7, K7.
const std::array<TemplateCell, 20> &ReceiptCells();

// The twenty cell texts of a receipt. A number column that `shown` holds
// is printed as it is shown there, and a cell computed from it reads that
// text; every other number is printed in its short form (FloatToText).
// Throws TextError when the date, or a shown reading a cell is computed
// from, is not readable.
QStringList ReceiptCellTexts(const ReceiptRow &row, const ShownNumbers &shown = {});
// The twenty cell texts of the receipt on the entry screen: each number
// printed as it stands in its field.
QStringList ReceiptCellTexts(const ShownReceipt &receipt);

// The writes of a receipt's cell texts: the twenty cells, and when the
// texts carry the seven marks of a stored receipt's print after them
// (ReceiptMarks::withMarks), each mark into the cell the settings name if
// the template uses that cell (templateArea, asked only then) and it is not
// one of the twenty. Throws AppError for a list of another length.
QList<SpreadsheetWorkbook::CellWrite> ReceiptCellWrites(const QStringList &cells,
                                                        const std::function<ReceiptMarks::Area()> &templateArea);

// Fills a copy of the template "收据模板.xls" of the program folder with the
// cell texts (see ReceiptCellWrites) and saves it as outputName (a name in the program folder,
// or a full path). An old file of that name is deleted first, so after a
// failure there is no file at all, never an old one. Throws
// EngineUnavailable when the spreadsheet application cannot be used and
// AppError for any other failure (the template missing, for one).
void FillReceiptTemplate(const QString &outputName, const QStringList &cells);

// Prints the first worksheet of the workbook at path (a name in the program
// folder, or a full path) once on the default printer; returns the print
// job's number. Throws like FillReceiptTemplate, and AppError when there is
// no default printer.
int PrintWorkbookFirstSheet(const QString &path);

inline const QString kTemplateFileName = AppPaths::kTemplateFileName;
inline const QString kPreviewFileName = QStringLiteral("3.xls");
inline const QString kPrintFileName = QStringLiteral("2.xls");

// What a preview or print did.
struct ReceiptPrintResult
{
    bool checksPassed = false;   // false: a check failed (its message was shown)
    QString focus;               // the name of the field to give the focus to ("" = none)
    bool done = false;           // the receipt was shown / sent to the printer
    int jobId = 0;               // the print job (print only)
};

// The preview, print and template editing of the entry screen. The entry
// tab's handlers read their fields into a ShownReceipt and hand over;
// the tab then moves the focus to result.focus and clears its "household
// picker active" flag. The main window owns the one instance; it holds the
// preview window and the temporary folder of the preview files, which go
// with it.
// The preview's 打印 of a receipt that is not stored yet.
inline const QString kSaveBeforePrinting = StoredPrint::kNotStored;

class TReceiptPrinting : public QObject
{
    Q_OBJECT
public:
    explicit TReceiptPrinting(QObject *parent = nullptr);
    ~TReceiptPrinting() override;

    // "单据打印预览". The caller sets its area field to kCommunity first
    // (the receipt's area is taken as that). recalculate runs the
    // compute-total button of the entry screen and returns the receipt as
    // its fields then show it.
    ReceiptPrintResult SpeedButton9Click(ShownReceipt data, const std::function<ShownReceipt()> &recalculate = {});
    // "real_prt": prints the receipt on the entry screen: the receipt just
    // stored and committed by a save with direct printing, or a loaded one.
    // A receipt the number register holds is a stored receipt's print (see
    // printStored); the texts are the screen's.
    ReceiptPrintResult BitBtn13Click(const ShownReceipt &data);
    // Prints a stored receipt (current or archived, after a payment or
    // from a list) the way real_prt prints the screen's, without the
    // screen's checks. Every print after the first is a reprint: it needs
    // the Reprint right of the session's operator (refused with a message
    // before anything is filled) and carries "补打（第n次）"; a reversing
    // receipt carries "红冲 No.<number>". A print that went out is counted
    // in the register; one that failed is not.
    ReceiptPrintResult printStored(const ReceiptRow &row);
    // The main window closes: the preview copy goes.
    void FormClose();
    // The main window goes: the preview window closes with it, and the
    // temporary folder of the preview files is removed.
    void FormDestroy();

    // The open preview window, or nullptr.
    TReceiptPreview *previewWindow() const;
    void closePreview();
    // The temporary folder of the preview files ("" while there is none).
    QString tempFolder() const;

    // For tests: what a role may do (default Operators::allows), so that a
    // role without the Reprint right can be tried.
    StoredPrint::Rights rights = Operators::allows;

private:
    QString tempFile(const QString &name);
    void removeTempFolder();
    bool runChecks(const ShownReceipt &data, ReceiptPrintResult &result);
    // The print of a receipt of the register: refused, marked and counted
    // as printStored says.
    void printCounted(ReceiptPrintResult &result, const QString &sjxh, const QString &lbmc,
                      const QString &reversedNumber, const std::function<QStringList()> &cellTexts);
    // Fills the print copy with the texts cellTexts makes and prints it; a
    // failure is shown.
    void printFilled(ReceiptPrintResult &result, const std::function<QStringList()> &cellTexts);

    QPointer<TReceiptPreview> m_preview;
    std::unique_ptr<QTemporaryDir> m_temp;
    int m_previewCount = 0;
};
