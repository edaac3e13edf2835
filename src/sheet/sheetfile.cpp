/*
 * Guards the writing of every export. The extension decides the format and the row limit.
 * checkRowsFit and mayReplace tell or ask the operator through Dialogs. writeReplacing then lets a
 * caller's writer fill a temporary file beside the target, and moves it over the target only when
 * it exists and is not empty. Callers run the checks first and writeReplacing last, as saveWith
 * does.
 */
#include "sheet/sheetfile.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace SheetFile {

namespace {

constexpr qint64 kXlsRows = 65536;
constexpr qint64 kLargeRows = 1048576;

QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

QString cannotWrite(const QString &path)
{
    return QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path));
}

} // namespace

bool isSpreadsheetFormat(const QString &path)
{
    const QString ext = suffixOf(path);
    return ext == QLatin1String("xls") || ext == QLatin1String("xlsx") || ext == QLatin1String("ods")
           || ext == QLatin1String("csv");
}

qint64 formatRowLimit(const QString &path)
{
    const QString ext = suffixOf(path);
    // A .csv file has no limit of its own; spreadsheet programs read no more
    // rows of it than of their own formats.
    return ext == QLatin1String("xlsx") || ext == QLatin1String("ods") || ext == QLatin1String("csv") ? kLargeRows
                                                                                                    : kXlsRows;
}

QString tooLargeMessage(const QString &path, qint64 rows)
{
    if (rows <= formatRowLimit(path))
        return QString();
    QString ext = suffixOf(path);
    // The message names the format whose limit was applied, so an unknown extension is called
    // .xls.
    if (ext != QLatin1String("xlsx") && ext != QLatin1String("ods") && ext != QLatin1String("csv"))
        ext = QStringLiteral("xls");
    QString text = QStringLiteral("要导出的数据共%1行（含标题行），超过了 .%2 格式一张工作表最多能存的%3行，没有写入任何文件。")
                       .arg(rows)
                       .arg(ext)
                       .arg(formatRowLimit(path));
    // Example: 70,000 rows for .xls are told to use .xlsx or .ods, while 2,000,000 rows for any
    // format are told to narrow the query.
    if (rows <= kLargeRows)
        text += QStringLiteral("请改存为 .xlsx 或 .ods 格式（最多1048576行）。");
    else
        text += QStringLiteral("没有哪种格式能存下这么多行，请缩小查询条件分次导出。");
    return text;
}

bool checkRowsFit(const QString &path, qint64 rows)
{
    const QString tooLarge = tooLargeMessage(path, rows);
    if (tooLarge.isEmpty())
        return true;
    Dialogs::message(tooLarge, QStringLiteral("系统提示"));
    return false;
}

bool mayReplace(const QString &path)
{
    return !QFileInfo::exists(path)
           || Dialogs::question(QStringLiteral("当前位置已存在该文件名的文件，是否替换？"), QStringLiteral("系统询问"));
}

void writeReplacing(const QString &path, const std::function<void(const QString &tempPath)> &write, const QString &ext)
{
    // A hidden name beside the target, so that the move is one step on one
    // file system; the extension tells the engine the format.
    const QFileInfo target(path);
    // For /d/list.xlsx with ext "xls" the template is /d/.list.XXXXXX.xls, and QTemporaryFile
    // replaces the X's.
    const QString suffix = QLatin1Char('.') + (ext.isEmpty() ? target.suffix() : ext);
    QString temp;
    {
        QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()
                             + QStringLiteral(".XXXXXX") + suffix);
        if (!probe.open())
            throw AppError(cannotWrite(path));
        temp = probe.fileName();
        // Opening creates a file with a unique name; it is kept on disk when the probe closes so
        // that the name can be read, then removed below for the writer.
        probe.setAutoRemove(false);
    }
    // The writer makes the file itself.
    QFile::remove(temp);
    try {
        write(temp);
    } catch (...) {
        // The temporary file goes whatever write threw, and the exception goes on unchanged.
        QFile::remove(temp);
        throw;
    }
    // A writer that returns without error but leaves no file, or an empty one, counts as a
    // failure, as does a replace that reports failure; the temporary file is then removed and
    // AppError thrown.
    if (!QFileInfo(temp).isFile() || QFileInfo(temp).size() == 0 || !FileReplace::replace(temp, path)) {
        QFile::remove(temp);
        throw AppError(cannotWrite(path));
    }
}

} // namespace SheetFile
