#pragma once

#include "print/pdfprint.h"
#include "sheet/sheetcopies.h"
#include "sheet/spreadsheetengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>

// The one template job of the program: pages filled from a template (every
// page a copy of the template's first worksheet with the program's cells
// written), rendered as one PDF file, which is sent to the default printer
// as one job or saved where the operator chose. Receipts gathered into one
// job, payment notices and reminders are such jobs.
class TemplatePages
{
public:
    // Opens the template at templatePath; `what` names the pages in
    // messages ("缴费通知单"). Throws AppError when it is missing or not a
    // workbook, EngineUnavailable when there is no spreadsheet engine.
    TemplatePages(const QString &templatePath, const QString &what);
    TemplatePages(const QString &templatePath, SheetCopies::Texts texts);
    ~TemplatePages();

    // Adds a page with the cells written. Throws AppError when it cannot be
    // filled (the page is then not in the job), EngineUnavailable when the
    // engine is gone (the job is then lost).
    void add(const QList<SpreadsheetWorkbook::CellWrite> &cells);
    // Adds a page with the texts written into the cells, in their order.
    void add(std::span<const TemplateCell> cells, const QStringList &texts);
    int count() const;

    // Writes all pages as one PDF file at path; ends the job. An existing
    // file there is replaced only by a complete one.
    void exportPdf(const QString &path);

    // Renders all pages into a PDF file for the printer (kept until the job
    // goes): one long engine call. Throws AppError without a default printer
    // (before the engine works). Ends the job; nothing when it is empty or
    // rendered already.
    void render();
    // Sends the rendered pages to the default printer as one job and returns
    // its number (0, and nothing sent, when nothing was rendered).
    int send(const QString &title);
    // Renders and sends: 0 when the job is empty.
    int print(const QString &title);

private:
    std::unique_ptr<SheetCopies> m_copies;
    PdfPrint::RenderedPdf m_pdf;
};
