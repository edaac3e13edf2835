#include "history/exportwriter.h"

#include "common/apperror.h"
#include "sheet/directsheet.h"
#include "sheet/spreadsheetengine.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace WorkbookExport {

namespace {

// The rows straight into the file: numbers (as the database holds them) as
// numbers, everything else as text.
void writeDirect(const QString &path, RowSource &rows)
{
    const std::unique_ptr<DirectSheet::Writer> out = DirectSheet::Writer::create(path);
    auto put = [&out](const Row &row) {
        for (const QVariant &v : row) {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::LongLong:
                out->number(v.toDouble());
                break;
            default:
                out->text(cellText(v));
            }
        }
        out->endRow();
    };
    put(rows.titles());
    for (;;) {
        const QList<Row> block = rows.next(kBlockRows);
        if (block.isEmpty())
            break;
        for (const Row &row : block)
            put(row);
    }
    out->finish();
}

} // namespace

Writer fileWriter()
{
    const Writer engine = engineWriter();
    return [engine](const QString &path, RowSource &rows) {
        if (DirectSheet::writesDirectly(path))
            writeDirect(path, rows);
        else
            engine(path, rows);
    };
}

Writer engineWriter()
{
    return [](const QString &path, RowSource &rows) {
        // The rows go to the engine as one file, written block by block as
        // they are read, rather than cell by cell; the engine then reads it
        // and saves it in the format asked for, in two calls.
        QTemporaryDir work;
        if (!work.isValid())
            throw AppError(QStringLiteral("无法创建临时文件夹"));
        const QString flat = work.filePath(QStringLiteral("export.fods"));
        QFile f(flat);
        auto put = [&f, &flat](const QByteArray &bytes) {
            if (f.write(bytes) != bytes.size())
                throw AppError(QStringLiteral("无法写入临时文件：%1").arg(flat));
        };
        if (!f.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("无法写入临时文件：%1").arg(flat));
        put(flatSpreadsheetHead());
        put(flatSpreadsheetRows({rows.titles()}));
        for (;;) {
            const QList<Row> block = rows.next(kBlockRows);
            if (block.isEmpty())
                break;
            put(flatSpreadsheetRows(block));
        }
        put(flatSpreadsheetFoot());
        if (!f.flush())
            throw AppError(QStringLiteral("无法写入临时文件：%1").arg(flat));
        f.close();
        std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::open(flat);
        book->saveAs(path);
        book->close();
    };
}

} // namespace WorkbookExport

