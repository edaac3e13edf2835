#include "sheet/rowsheet.h"

#include "common/apperror.h"
#include "sheet/sheetfile.h"
#include "sheet/spreadsheetengine.h"

namespace RowSheet {

bool save(const QString &path, const QList<QStringList> &rows)
{
    if (!SheetFile::isSpreadsheetFormat(path))
        throw AppError(QStringLiteral("不支持的文件类型：%1").arg(path));
    if (!SheetFile::checkRowsFit(path, rows.size()) || !SheetFile::mayReplace(path))
        return false;
    SheetFile::writeReplacing(path, [&](const QString &temp) {
        const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::createBlank();
        book->setRows(1, 1, rows);
        book->saveAs(temp);
    });
    return true;
}

void exportPdf(const QList<QStringList> &rows, const QString &pdfPath)
{
    const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::createBlank();
    book->setRows(1, 1, rows);
    book->exportPdf(pdfPath, SpreadsheetEngine::callTimeoutMs() + 10 * int(rows.size()));
}

} // namespace RowSheet
