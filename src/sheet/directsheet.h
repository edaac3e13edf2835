#pragma once

#include <QString>
#include <memory>

// Lists written straight into the file, without the spreadsheet engine: an
// Excel 2007 workbook (.xlsx, a minimal one written here) or comma-separated
// values (.csv, UTF-8 with a byte-order mark, which spreadsheet programs
// read as UTF-8). Row by row, so that no more than a row is held however
// long the list is.
namespace DirectSheet {

// Whether the path's extension names a format written here (.xlsx, .csv).
bool writesDirectly(const QString &path);

// One file being written, cell by cell, row by row from A1.
class Writer
{
public:
    // Starts the file at path in the format its extension names. Throws
    // AppError for any other extension, or when the file cannot be made.
    static std::unique_ptr<Writer> create(const QString &path);
    virtual ~Writer() = default;

    // The next cell of the row: text (never read as a number or a formula),
    // a number, or a sum of money (a number shown with two decimals).
    virtual void text(const QString &text) = 0;
    virtual void number(double value) = 0;
    virtual void money(double value) = 0;
    // An empty cell.
    virtual void skip() = 0;
    // Ends the row; the next cell starts the row below in column A.
    virtual void endRow() = 0;
    // Completes the file. Throws AppError when it could not be written
    // completely (what is at path is then not to be used). A writer
    // destroyed without finish leaves an incomplete file behind.
    virtual void finish() = 0;
};

} // namespace DirectSheet
