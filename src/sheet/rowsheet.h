#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A list (rows of cell texts from A1) in a new workbook of the spreadsheet
// engine: saved as a file, or rendered as a PDF file for printing (see
// PdfPrint::printRows). A plain decimal number goes in as a number,
// anything else as text.
namespace RowSheet {

// Saves the rows at path in the format its extension names (.xlsx, .ods,
// .xls) the safe way of SheetFile: rows the format cannot hold are refused
// with a message before anything is written, an existing file is replaced
// only when the operator agrees and only by a complete one. Returns whether
// the file was written. Throws AppError for a path of another format or a
// file that cannot be written (an existing one is then untouched),
// EngineUnavailable as the engine does.
bool save(const QString &path, const QList<QStringList> &rows);

// Writes the rows as a PDF file at pdfPath.
void exportPdf(const QList<QStringList> &rows, const QString &pdfPath);

} // namespace RowSheet
