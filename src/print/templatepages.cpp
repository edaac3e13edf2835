/*
 * Wraps a SheetCopies of the template so that the pages gathered with add leave either as one PDF
 * file or as one printer job. Printing is split into render, which produces the PDF once and keeps
 * it in m_pdf, and send, which hands that file to the printer.
 */
#include "print/templatepages.h"

#include "sheet/sheetfile.h"

TemplatePages::TemplatePages(const QString &templatePath, const QString &what)
    : TemplatePages(templatePath, SheetCopies::Texts{QStringLiteral("找不到") + what + QStringLiteral("模板：%1"),
                                                     QStringLiteral("打印任务已经生成，不能再加入") + what,
                                                     QStringLiteral("没有要打印的") + what})
{
}

TemplatePages::TemplatePages(const QString &templatePath, SheetCopies::Texts texts)
    : m_copies(std::make_unique<SheetCopies>(templatePath, std::move(texts)))
{
}

TemplatePages::~TemplatePages() = default;

void TemplatePages::add(const QList<SpreadsheetWorkbook::CellWrite> &cells)
{
    m_copies->add(cells);
}

void TemplatePages::add(std::span<const TemplateCell> cells, const QStringList &texts)
{
    m_copies->add(CellWrites(cells, texts));
}

int TemplatePages::count() const
{
    return m_copies->count();
}

void TemplatePages::exportPdf(const QString &path)
{
    SheetFile::writeReplacing(path, [this](const QString &temp) { m_copies->exportPdf(temp); });
}

void TemplatePages::render()
{
    // A non-empty m_pdf makes a second render do nothing, so print after render renders only once.
    if (count() == 0 || !m_pdf.isEmpty())
        return;
    m_pdf = PdfPrint::render(QStringLiteral("pages.pdf"), [this](const QString &pdf) { m_copies->exportPdf(pdf); });
}

int TemplatePages::send(const QString &title)
{
    // Without a rendered file nothing goes to the printer and the job number is 0.
    if (m_pdf.isEmpty())
        return 0;
    return PdfPrint::send(m_pdf, title);
}

int TemplatePages::print(const QString &title)
{
    render();
    return send(title);
}
