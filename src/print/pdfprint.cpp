/*
 * Prints in two steps. render checks for a default printer and lets the caller write the PDF into
 * a new temporary folder, which the returned RenderedPdf owns. send then gives that file to
 * DefaultPrinter.
 */
#include "print/pdfprint.h"

#include "common/apperror.h"
#include "print/defaultprinter.h"
#include "sheet/spreadsheetengine.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace PdfPrint {

// Defaulted here, where QTemporaryDir is a complete type, because unique_ptr needs that to destroy
// the folder.
RenderedPdf::RenderedPdf() = default;
RenderedPdf::RenderedPdf(RenderedPdf &&) noexcept = default;
RenderedPdf &RenderedPdf::operator=(RenderedPdf &&) noexcept = default;
RenderedPdf::~RenderedPdf() = default;

RenderedPdf render(const QString &pdfName, const Render &write)
{
    if (DefaultPrinter::name().isEmpty())
        throw AppError(DefaultPrinter::kNoDefaultPrinterMessage);
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        throw AppError(QStringLiteral("无法建立临时文件夹：%1").arg(dir->errorString()));
    const QString pdf = dir->filePath(pdfName);
    write(pdf);
    RenderedPdf rendered;
    // If write throws, dir is dropped and its folder removed; once moved here, the folder lives as
    // long as the result.
    rendered.m_dir = std::move(dir);
    rendered.m_path = pdf;
    return rendered;
}

int send(const RenderedPdf &pdf, const QString &title)
{
    return DefaultPrinter::printPdf(pdf.path(), title);
}

int print(const QString &title, const QString &pdfName, const Render &write)
{
    // The temporary result lives until send returns, so the file still exists while it is being
    // printed.
    return send(render(pdfName, write), title);
}

int printFirstSheet(const QString &workbookPath)
{
    return print(QFileInfo(workbookPath).fileName(), QStringLiteral("receipt.pdf"), [&](const QString &pdf) {
        SpreadsheetEngine::open(workbookPath)->exportFirstSheetPdf(pdf);
    });
}

} // namespace PdfPrint
