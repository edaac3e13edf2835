#include "history/exportworkbook.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "data/historyquery.h"
#include "data/namedquery.h"
#include "sheet/sheetfile.h"
#include "sheet/spreadsheetengine.h"
#include "text/numtext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProgressDialog>
#include <QSqlField>
#include <QSqlRecord>
#include <limits>

namespace WorkbookExport {

SavePathChooser fileDialog(QWidget *parent)
{
    return [parent](const QString &presetName) {
        return QFileDialog::getSaveFileName(
            parent, QStringLiteral("导出到"), presetName,
            QStringLiteral("Excel 工作簿 (*.xls);;Excel 2007 工作簿 (*.xlsx);;OpenDocument 电子表格 (*.ods);;CSV 文本 (*.csv);;所有文件 (*)"),
            nullptr, QFileDialog::DontConfirmOverwrite);
    };
}

QString completedPath(const QString &chosen)
{
    if (chosen.contains(QLatin1Char('.')))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

QString cellText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToText(value.toDouble());
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

namespace {

// Whether a column of the engine's type holds numbers.
bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A record's values as the export writes them: numbers stay numbers. A
// server hands exact numbers (amounts in NUMERIC columns) over as their
// text; in a column of numbers that text is written as the number.
QVariant exportValue(const QVariant &v, bool numberColumn)
{
    if (numberColumn && v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = v.toString().toDouble(&ok);
        if (ok)
            return number;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        return v.isNull() ? QString() : v.toString();
    }
}

// The query's statement run once more, forward only: rows are read as they
// are handed over and not kept.
class QueryRows : public RowSource
{
public:
    QueryRows(TNamedQuery &query, ProgressStep progress) : m_rows(query), m_progress(std::move(progress))
    {
        for (const QString &name : m_rows.names())
            m_titles << name;
        // The columns' types as the engine declares them (the open list's
        // result is the same statement's).
        const QSqlRecord columns = query.model()->record();
        for (int c = 0; c < columns.count(); ++c)
            m_numbers << isNumberType(columns.field(c).metaType().id());
    }
    Row titles() const override { return m_titles; }
    qint64 count() const override { return m_rows.count(); }
    QList<Row> next(int max) override
    {
        QList<Row> block;
        QVariantList values;
        while (block.size() < max && m_rows.next(&values)) {
            Row row;
            row.reserve(values.size());
            for (int c = 0; c < values.size(); ++c)
                row << exportValue(values[c], c < m_numbers.size() && m_numbers[c]);
            block << row;
        }
        m_done += block.size();
        if (m_progress && !m_progress(m_done, count()))
            throw ExportCancelled();
        return block;
    }

private:
    HistoryQuery::ForwardRows m_rows;
    ProgressStep m_progress;
    Row m_titles;
    QList<bool> m_numbers;
    qint64 m_done = 0;
};

// The progress box: shown once the export has run for a second, with a
// button that cancels it.
class ProgressBox
{
public:
    ProgressBox()
        : m_box(QStringLiteral("正在导出数据……"), QStringLiteral("取消"), 0, 1000, QApplication::activeWindow())
    {
        m_box.setWindowTitle(QStringLiteral("导出Excel"));
        m_box.setWindowModality(Qt::ApplicationModal);
        m_box.setAutoClose(false);
        m_box.setAutoReset(false);
        // Shown by step() once a second has passed, not by its own timer.
        m_box.setMinimumDuration(std::numeric_limits<int>::max());
        m_box.reset();
        m_clock.start();
    }
    bool step(qint64 done, qint64 total)
    {
        if (m_cancelled)
            return false;
        // The engine's save follows the last block and cannot be watched.
        if (done >= total)
            m_box.setLabelText(QStringLiteral("正在保存文件，请稍候……"));
        if (!m_box.isVisible() && m_clock.elapsed() >= 1000)
            m_box.show();
        if (m_box.isVisible()) {
            m_box.setValue(total > 0 ? int(qMin<qint64>(done, total) * 999 / total) : 999);
            QCoreApplication::processEvents();
            m_cancelled = m_box.wasCanceled();
        }
        return !m_cancelled;
    }

private:
    QProgressDialog m_box;
    QElapsedTimer m_clock;
    bool m_cancelled = false;
};

} // namespace

std::unique_ptr<RowSource> queryRows(TNamedQuery &query, const ProgressStep &progress)
{
    return std::make_unique<QueryRows>(query, progress);
}

QByteArray flatSpreadsheetHead()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
           " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
           "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">\n";
}

QByteArray flatSpreadsheetRows(const QList<Row> &rows)
{
    QByteArray out;
    out.reserve(rows.size() * 800);
    for (const Row &row : rows) {
        out += "<table:table-row>";
        for (const QVariant &v : row) {
            const QByteArray text = cellText(v).toHtmlEscaped().toUtf8();
            const int type = v.typeId();
            if (type == QMetaType::Double || type == QMetaType::LongLong) {
                // The engine makes the shown text from the value itself.
                out += "<table:table-cell office:value-type=\"float\" office:value=\"";
                out += text;
                out += "\"/>";
            } else if (text.isEmpty()) {
                out += "<table:table-cell/>";
            } else {
                out += "<table:table-cell office:value-type=\"string\"><text:p>";
                out += text;
                out += "</text:p></table:table-cell>";
            }
        }
        out += "</table:table-row>\n";
    }
    return out;
}

QByteArray flatSpreadsheetFoot()
{
    return "</table:table></office:spreadsheet></office:body></office:document>\n";
}

Result ExportQueryToWorkbook(TNamedQuery &query, const QString &title, const SavePathChooser &choosePath,
                             const Writer &writer, const ProgressStep &progress)
{
    const QString chosen = choosePath ? choosePath(title) : QString();
    if (chosen.isEmpty())
        return Result::Cancelled;
    const QString path = completedPath(chosen);

    // The rows are counted before anything is asked or written: a result
    // the format cannot hold is refused, naming the formats that can.
    std::unique_ptr<ProgressBox> box;
    ProgressStep step = progress;
    if (!step) {
        box = std::make_unique<ProgressBox>();
        step = [&box](qint64 done, qint64 total) { return box->step(done, total); };
    }
    std::unique_ptr<RowSource> rows;
    if (query.isOpen()) {
        rows = queryRows(query, step);
        if (!SheetFile::checkRowsFit(path, rows->count() + 1))   // and the titles' row
            return Result::TooLarge;
    }
    if (!SheetFile::mayReplace(path))
        return Result::Declined;

    if (!writer) {
        Dialogs::message(QStringLiteral("EXCEL可能未安装，或其文件损坏"), QStringLiteral("错误"));
        return Result::NoEngine;
    }
    if (!rows) {
        Dialogs::message(QStringLiteral("没有记录内容可以导出，操作失败！"), QStringLiteral("系统提示"));
        return Result::NotOpen;
    }

    // A path of no spreadsheet format gets .xls content.
    const QString format = SheetFile::isSpreadsheetFormat(path) ? QString() : QStringLiteral("xls");
    try {
        SheetFile::writeReplacing(
            path,
            [&](const QString &temp) {
                writer(temp, *rows);
                // A cancel pressed while the engine saved still counts.
                if (!step(rows->count(), rows->count()))
                    throw ExportCancelled();
            },
            format);
    } catch (const ExportCancelled &) {
        box.reset();
        Dialogs::message(QStringLiteral("导出已取消，没有写入文件。"), QStringLiteral("系统提示"));
        return Result::Stopped;
    } catch (const EngineUnavailable &) {
        box.reset();
        Dialogs::message(QStringLiteral("EXCEL可能未安装，或其文件损坏"), QStringLiteral("错误"));
        return Result::NoEngine;
    } catch (const AppError &e) {
        box.reset();
        Dialogs::error(e.message());
        return Result::Failed;
    }
    box.reset();
    return Result::Written;
}

} // namespace WorkbookExport
