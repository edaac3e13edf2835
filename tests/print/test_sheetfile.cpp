// Saving a spreadsheet file the safe way every export shares: the format's
// row limit, the question before replacing, and a failure that leaves the
// old file as it was.
#include "common/apperror.h"
#include "recordingdialogs.h"
#include "sheet/rowsheet.h"
#include "sheet/sheetfile.h"
#include "sheet/spreadsheetengine.h"

#include "scratchdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Everything in the folder, hidden files too.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QList<QStringList> rowsOf(int count)
{
    QList<QStringList> rows{{QStringLiteral("标题")}};
    for (int i = 1; i < count; ++i)
        rows.append({QString::number(i)});
    return rows;
}

enum class Writer { Complete, Throws, LeavesNothing, LeavesEmpty };

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestSheetFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        SpreadsheetEngine::shutdown();
        SpreadsheetEngine::setProgramPath(QString());
        SpreadsheetEngine::setStartTimeoutMs(20000);
    }

    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    // The rows one sheet of each format holds, titles included; any other
    // extension is written as .xls.
    void rowLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<bool>("fits");
        QTest::newRow("xls full") << "a.xls" << qint64(65536) << true;
        QTest::newRow("xls one over") << "a.xls" << qint64(65537) << false;
        QTest::newRow("XLS in capitals") << "a.XLS" << qint64(65537) << false;
        QTest::newRow("xlsx full") << "a.xlsx" << qint64(1048576) << true;
        QTest::newRow("xlsx one over") << "a.xlsx" << qint64(1048577) << false;
        QTest::newRow("ods one over") << "a.ods" << qint64(1048577) << false;
        QTest::newRow("other as xls") << "a.txt" << qint64(65537) << false;
    }

    void rowLimits()
    {
        QFETCH(QString, name);
        QFETCH(qint64, rows);
        QFETCH(bool, fits);
        const QString message = SheetFile::tooLargeMessage(name, rows);
        QCOMPARE(message.isEmpty(), fits);
        if (!fits)
            QVERIFY2(message.contains(QString::number(rows)), qPrintable(message));
    }

    // The file is replaced by a complete one or not at all, and nothing of
    // the attempt stays beside it.
    void writeReplacing_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << false << Writer::Complete << true;
        QTest::newRow("replaced") << true << Writer::Complete << true;
        QTest::newRow("writer fails") << true << Writer::Throws << false;
        QTest::newRow("writer fails, no file yet") << false << Writer::Throws << false;
        QTest::newRow("writer leaves no file") << true << Writer::LeavesNothing << false;
        QTest::newRow("writer leaves an empty file") << true << Writer::LeavesEmpty << false;
    }

    void writeReplacing()
    {
        QFETCH(bool, existing);
        QFETCH(Writer, writer);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("表.xlsx"));
        if (existing)
            writeFile(path, "old");
        QString tempSeen;
        bool threw = false;
        try {
            SheetFile::writeReplacing(path, [&](const QString &temp) {
                tempSeen = temp;
                QVERIFY(!QFileInfo::exists(temp));   // the writer makes the file itself
                if (writer == Writer::Complete)
                    writeFile(temp, "new");
                else if (writer == Writer::LeavesEmpty)
                    writeFile(temp, "");
                else if (writer == Writer::Throws) {
                    writeFile(temp, "half");
                    throw AppError(QStringLiteral("写入失败"));
                }
            });
        } catch (const AppError &) {
            threw = true;
        }
        QCOMPARE(threw, !written);
        QCOMPARE(QFileInfo(tempSeen).dir().absolutePath(), QFileInfo(path).dir().absolutePath());
        QCOMPARE(QFileInfo(tempSeen).suffix(), QStringLiteral("xlsx"));   // the engine's format
        if (written)
            QCOMPARE(readFile(path), QByteArray("new"));
        else if (existing)
            QCOMPARE(readFile(path), QByteArray("old"));
        const QStringList left = entries(dir.path());
        QCOMPARE(left, existing || written ? QStringList{QStringLiteral("表.xlsx")} : QStringList());
    }

    // Too many rows for .xls: refused with the reason before anything is
    // asked or written.
    void rowSheetRefusesTooManyRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("欠费.xls"));
        writeFile(path, "old");
        RecordingDialogs dialogs;
        QVERIFY(!RowSheet::save(path, rowsOf(65537)));
        QCOMPARE(dialogs.texts(Dialogs::Kind::Question), QStringList());
        QCOMPARE(dialogs.texts(Dialogs::Kind::Message).size(), 1);
        QVERIFY2(dialogs.last().contains(QStringLiteral("65537")) && dialogs.last().contains(QStringLiteral(".xlsx")),
                 qPrintable(dialogs.last()));
        QCOMPARE(readFile(path), QByteArray("old"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("欠费.xls")});
        QCOMPARE(SpreadsheetEngine::processId(), qint64(0));   // the engine was not even asked
    }

    // An existing file: the operator is asked, and No keeps it as it was.
    void rowSheetAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("收费日报.xlsx"));
        writeFile(path, "old");
        RecordingDialogs dialogs;
        dialogs.answer(false);
        QVERIFY(!RowSheet::save(path, rowsOf(3)));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("当前位置已存在该文件名的文件，是否替换？")});
        QCOMPARE(readFile(path), QByteArray("old"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("收费日报.xlsx")});
    }

    // The engine fails while writing (.ods goes through it; .xlsx does
    // not): the old file stays whole, and no temporary file is left beside
    // it.
    void rowSheetFailureKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("抄表单.ods"));
        writeFile(path, "old");
        SpreadsheetEngine::shutdown();
        SpreadsheetEngine::setProgramPath(dir.filePath(QStringLiteral("no-such-program")));
        SpreadsheetEngine::setStartTimeoutMs(2000);
        RecordingDialogs dialogs;
        QVERIFY_THROWS_EXCEPTION(EngineUnavailable, RowSheet::save(path, rowsOf(3)));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("当前位置已存在该文件名的文件，是否替换？")});
        QCOMPARE(readFile(path), QByteArray("old"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("抄表单.ods")});
    }

    // A path of a format the engine does not write is refused before
    // anything is asked.
    void rowSheetRefusesOtherFormats()
    {
        QTemporaryDir dir;
        RecordingDialogs dialogs;
        QVERIFY_THROWS_EXCEPTION(AppError, RowSheet::save(dir.filePath(QStringLiteral("表.txt")), rowsOf(3)));
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // Through the real engine: the replaced file holds the new rows, in the
    // format its name asks for.
    void rowSheetReplacesWithTheNewRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("欠费查询.xlsx"));
        writeFile(path, "old");
        RecordingDialogs dialogs;
        // (Read back, every row is as wide as the widest.)
        const QList<QStringList> rows{{QStringLiteral("欠费查询 2024-04-03"), QString()},
                                      {QStringLiteral("户名"), QStringLiteral("金额")},
                                      {QStringLiteral("张三"), QStringLiteral("185.75")}};
        QVERIFY(RowSheet::save(path, rows));
        QCOMPARE(dialogs.texts(Dialogs::Kind::Question).size(), 1);
        QCOMPARE(readFile(path).left(2), QByteArray("PK"));
        QCOMPARE(SpreadsheetEngine::open(path)->sheetTexts(1), rows);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("欠费查询.xlsx")});
    }
};

QTEST_MAIN(TestSheetFile)
#include "test_sheetfile.moc"
