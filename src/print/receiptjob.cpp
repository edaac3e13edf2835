/*
 * Forwards every job call to a TemplatePages over the program folder's receipt template. It is
 * given the messages for a missing template, for an add after the job has ended, and for an empty
 * job.
 */
#include "print/receiptjob.h"

#include "common/apppaths.h"
#include "print/receiptprint.h"
#include "print/templatepages.h"
#include "sheet/sheetcopies.h"

TemplateReceiptJob::TemplateReceiptJob()
    : m_pages(std::make_unique<TemplatePages>(AppPaths::inProgramDir(kTemplateFileName),
                                              SheetCopies::Texts{QStringLiteral("找不到单据模板：%1"),
                                                                 QStringLiteral("打印任务已经生成，不能再加入单据"),
                                                                 QStringLiteral("打印任务中没有单据")}))
{
}

// Defined here, where TemplatePages is a complete type.
TemplateReceiptJob::~TemplateReceiptJob() = default;

void TemplateReceiptJob::add(const QStringList &cells)
{
    // The lambda opens the template for its used area only on its first call and keeps it in
    // m_area, so later receipts reuse it.
    m_pages->add(ReceiptCellWrites(cells, [this] {
        if (!m_area)
            m_area = ReceiptMarks::usedArea(*SpreadsheetEngine::open(AppPaths::inProgramDir(kTemplateFileName)));
        return *m_area;
    }));
}

int TemplateReceiptJob::count() const
{
    return m_pages->count();
}

void TemplateReceiptJob::exportPdf(const QString &path)
{
    m_pages->exportPdf(path);
}

void TemplateReceiptJob::render()
{
    m_pages->render();
}

int TemplateReceiptJob::send(const QString &title)
{
    return m_pages->send(title);
}
