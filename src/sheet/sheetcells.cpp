/*
 * Reads a comma-separated file, or a workbook's first sheet, into rows of cell texts. parseCsv
 * decodes the bytes, then walks the characters once, inside or outside a quoted field. It collects
 * fields into rows and counts lines for its error message. A last pass unwraps fields written as
 * ="…". read picks parseCsv or the spreadsheet engine by the path's extension.
 */
#include "sheet/sheetcells.h"

#include "common/apperror.h"
#include "sheet/spreadsheetengine.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace SheetCells {

QList<QStringList> parseCsv(const QByteArray &data, const Tick &tick)
{
    QString text;
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(data);
        // Any invalid UTF-8 sequence sends the whole file to GB18030; the two are never mixed.
        if (utf8.hasError()) {
            QStringDecoder gbk("GB18030", QStringConverter::Flag::Stateless);
            text = gbk.decode(data);
        }
    }
    // A byte-order mark left at the start by the decoder is dropped so that it does not join the
    // first cell.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    int line = 1;            // the file's line at i
    int quoteLine = 0;       // the line the open quoted field starts on
    const qsizetype size = text.size();
    constexpr qsizetype kStep = 1 << 16;
    for (qsizetype i = 0; i < size; ++i) {
        // Ticks every 65,536 characters: 150,000 characters give total 3 and done 0, 1 and 2.
        if (tick && i % kStep == 0)
            tick(int(i / kStep), int(size / kStep) + 1);
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    // A closing quote ends the quoting but not the field: text after it up to the
                    // comma joins the field, so "ab"c reads as abc.
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty()) {
            // A quote opens a quoted field only at the field's start;
            // elsewhere it is text, as spreadsheet programs read it.
            quoted = true;
            quoteLine = line;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // \r\n counts as one line end, and a lone \r or \n as one each.
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            // any stays false on an empty line, so a final line break adds no empty row; an empty
            // line in the middle still gives a row of one empty field.
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted)
        throw AppError(QStringLiteral("第%1行的引号没有配对，文件从这一行起无法读取（共%2行）。"
                                      "请在表格程序中检查这一行的引号，保存后再导入。")
                           .arg(quoteLine)
                           .arg(line));
    // A last line without a line break is kept; an empty file gives no rows.
    if (any || !field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    // ="0012" is how a text that would pass for a number or a formula is
    // written to keep it text; it is read back as the text.
    for (QStringList &r : rows)
        for (QString &f : r)
            if (f.size() >= 3 && f.startsWith(QLatin1String("=\"")) && f.endsWith(QLatin1Char('"')))
                f = f.mid(2, f.size() - 3).replace(QLatin1String("\"\""), QLatin1String("\""));
    return rows;
}

QList<QStringList> read(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("无法打开文件 %1：%2").arg(path, f.errorString()));
        // The whole file is read at once, and no tick is passed.
        return parseCsv(f.readAll());
    }
    // Other extensions are refused before the engine is started.
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls") && suffix != QLatin1String("ods"))
        throw AppError(QStringLiteral("不支持的文件类型：%1（可导入 .xlsx、.xls、.ods、.csv）").arg(path));
    const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::open(path);
    return book->sheetTexts(1);
}

} // namespace SheetCells
