#pragma once

#include <QString>

class QWidget;

// The save dialogs the screens open for the files they write, each with
// the file types of its kind.
namespace FileChoosers {

// A spreadsheet file: .xlsx first, then .ods and .xls. The chosen path, ""
// when cancelled. The dialog does not ask about a file that exists: the
// save that follows does (SheetFile), once.
QString saveSpreadsheet(QWidget *parent, const QString &caption, const QString &preset);

// A file to read rows from: a workbook (.xlsx, .xls, .ods) or a
// comma-separated file. The chosen path, "" when cancelled.
QString openSheet(QWidget *parent, const QString &caption);
// A PDF file. The chosen path, "" when cancelled.
QString savePdf(QWidget *parent, const QString &caption, const QString &preset);

} // namespace FileChoosers
