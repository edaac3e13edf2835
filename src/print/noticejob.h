#pragma once

#include "data/receiptrow.h"
#include "print/templatepages.h"

#include <QString>
#include <QStringList>
#include <array>

// Payment notices (缴费通知单) of receipts unpaid or paid in part: each receipt fills a copy
// of the first worksheet of the notice template "缴费通知单模板.xls" in the
// program folder; all copies go to the printer as one job, or into one PDF
// file, a page per notice. The user may change the template's texts and
// looks; the cells below are the ones the program writes.

inline const QString kNoticeTemplateFileName = QStringLiteral("缴费通知单模板.xls");

// Name, number, community, period; the electricity row (this month, last
// month, usage, price, amount) and the water row; other fees, rent, the
// total in capital numerals, the total; the serial number and the date.
const std::array<TemplateCell, 20> &NoticeCells();

// The twenty cell texts of a receipt's notice, dated `date` (yyyy-mm-dd).
// Of a receipt paid in part (`paid` above zero) the total is what is still
// owed, and the capitals say what was paid before it.
QStringList NoticeCellTexts(const ReceiptRow &receipt, const QString &date, double paid = 0);

class NoticeJob
{
public:
    // Opens the template (AppPaths::templatePath); throws as TemplatePages
    // does.
    NoticeJob();

    // Adds the notice of one receipt. Throws AppError when it cannot be
    // filled (the notice is then not in the job).
    void add(const ReceiptRow &receipt, const QString &date, double paid = 0);
    int count() const { return m_pages.count(); }
    void exportPdf(const QString &path) { m_pages.exportPdf(path); }
    int print(const QString &title) { return m_pages.print(title); }

private:
    TemplatePages m_pages;
};
