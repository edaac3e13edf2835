#include "sheet/sheetcopies.h"

#include "common/apperror.h"

#include <QDir>
#include <QFileInfo>

QList<SpreadsheetWorkbook::CellWrite> CellWrites(std::span<const TemplateCell> cells, const QStringList &texts)
{
    if (texts.size() != qsizetype(cells.size()))
        throw AppError(QStringLiteral("单据内容不完整：应有%1项，实有%2项").arg(cells.size()).arg(texts.size()));
    QList<SpreadsheetWorkbook::CellWrite> writes;
    writes.reserve(qsizetype(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
        writes.append({cells[i].row, cells[i].column, texts[qsizetype(i)]});
    return writes;
}

SheetCopies::SheetCopies(const QString &templatePath, Texts texts) : m_texts(std::move(texts))
{
    if (!QFileInfo(templatePath).isFile())
        throw AppError(m_texts.missingTemplate.arg(QDir::toNativeSeparators(templatePath)));
    m_book = SpreadsheetEngine::open(templatePath);
    // Only the form itself is copied and printed.
    for (int n = m_book->sheetCount(); n > 1; --n)
        m_book->removeSheet(n);
}

SheetCopies::~SheetCopies() = default;

void SheetCopies::add(const QList<SpreadsheetWorkbook::CellWrite> &writes)
{
    if (m_exported)
        throw AppError(m_texts.closed);
    // Sheet 1 stays the untouched form; each item gets a copy of it.
    const int sheet = m_book->addSheetCopy(1);
    try {
        m_book->setCellTexts(sheet, writes);
    } catch (const EngineUnavailable &) {
        throw;   // the workbook went with the engine
    } catch (const AppError &) {
        m_book->removeSheet(sheet);
        throw;
    }
    ++m_count;
}

void SheetCopies::exportPdf(const QString &path)
{
    if (m_count == 0)
        throw AppError(m_texts.empty);
    if (!m_exported) {
        m_book->removeSheet(1);
        m_exported = true;
    }
    // The export grows with the items: the usual limit, and a second for
    // every 10 items more.
    m_book->exportPdf(path, SpreadsheetEngine::callTimeoutMs() + 100 * m_count);
}

