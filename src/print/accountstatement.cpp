/*
 * Turns an account statement into a table and a PDF. lines builds the rows: a header, the opening
 * balance, one row per statement line, then the closing balance. writePdf draws those rows as
 * bordered cells on A4 pages and repeats the title, household and period on each page. print
 * passes writePdf to PdfPrint::print as the writer of the file; amounts arrive in cents and are
 * shown in yuan with two decimals.
 */
#include "print/accountstatement.h"

#include "common/apperror.h"
#include "print/pdfprint.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace AccountStatement {

namespace {

// For example, 12345 cents gives "123.45" and -50 gives "-0.50".
QString yuan(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

QString period(const QDate &from, const QDate &to)
{
    // An invalid from date reads 开户 and an invalid to date reads 今天, so an open-ended range still
    // prints a period.
    const QString a = from.isValid() ? from.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("开户");
    const QString b = to.isValid() ? to.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("今天");
    return a + QStringLiteral(" 至 ") + b;
}

} // namespace

QList<QStringList> lines(const Accounts::Statement &s)
{
    QList<QStringList> out{{QStringLiteral("时间"), QStringLiteral("项目"), QStringLiteral("摘要"), QStringLiteral("应收"),
                            QStringLiteral("收款"), QStringLiteral("方式"), QStringLiteral("结余")}};
    out.append({QString(), QStringLiteral("期初"), QString(), QString(), QString(), QString(), yuan(s.openingCents)});
    // when is cut to its first 16 characters; a zero charge or receipt leaves its cell blank
    // instead of 0.00, while the balance is always filled.
    for (const Accounts::StatementLine &l : s.lines)
        out.append({l.when.left(16), l.kind, l.text, l.chargeCents ? yuan(l.chargeCents) : QString(),
                    l.receivedCents ? yuan(l.receivedCents) : QString(), l.method, yuan(l.netCents)});
    out.append({QString(), QStringLiteral("期末"), QString(), QString(), QString(), QString(), yuan(s.closingCents)});
    return out;
}

void writePdf(const QString &household, const QDate &from, const QDate &to, const Accounts::Statement &statement,
              const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    pdf.setTitle(QStringLiteral("对账单"));
    QPainter p;
    if (!p.begin(&pdf))
        throw AppError(QStringLiteral("无法生成对账单文件 %1。").arg(path));
    // Dots per millimetre in integer arithmetic: 300 * 10 / 254 = 11, slightly under the true
    // 11.8, so every mm measure below comes out a little short.
    const int mm = pdf.resolution() * 10 / 254;
    const int w = pdf.width();
    const int h = pdf.height();
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(6 * mm);
    title.setBold(true);
    QFont text(QStringLiteral("Noto Sans CJK SC"));
    text.setPixelSize(3 * mm);
    // The seven shares add up to 104; each column width rounds down, so the right edge can fall a
    // few dots short of width.
    const QList<int> parts{16, 12, 34, 11, 11, 9, 11};   // of 104
    const int left = 10 * mm;
    const int width = w - 20 * mm;
    const int rowHeight = 6 * mm;
    const QList<QStringList> rows = lines(statement);
    int y = 0;
    // header resets y, so after newPage drawing starts again at the top: the title at 5 mm, the
    // household line at 17 mm, rows from 24 mm.
    const auto header = [&] {
        y = 5 * mm;
        p.setFont(title);
        p.drawText(QRect(0, y, w, 9 * mm), Qt::AlignCenter, QStringLiteral("对 账 单"));
        y += 12 * mm;
        p.setFont(text);
        p.drawText(QRect(left, y, width, 5 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("住户：%1　　期间：%2　　结余为正数，结欠为负数").arg(household, period(from, to)));
        y += 7 * mm;
    };
    header();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A row that would come within 10 mm of the bottom edge starts a new page with the header
        // repeated.
        if (y + rowHeight > h - 10 * mm) {
            pdf.newPage();
            header();
        }
        int x = left;
        for (int c = 0; c < rows[r].size(); ++c) {
            const int cw = width * parts[c] / 104;
            const QRect cell(x, y, cw, rowHeight);
            p.drawRect(cell);
            // Columns 3, 4 and 6 are amounts and are right-aligned, except in row 0, the column
            // titles; column 5 is the method text.
            const bool number = c >= 3 && c != 5;
            p.drawText(cell.adjusted(mm, 0, -mm, 0), (number && r > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       rows[r][c]);
            x += cw;
        }
        y += rowHeight;
    }
    p.end();
}

int print(const QString &household, const QDate &from, const QDate &to, const Accounts::Statement &statement)
{
    return PdfPrint::print(QStringLiteral("对账单 %1").arg(household), QStringLiteral("对账单.pdf"),
                           [&](const QString &path) { writePdf(household, from, to, statement, path); });
}

} // namespace AccountStatement
