#pragma once

#include "sheet/spreadsheetengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>

// One cell of a template's form that the program writes.
struct TemplateCell
{
    const char *name;   // "A2"
    int row;            // from 1
    int column;         // from 1
};

// The writes of `texts` into `cells`, the first text into the first cell
// and so on. Throws AppError when there are not as many texts as cells.
QList<SpreadsheetWorkbook::CellWrite> CellWrites(std::span<const TemplateCell> cells, const QStringList &texts);

// A workbook of copies of a template's first worksheet, one filled copy per
// item, that goes out as one PDF file. The template's own sheet stays
// untouched until the job is exported and is not part of it.
class SheetCopies
{
public:
    // The texts of one kind of job.
    struct Texts
    {
        QString missingTemplate;   // "%1": the template's path
        QString closed;            // an item added after the export
        QString empty;             // an export without items
    };

    // Opens the template. Throws AppError when it is missing or not a
    // workbook, EngineUnavailable when there is no spreadsheet engine.
    SheetCopies(const QString &templatePath, Texts texts);
    ~SheetCopies();

    // Adds one item: a copy of the form with the cells written. Throws
    // AppError when it cannot be filled (the copy is then dropped, so that a
    // half-filled form is never printed), EngineUnavailable when the engine
    // is gone.
    void add(const QList<SpreadsheetWorkbook::CellWrite> &writes);
    int count() const { return m_count; }
    // Writes every item as one PDF file at path; ends the job.
    void exportPdf(const QString &path);

private:
    std::unique_ptr<SpreadsheetWorkbook> m_book;
    Texts m_texts;
    int m_count = 0;
    bool m_exported = false;
};
