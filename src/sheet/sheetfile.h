#pragma once

#include <QString>
#include <functional>

// Saving a spreadsheet file the safe way, for every export of the program:
// a result larger than the format holds is refused before anything is
// written, an existing file is replaced only when the operator agrees, and
// only by a completely written one (a temporary file beside it, moved over
// it at the end).
namespace SheetFile {

// Whether the path names a format lists are written in (.xls, .xlsx, .ods
// through the engine or directly, .csv directly).
bool isSpreadsheetFormat(const QString &path);

// The most rows (titles included) one sheet of the format the path's
// extension names can hold: 65,536 for .xls, 1,048,576 for .xlsx, .ods and
// .csv; any other extension counts as .xls.
qint64 formatRowLimit(const QString &path);

// The message for `rows` rows (titles included) that the path's format
// cannot hold, naming the formats that can ("" when the format holds them).
QString tooLargeMessage(const QString &path, qint64 rows);

// Shows tooLargeMessage through the dialog service when the rows do not
// fit; true when they do.
bool checkRowsFit(const QString &path, qint64 rows);

// True when there is no file at path, or the operator agrees to replace it
// (asked through the dialog service).
bool mayReplace(const QString &path);

// Lets `write` make the file under a temporary name beside path, with the
// extension of the format it is to have (`ext`, "xls"; "" = path's own), and
// moves it over path once it is complete. When write throws, or leaves no
// file or an empty one, the temporary file goes and path is untouched;
// write's exception goes on, the other failures throw AppError.
void writeReplacing(const QString &path, const std::function<void(const QString &tempPath)> &write,
                    const QString &ext = {});

} // namespace SheetFile
