/*
 * Builds the 交款单 of a closed day and draws it on one landscape A5 page: lines() turns the day's
 * per-method counts and sums into a table with a heading and a total row, and writePdf lays out
 * the title, the payee line, that table, the total in capitals and the signature line. print hands
 * writePdf to PdfPrint::print as the callback that writes the file at the path it is given. Every
 * position is in device dots, derived from the 300 dpi resolution.
 */
#include "print/handoverslip.h"

#include "common/apperror.h"
#include "print/pdfprint.h"
#include "text/capital.h"
#include "text/numtext.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace HandoverSlip {

QList<QStringList> lines(const DayClose::Day &day)
{
    // The count column is the plain integer; sums go through FormatMoney, like the total row.
    QList<QStringList> out{{QStringLiteral("收款方式"), QStringLiteral("笔数"), QStringLiteral("金额（元）")}};
    for (const Payments::MethodSum &m : day.byMethod)
        out.append({m.method, QString::number(m.count), FormatMoney(m.sum)});
    out.append({QStringLiteral("合计"), QString::number(day.count), FormatMoney(day.total)});
    return out;
}

void writePdf(const DayClose::Day &day, const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setResolution(300);
    pdf.setTitle(QStringLiteral("交款单"));
    QPainter p;
    if (!p.begin(&pdf))
        throw AppError(QStringLiteral("无法生成交款单文件 %1。").arg(path));
    const int w = pdf.width();
    // Integer division: 300 * 10 / 254 gives 11 dots per millimetre (11.81 truncated), so every
    // "mm" on the slip is a little short.
    const int mm = pdf.resolution() * 10 / 254;   // dots per millimetre
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(7 * mm);
    title.setBold(true);
    QFont text(QStringLiteral("Noto Sans CJK SC"));
    text.setPixelSize(4 * mm);
    p.setFont(title);
    int y = 6 * mm;
    p.drawText(QRect(0, y, w, 10 * mm), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("交 款 单"));
    // The 14 mm step leaves 4 mm below the 10 mm title box.
    y += 14 * mm;
    p.setFont(text);
    p.drawText(QRect(10 * mm, y, w - 20 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("收款人：%1　　收款日期：%2　　日结时间：%3")
                   .arg(day.payee, day.date.toString(QStringLiteral("yyyy-MM-dd")), day.closedAt));
    y += 9 * mm;
    const QList<QStringList> rows = lines(day);
    const int left = 10 * mm;
    // Three columns share the width inside the 10 mm margins; the last takes the remainder so the
    // sum is exact: 2000 dots give 666, 666 and 668.
    const QList<int> widths{(w - 20 * mm) / 3, (w - 20 * mm) / 3, (w - 20 * mm) - 2 * ((w - 20 * mm) / 3)};
    const int rowHeight = 8 * mm;
    for (const QStringList &row : rows) {
        int x = left;
        // A row with more than three cells is cut at three.
        for (int c = 0; c < row.size() && c < widths.size(); ++c) {
            const QRect cell(x, y, widths[c], rowHeight);
            p.drawRect(cell);
            p.drawText(cell.adjusted(2 * mm, 0, -2 * mm, 0),
                       (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, row[c]);
            x += widths[c];
        }
        y += rowHeight;
    }
    y += 4 * mm;
    p.drawText(QRect(left, y, w - 20 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("合计金额（大写）：%1").arg(AmountToCapital(QString::number(day.total, 'f', 2))));
    y += 14 * mm;
    p.drawText(QRect(left, y, w - 20 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("交款人（签字）：____________　　收款人（财务签字）：____________　　日期：____________"));
    p.end();
}

int print(const DayClose::Day &day)
{
    // The job is titled with the payee and the day; 交款单.pdf is the file name passed to PdfPrint,
    // and writePdf draws into whatever path PdfPrint gives the callback.
    return PdfPrint::print(QStringLiteral("交款单 %1 %2").arg(day.payee, day.date.toString(QStringLiteral("yyyy-MM-dd"))),
                           QStringLiteral("交款单.pdf"), [&day](const QString &path) { writePdf(day, path); });
}

} // namespace HandoverSlip
