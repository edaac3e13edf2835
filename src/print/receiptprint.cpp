#include "print/receiptprint.h"

#include "common/apperror.h"
#include "common/apppaths.h"
#include "common/dialogs.h"
#include "data/community.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "print/pdfprint.h"
#include "print/receiptmarks.h"
#include "print/receiptpreview.h"
#include "print/storedprint.h"
#include "sheet/spreadsheetengine.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

const std::array<TemplateCell, 20> &ReceiptCells()
{
    static const std::array<TemplateCell, 20> cells{{
        {"A2", 2, 1},  {"E2", 2, 5},  {"M2", 2, 13},
        {"B4", 4, 2},  {"G4", 4, 7},  {"J4", 4, 10}, {"K4", 4, 11}, {"L4", 4, 12}, {"M4", 4, 13}, {"N4", 4, 14},
        {"B5", 5, 2},  {"G5", 5, 7},  {"J5", 5, 10}, {"K5", 5, 11}, {"L5", 5, 12}, {"M5", 5, 13}, {"N5", 5, 14},
        {"B6", 6, 2},  {"B7", 7, 2},  {"K7", 7, 11},
    }};
    return cells;
}

namespace {

// The twenty cells, in their order, from the texts of the values; a meter
// gives this month's reading, last month's, the difference, the loss, the
// usage, the unit price and the amount.
QStringList receiptCells(const QString &name, const QDate &date, const QString &serial, const QStringList &power,
                         const QStringList &water, const QString &otherFees, const QString &rent,
                         const QString &total)
{
    QStringList cells{
        name + QStringLiteral(" 住户"),
        QStringLiteral("时间:%1年%2月%3日")
            .arg(date.year(), 4, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0')),
        QStringLiteral("NO.") + serial,
    };
    cells << power << water << otherFees << rent << QStringLiteral("总合计金额：") + total + QStringLiteral(" 元");
    return cells;
}

} // namespace

QStringList ReceiptCellTexts(const ReceiptRow &r, const ShownNumbers &shown)
{
    const QDate date = DateText::toDateTime(r.rq).date();
    auto text = [&](const char *column, double value) {
        const auto it = shown.constFind(QLatin1String(column));
        return it == shown.cend() ? FloatToText(value) : *it;
    };
    auto number = [&](const char *column, double value) {
        const auto it = shown.constFind(QLatin1String(column));
        return it == shown.cend() ? value : TextToFloat(*it);
    };
    // Read in this order, so that the first unreadable reading is the one named.
    const double power = number("bccjd", r.bccjd);
    const QString usedPower = FloatToText(power - number("sccjd", r.sccjd));
    const double water = number("bccjds", r.bccjds);
    const QString usedWater = FloatToText(water - number("sccjds", r.sccjds));
    return receiptCells(r.bhmc, date, r.sjxh,
                        {text("bccjd", r.bccjd), text("sccjd", r.sccjd), usedPower, text("shsld", r.shsld),
                         text("cjdl", r.cjdl), text("dj", r.dj), text("jed", r.jed)},
                        {text("bccjds", r.bccjds), text("sccjds", r.sccjds), usedWater, text("shsls", r.shsls),
                         text("cjdls", r.cjdls), text("djs", r.djs), text("jes", r.jes)},
                        text("qtfy", r.qtfy), text("fzfy", r.fzfy), text("cost", r.cost));
}

QStringList ReceiptCellTexts(const ShownReceipt &receipt)
{
    return ReceiptCellTexts(receipt.row, receipt.numbers);
}

static QString programFile(const QString &name)
{
    return QFileInfo(name).isAbsolute() ? name : AppPaths::inProgramDir(name);
}

// The copy of an earlier run goes first: after a failure there is no copy at
// all, never an old one taken for this receipt.
static void RemoveOldCopy(const QString &output)
{
    if (QFileInfo::exists(output) && !QFile::remove(output))
        throw AppError(QStringLiteral("无法删除旧文件：%1").arg(QDir::toNativeSeparators(output)));
}

QList<SpreadsheetWorkbook::CellWrite> ReceiptCellWrites(const QStringList &cells,
                                                        const std::function<ReceiptMarks::Area()> &templateArea)
{
    const qsizetype plain = qsizetype(ReceiptCells().size());
    QList<SpreadsheetWorkbook::CellWrite> writes = CellWrites(ReceiptCells(), cells.mid(0, plain));
    if (cells.size() == plain)
        return writes;
    if (cells.size() != plain + ReceiptMarks::kCount)
        throw AppError(QStringLiteral("单据的单元格数目不对：%1").arg(cells.size()));
    const ReceiptMarks::Marks marks = ReceiptMarks::marksOf(cells, int(plain));
    if (marks.isEmpty())
        return writes;
    // A mark never takes the place of one of the receipt's own cells.
    for (const SpreadsheetWorkbook::CellWrite &mark : ReceiptMarks::writes(marks, templateArea())) {
        const bool taken = std::any_of(ReceiptCells().begin(), ReceiptCells().end(), [&](const TemplateCell &c) {
            return c.row == mark.row && c.column == mark.column;
        });
        if (!taken)
            writes.append(mark);
    }
    return writes;
}

void FillReceiptTemplate(const QString &outputName, const QStringList &cells)
{
    const QString output = programFile(outputName);
    RemoveOldCopy(output);
    const QString templatePath = AppPaths::inProgramDir(kTemplateFileName);
    if (!QFileInfo(templatePath).isFile())
        throw AppError(QStringLiteral("找不到单据模板：%1").arg(QDir::toNativeSeparators(templatePath)));
    try {
        auto book = SpreadsheetEngine::open(templatePath);
        book->setCellTexts(1, ReceiptCellWrites(cells, [&book] { return ReceiptMarks::usedArea(*book); }));
        book->saveAs(output);
        book->close();
    } catch (const AppError &) {
        QFile::remove(output);   // nothing half-written stays behind
        throw;
    }
}

int PrintWorkbookFirstSheet(const QString &path)
{
    return PdfPrint::printFirstSheet(programFile(path));
}

// Fills the copy outputName with the texts cellTexts makes. The old copy is
// removed before the texts are made, so that a receipt whose fields cannot
// be read leaves no copy behind either.
static void FillCopy(const QString &outputName, const std::function<QStringList()> &cellTexts)
{
    RemoveOldCopy(programFile(outputName));
    FillReceiptTemplate(outputName, cellTexts());
}

TReceiptPrinting::TReceiptPrinting(QObject *parent) : QObject(parent)
{
}

TReceiptPrinting::~TReceiptPrinting()
{
    removeTempFolder();
}

QString TReceiptPrinting::tempFolder() const
{
    return m_temp && m_temp->isValid() ? m_temp->path() : QString();
}

void TReceiptPrinting::removeTempFolder()
{
    closePreview();
    m_temp.reset();
}

QString TReceiptPrinting::tempFile(const QString &name)
{
    if (!m_temp || !m_temp->isValid())
        m_temp = std::make_unique<QTemporaryDir>();
    return m_temp->filePath(name);
}

void TReceiptPrinting::closePreview()
{
    if (m_preview) {
        // close() only schedules the window's deletion; it goes at once, so
        // that it is gone before the next preview opens.
        m_preview->close();
        delete m_preview.data();
    }
    m_preview = nullptr;
}

bool TReceiptPrinting::runChecks(const ShownReceipt &data, ReceiptPrintResult &result)
{
    const ReceiptCheck check = CheckReceiptForPrint(data);
    result.checksPassed = check.passed;
    result.focus = check.focusName();
    if (!check.passed && !check.message.isEmpty())
        Dialogs::message(check.message);
    return check.passed;
}

ReceiptPrintResult TReceiptPrinting::SpeedButton9Click(ShownReceipt data,
                                                       const std::function<ShownReceipt()> &recalculate)
{
    ReceiptPrintResult result;
    // The receipt's community is the household's (the entry screen fills
    // it); the program's own only when it has none.
    if (data.row.cmc.isEmpty())
        data.row.cmc = kCommunity;
    closePreview();
    if (!runChecks(data, result))
        return result;
    if (recalculate) {
        const QString community = data.row.cmc;
        data = recalculate();
        if (data.row.cmc.isEmpty())
            data.row.cmc = community;
    }
    try {
        FillCopy(kPreviewFileName, [&data] { return ReceiptCellTexts(data); });
        const QString pdf = tempFile(QStringLiteral("preview-%1.pdf").arg(++m_previewCount));
        SpreadsheetEngine::open(AppPaths::inProgramDir(kPreviewFileName))->exportFirstSheetPdf(pdf);
        m_preview = new TReceiptPreview(pdf, QStringLiteral("NO.") + data.row.sjxh);
        // The preview's 打印 is a print of the receipt like any other: a
        // stored one is counted and a reprint marked; paper of a receipt
        // not yet stored would carry a number the register never issued.
        if (TDemoDM *dm = TDemoDM::instance()) {
            const bool stored = NumberRegister::entry(*dm, data.row.sjxh, data.row.lbmc).has_value();
            m_preview->printAction = [this, data, stored] {
                if (!stored) {
                    Dialogs::message(kSaveBeforePrinting);
                    return false;
                }
                ReceiptPrintResult printed;
                printCounted(printed, data.row.sjxh, data.row.lbmc, data.row.hcdh,
                             [&data] { return ReceiptCellTexts(data); });
                return printed.done;
            };
        }
        m_preview->show();
        m_preview->raise();
        m_preview->activateWindow();
        result.done = true;
    } catch (const EngineUnavailable &e) {
        Dialogs::message(e.message());   // what to install, in a plain box
    } catch (const AppError &e) {
        Dialogs::error(QStringLiteral("单据预览失败：%1").arg(e.message()));
    }
    return result;
}

ReceiptPrintResult TReceiptPrinting::BitBtn13Click(const ShownReceipt &data)
{
    ReceiptPrintResult result;
    if (!runChecks(data, result))
        return result;
    printCounted(result, data.row.sjxh, data.row.lbmc, data.row.hcdh, [&data] { return ReceiptCellTexts(data); });
    return result;
}

ReceiptPrintResult TReceiptPrinting::printStored(const ReceiptRow &row)
{
    ReceiptPrintResult result;
    result.checksPassed = true;
    printCounted(result, row.sjxh, row.lbmc, row.hcdh, [&row] { return ReceiptCellTexts(row); });
    return result;
}

void TReceiptPrinting::printCounted(ReceiptPrintResult &result, const QString &sjxh, const QString &lbmc,
                                    const QString &reversedNumber, const std::function<QStringList()> &cellTexts)
{
    TDemoDM *dm = TDemoDM::instance();
    StoredPrint::Plan plan;
    try {
        plan = StoredPrint::plan(dm, sjxh, lbmc, reversedNumber, rights);
    } catch (const AppError &e) {
        Dialogs::error(QStringLiteral("单据打印失败：%1").arg(e.message()));
        return;
    }
    // A reprint the operator may not make is refused before anything is filled.
    if (!plan.refusal.isEmpty()) {
        Dialogs::message(plan.refusal);
        return;
    }
    printFilled(result, [&] { return ReceiptMarks::withMarks(cellTexts(), plan.marks); });
    if (!result.done)
        return;   // a print that did not go out is not counted
    try {
        StoredPrint::count(dm, sjxh, lbmc);
    } catch (const AppError &e) {
        Dialogs::error(StoredPrint::notCountedText(sjxh, e.message()));
    }
}

void TReceiptPrinting::printFilled(ReceiptPrintResult &result, const std::function<QStringList()> &cellTexts)
{
    try {
        FillCopy(kPrintFileName, cellTexts);
        closePreview();
        result.jobId = PrintWorkbookFirstSheet(AppPaths::inProgramDir(kPrintFileName));
        result.done = true;
    } catch (const EngineUnavailable &e) {
        Dialogs::message(e.message());   // what to install, in a plain box
    } catch (const AppError &e) {
        Dialogs::error(QStringLiteral("单据打印失败：%1").arg(e.message()));
    }
}

void TReceiptPrinting::FormClose()
{
    const QString copy = AppPaths::inProgramDir(kPreviewFileName);
    if (QFileInfo::exists(copy))
        QFile::remove(copy);
}

void TReceiptPrinting::FormDestroy()
{
    removeTempFolder();
}

TReceiptPreview *TReceiptPrinting::previewWindow() const
{
    return m_preview.data();
}
