/*
 * Builds the seven mark texts that a stored receipt's print carries, adds them to or reads them
 * from the list of cell texts, and turns them into cell writes on the template. setPayment and
 * reversalMark fill a Marks. withMarks appends its texts after the receipt's own, and marksOf
 * reads them back by position. writes pairs each non-empty text with the address at the same
 * index, parses it with parseCell, and keeps only cells inside the template's used area.
 */
#include "print/receiptmarks.h"

#include "settings/global.h"

#include <QRegularExpression>
#include <algorithm>

namespace ReceiptMarks {

QString reversalMark(const QString &reversedNumber)
{
    if (reversedNumber.trimmed().isEmpty())
        return QString();
    return QStringLiteral("红冲 No.") + reversedNumber.trimmed();
}

std::optional<Cell> parseCell(const QString &address)
{
    // The row has no leading zero and at most seven digits, so "A0" and "A01" are refused and
    // toInt cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]{1,3})([1-9][0-9]{0,6})$"));
    const QRegularExpressionMatch m = pattern.match(address.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int column = 0;
    for (QChar c : m.captured(1).toUpper())
        column = column * 26 + (c.unicode() - u'A' + 1);
    return Cell{m.captured(2).toInt(), column};
}

QStringList Marks::texts() const
{
    return {reprint, reversal, paidAt, payee, method, received, paidStamp};
}

Marks Marks::fromTexts(const QStringList &t)
{
    // value() gives an empty text past the end, so a shorter list leaves the missing marks empty.
    return Marks{t.value(0), t.value(1), t.value(2), t.value(3), t.value(4), t.value(5), t.value(6)};
}

bool Marks::isEmpty() const
{
    const QStringList all = texts();
    return std::all_of(all.begin(), all.end(), [](const QString &t) { return t.isEmpty(); });
}

void setPayment(Marks &marks, const QString &sksj, const QString &payee, const QStringList &methods, double je,
                bool whole)
{
    // Keeping 16 characters of "yyyy-mm-dd hh:mm:ss" drops the seconds.
    marks.paidAt = QStringLiteral("收款时间：") + sksj.left(16);
    marks.payee = QStringLiteral("收款人：") + payee;
    marks.method = QStringLiteral("收款方式：") + methods.join(QStringLiteral("、"));
    marks.received = QStringLiteral("实收：%1 元").arg(je, 0, 'f', 2);
    marks.paidStamp = whole ? QStringLiteral("已收") : QStringLiteral("部分付款");
}

QStringList withMarks(const QStringList &cells, const Marks &marks)
{
    // Without any mark the list keeps exactly its own texts, so a first, unpaid, unreversed print
    // stays at the plain length.
    if (marks.isEmpty())
        return cells;
    return cells + marks.texts();
}

Marks marksOf(const QStringList &cells, int plainCells)
{
    return Marks::fromTexts(cells.mid(plainCells));
}

Area usedArea(const SpreadsheetWorkbook &templateBook)
{
    Area area;
    const QList<QStringList> rows = templateBook.sheetTexts(1);
    // The used area runs from the first row and column to the row count and the longest row, so an
    // address beyond either is outside it.
    area.rows = int(rows.size());
    for (const QStringList &row : rows)
        area.columns = std::max(area.columns, int(row.size()));
    return area;
}

QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area, const QStringList &addresses)
{
    QList<SpreadsheetWorkbook::CellWrite> out;
    const QStringList texts = marks.texts();
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].isEmpty())
            continue;
        // A settings list shorter than the marks yields an empty address here, which does not
        // parse, so that mark is left out.
        const std::optional<Cell> cell = parseCell(addresses.value(i));
        if (cell && area.contains(*cell))
            out.append({cell->row, cell->column, texts[i]});
    }
    return out;
}

QList<SpreadsheetWorkbook::CellWrite> writes(const Marks &marks, const Area &area)
{
    const TGlobal *g = TGlobal::instance();
    // Without a settings instance the default addresses are used.
    return writes(marks, area, g ? g->markCells() : TGlobal::defaultMarkCells());
}

} // namespace ReceiptMarks
