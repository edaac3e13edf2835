/*
 * Fills payment notices: NoticeCells lists twenty template cells and NoticeCellTexts gives their
 * texts in the same order, so the two pair up by index. NoticeJob hands each pair to
 * TemplatePages, which adds one filled copy of the template per notice.
 */
#include "print/noticejob.h"

#include "common/apppaths.h"
#include "text/capital.h"
#include "text/datetext.h"
#include "text/numtext.h"

const std::array<TemplateCell, 20> &NoticeCells()
{
    // Built once on the first call; each entry's name matches its row and column numbers.
    static const std::array<TemplateCell, 20> cells{{
        {"B2", 2, 2}, {"E2", 2, 5}, {"B3", 3, 2}, {"E3", 3, 5},
        {"B5", 5, 2}, {"C5", 5, 3}, {"D5", 5, 4}, {"E5", 5, 5}, {"F5", 5, 6},
        {"B6", 6, 2}, {"C6", 6, 3}, {"D6", 6, 4}, {"E6", 6, 5}, {"F6", 6, 6},
        {"F7", 7, 6}, {"F8", 8, 6}, {"B9", 9, 2}, {"F9", 9, 6},
        {"B11", 11, 2}, {"E11", 11, 5},
    }};
    return cells;
}

QStringList NoticeCellTexts(const ReceiptRow &r, const QString &date, double paid)
{
    // Paid counts in whole cents, so 0.004 rounds to 0 and is no part payment. Cost 150 with 50
    // paid gives a total of 100, and its capitals are led by the 50 paid.
    const bool partly = qRound64(paid * 100) > 0;
    const QString total = FormatMoney(partly ? r.cost - paid : r.cost);
    const QString capital = partly ? QStringLiteral("已付 %1 元，尚欠 %2").arg(FormatMoney(paid), AmountToCapital(total))
                                   : AmountToCapital(total);
    // The order must follow NoticeCells entry by entry.
    return {r.bhmc, r.bhh, r.cmc, DateText::monthText(r.nf, r.yf),
            FloatToText(r.bccjd), FloatToText(r.sccjd), FloatToText(r.cjdl), FloatToText(r.dj), FormatMoney(r.jed),
            FloatToText(r.bccjds), FloatToText(r.sccjds), FloatToText(r.cjdls), FloatToText(r.djs), FormatMoney(r.jes),
            FormatMoney(r.qtfy), FormatMoney(r.fzfy), capital, total,
            QStringLiteral("NO.") + r.sjxh, date};
}

NoticeJob::NoticeJob() : m_pages(AppPaths::templatePath(kNoticeTemplateFileName), QStringLiteral("缴费通知单")) {}

void NoticeJob::add(const ReceiptRow &receipt, const QString &date, double paid)
{
    m_pages.add(NoticeCells(), NoticeCellTexts(receipt, date, paid));
}
