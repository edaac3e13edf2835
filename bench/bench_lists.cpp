// A list longer than .xls holds (70,000 households of the arrears list)
// saved the way every list export saves: .xlsx and .csv written directly,
// beside .xlsx through the spreadsheet engine as lists were written before.
#include "benchcommon.h"

#include "common/dialogs.h"
#include "sheet/rowsheet.h"
#include "sheet/spreadsheetengine.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Builds the arrears list as plain strings: a title row, a header row of six columns, then count
// household rows, so count 70,000 gives 70,002 rows, which the reserve below allocates once.
QList<QStringList> arrearsRows(int count)
{
    QList<QStringList> rows{{QStringLiteral("欠费查询 2026年10月")},
                            {QStringLiteral("社区"), QStringLiteral("户号"), QStringLiteral("户名"),
                             QStringLiteral("欠费月数"), QStringLiteral("欠费金额"), QStringLiteral("欠费月份")}};
    rows.reserve(count + 2);
    // The household number splits i into a block and a three-digit remainder: i = 1234 gives
    // "2-234". Months owed cycle 1 to 12, and the amount (i % 5000) / 100 cycles 0.00 to 49.99,
    // with 1234 giving "12.34".
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("阳光小区"), QStringLiteral("%1-%2").arg(i / 1000 + 1).arg(i % 1000, 3, 10, QLatin1Char('0')),
                     QStringLiteral("住户%1").arg(i), QString::number(i % 12 + 1),
                     QString::number((i % 5000) / 100.0, 'f', 2), QStringLiteral("2026年09月、2026年10月")});
    return rows;
}

const Bench::Register listExport(QStringLiteral("list-export-70k"), [] {
    struct Silent : Dialogs::Handler
    {
        bool show(const Dialogs::Shown &) override { return true; }
    } silent;
    // Message boxes are answered Yes without showing; the handler points at a local, so both
    // returns set it back to null.
    Dialogs::setHandler(&silent);
    QTemporaryDir dir;
    const QList<QStringList> rows = arrearsRows(70000);
    // Each format is timed three times, and its file is removed before each timed run so every
    // save writes a new file.
    for (const char *ext : {"xlsx", "csv"}) {
        const QString path = dir.filePath(QStringLiteral("欠费.") + QLatin1String(ext));
        Bench::report(QStringLiteral("list-export-70k-%1").arg(QLatin1String(ext)),
                      Bench::medianMs(3, [&] { RowSheet::save(path, rows); }, [path] { QFile::remove(path); }));
        // Only the presence of the file is checked, not its contents.
        if (!QFileInfo(path).isFile())
            std::fprintf(stderr, "bench: no %s file written\n", ext);
    }

    // The same rows through the engine, warm.
    SpreadsheetEngine::setStartTimeoutMs(90000);
    // Calls may take five minutes, since the engine gets all 70,002 rows in one setValues call.
    SpreadsheetEngine::setCallTimeoutMs(300000);
    if (!SpreadsheetEngine::isAvailable()) {
        std::fprintf(stderr, "bench: no spreadsheet engine\n");
        Dialogs::setHandler(nullptr);
        return;
    }
    using Value = SpreadsheetWorkbook::Value;
    // The kind of every cell is worked out once, outside the timing, so the engine runs time
    // conversion, the engine calls and the save only.
    const QList<QList<RowSheet::Kind>> kinds = RowSheet::Columns::standard().kindsOf(rows);
    auto viaEngine = [&](const QString &path) {
        QList<QList<Value>> values;
        values.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QList<Value> line;
            for (qsizetype c = 0; c < rows[i].size(); ++c) {
                // A cell past the end of its row's kinds counts as text. A cell becomes Money or
                // Number only when its kind is not Text and plainNumber reads it; otherwise it
                // keeps its string.
                const RowSheet::Kind k = c < kinds[i].size() ? kinds[i][c] : RowSheet::Kind::Text;
                double v = 0;
                if (k != RowSheet::Kind::Text && RowSheet::plainNumber(rows[i][c], &v))
                    line.append({k == RowSheet::Kind::Money ? Value::Type::Money : Value::Type::Number, QString(), v});
                else
                    line.append({Value::Type::Text, rows[i][c], 0});
            }
            values.append(line);
        }
        // Each call makes a fresh blank workbook, writes every row at once from row 1, column 1,
        // saves it, and releases the workbook when the lambda returns.
        const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::createBlank();
        book->setValues(1, 1, values);
        book->saveAs(path);
    };
    const QString path = dir.filePath(QStringLiteral("欠费-engine.xlsx"));
    // The untimed first run keeps the engine's loading out of the median.
    viaEngine(path);   // warm-up
    Bench::report(QStringLiteral("list-export-70k-xlsx-engine"),
                  Bench::medianMs(3, [&] { viaEngine(path); }, [path] { QFile::remove(path); }));
    // The engine is shut down so later cases do not find it running.
    SpreadsheetEngine::shutdown();
    Dialogs::setHandler(nullptr);
}, true);

} // namespace
