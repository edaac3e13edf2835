#pragma once

#include "history/exportworkbook.h"

namespace WorkbookExport {

// The export writer on the spreadsheet engine: the rows go to the engine as
// one flat spreadsheet file, written block by block, which it saves in the
// format the path's extension names.
Writer engineWriter();

} // namespace WorkbookExport
