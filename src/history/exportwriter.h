#pragma once

#include "history/exportworkbook.h"

namespace WorkbookExport {

// The export writer: .xlsx and .csv written directly (DirectSheet), row by
// row as the rows are read; .xls and .ods through the spreadsheet engine
// (engineWriter).
Writer fileWriter();

// The export writer on the spreadsheet engine: the rows go to the engine as
// one flat spreadsheet file, written block by block, which it saves in the
// format the path's extension names.
Writer engineWriter();

} // namespace WorkbookExport
