#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A file of rows read into cells, whatever wrote it: a comma-separated file
// directly, a workbook through the spreadsheet engine. The imports (the
// month's readings, a bank's statement) read their files here.
namespace SheetCells {

// Told of the characters gone through (done of total, in steps); it may
// throw to give up.
using Tick = std::function<void(int done, int total)>;

// A comma-separated file as cells: UTF-8 (with or without its mark), else
// GBK/GB18030 as spreadsheet programs and Chinese banks save it; quoted
// fields with commas, doubled quotes and line breaks. A quote inside an
// unquoted field is text. A quoted field that never ends throws AppError
// naming the line it starts on, rather than taking the rest of the file as
// its text. ="0012" (a text kept from passing for a number) is read as the
// text.
QList<QStringList> parseCsv(const QByteArray &data, const Tick &tick = {});

// The first sheet of the file at path as cells: .csv directly, .xlsx, .xls
// and .ods through the spreadsheet engine. Throws AppError (EngineUnavailable
// when the engine is needed and missing).
QList<QStringList> read(const QString &path);

} // namespace SheetCells
