// Lists saved as files in every format, read back: text stays text
// ("0012", "1-101", a formula-like name), numbers and money are numbers,
// Chinese is intact. .xlsx and .csv are written without the engine; the
// engine reads them back.
#include "common/apperror.h"
#include "history/exportwriter.h"
#include "recordingdialogs.h"
#include "sheet/rowsheet.h"
#include "sheet/spreadsheetengine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened, so a missing file fails the byte
    // comparison instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QList<QStringList> &arrears()
{
    // Built once and shared. It holds "0012" and "1-101" under 户号, a name starting with "=", and a
    // total row with one cell fewer than the titles.
    static const QList<QStringList> rows{
        {"欠费查询 2026年10月"},
        {"社区", "户号", "户名", "欠费月数", "欠费金额", "欠费月份"},
        {"阳光小区", "0012", "张三", "2", "3.50", "2026年09月、2026年10月"},
        {"温州", "1-101", "=SUM(A1:A3)李四", "1", "185.75", "2026年10月"},
        {"合计", "2户", "3张收据", "", "189.25"},
    };
    return rows;
}

// The export's rows as the history query hands them over: typed values.
class Rows : public WorkbookExport::RowSource
{
public:
    explicit Rows(QList<WorkbookExport::Row> rows) : m_rows(std::move(rows)) {}
    // Four fixed titles, one per value in each row the tests pass.
    WorkbookExport::Row titles() const override { return {"bhh", "bhmc", "cost", "nf"}; }
    qint64 count() const override { return m_rows.size(); }
    QList<WorkbookExport::Row> next(int max) override
    {
        // Hands out up to max rows from the current position and moves past them. Once all rows
        // are given out, mid returns an empty list.
        const QList<WorkbookExport::Row> block = m_rows.mid(m_at, max);
        m_at += block.size();
        return block;
    }

private:
    QList<WorkbookExport::Row> m_rows;
    qsizetype m_at = 0;
};

} // namespace

// Lists are saved in each format and then opened through the engine, either to compare text and
// number-ness cell by cell or to compare exact bytes for .csv.
class TestListFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx, written directly") << "欠费.xlsx";
        QTest::newRow("ods, through the engine") << "欠费.ods";
        QTest::newRow("xls, through the engine") << "欠费.xls";
    }

    void roundTrip()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        RecordingDialogs dialogs;
        // A successful save shows no message.
        QVERIFY(RowSheet::save(path, arrears()));
        QCOMPARE(dialogs.count(), 0);
        auto book = SpreadsheetEngine::open(path);
        struct Cell
        {
            int row, column;
            QString shown;
            bool number;
        };
        // Rows and columns are counted from 1. "3.50" is expected back as a number shown with its
        // two decimals. "0012", "1-101", "2户" and the "=SUM" name must come back as text,
        // unchanged.
        const QList<Cell> cells{
            {1, 1, "欠费查询 2026年10月", false},
            {2, 5, "欠费金额", false},
            {3, 1, "阳光小区", false},
            {3, 2, "0012", false},
            {4, 2, "1-101", false},
            {4, 3, "=SUM(A1:A3)李四", false},
            {3, 4, "2", true},
            {3, 5, "3.50", true},
            {4, 5, "185.75", true},
            {5, 2, "2户", false},
            {5, 5, "189.25", true},
        };
        for (const Cell &c : cells) {
            const QString where = QStringLiteral("row %1, column %2").arg(c.row).arg(c.column);
            QCOMPARE(book->cellText(c.row, c.column), c.shown);
            QVERIFY2(book->cellIsNumber(c.row, c.column) == c.number, qPrintable(where));
        }
    }

    // .csv: UTF-8 with the byte-order mark, every text quoted, numbers and
    // money (two decimals) not.
    void csv()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("欠费.csv"));
        QList<QStringList> rows = arrears();
        // This added row puts a double quote and a comma inside a name, leaves 欠费月数 empty, and
        // gives money as "7", which is written as 7.00.
        rows.append({"温州", "2-101", "他说\"好\",行", "", "7"});
        QVERIFY(RowSheet::save(path, rows));
        // The bytes start with EF BB BF and each line ends in CRLF. Numbers are unquoted. In these
        // rows a text starting with a digit or "=" is written as a quoted ="…" formula, for
        // example "=""0012""". Other text is only quoted, with inner quotes doubled. An empty cell
        // is "".
        QCOMPARE(readAll(path),
                 QByteArray("\xEF\xBB\xBF"
                            "\"欠费查询 2026年10月\"\r\n"
                            "\"社区\",\"户号\",\"户名\",\"欠费月数\",\"欠费金额\",\"欠费月份\"\r\n"
                            "\"阳光小区\",\"=\"\"0012\"\"\",\"张三\",2,3.50,\"=\"\"2026年09月、2026年10月\"\"\"\r\n"
                            "\"温州\",\"=\"\"1-101\"\"\",\"=\"\"=SUM(A1:A3)李四\"\"\",1,185.75,\"=\"\"2026年10月\"\"\"\r\n"
                            "\"合计\",\"=\"\"2户\"\"\",\"=\"\"3张收据\"\"\",\"\",189.25\r\n"
                            "\"温州\",\"=\"\"2-101\"\"\",\"他说\"\"好\"\",行\",\"\",7.00\r\n"));
    }

    // A character XML cannot carry (U+FFFF) does not spoil the file: the rows
    // after it are read back too.
    void xlsxKeepsRowsAfterANonCharacter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
        // The first row holds U+FFFF between two characters. Both rows must still be read back.
        QVERIFY(RowSheet::save(path, {{QStringLiteral("甲") + QChar(0xFFFF) + QStringLiteral("乙")}, {QStringLiteral("下一行")}}));
        const QList<QStringList> back = SpreadsheetEngine::open(path)->sheetTexts(1);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(1).value(0), QStringLiteral("下一行"));
    }

    // More rows than .xls holds go to .xlsx directly, quickly, whole.
    void longList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("抄表单.xlsx"));
        QList<QStringList> rows{{"抄表单"}, {"社区", "户号", "户名", "上月电表数", "金额"}};
        // 70,002 rows are more than the .xls row limit of 65,536. The household number is padded
        // to at least 4 digits, so 0 gives "0000" but 69999 stays "69999". The last row holds
        // 69999 × 10 + 0.5 = 699990.5 and 69999 % 500 = 499.
        for (int i = 0; i < 70000; ++i)
            rows.append({"阳光小区", QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("住户%1").arg(i),
                         QString::number(i * 10 + 0.5, 'f', 1), QStringLiteral("%1.00").arg(i % 500)});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(RowSheet::save(path, rows));
        // Only logs the time; no limit is asserted.
        qInfo("70,002 rows written in %lld ms", static_cast<long long>(clock.elapsed()));
        const QList<QStringList> back = SpreadsheetEngine::open(path)->sheetTexts(1);
        QCOMPARE(back.size(), rows.size());
        QCOMPARE(back.at(2), (QStringList{"阳光小区", "0000", "住户0", "0.5", "0"}));
        QCOMPARE(back.last(), (QStringList{"阳光小区", "69999", "住户69999", "699990.5", "499"}));
    }

    // The history export: the database's types decide; .xlsx and .csv are
    // written directly, the others by the engine, and all read back alike.
    void historyExport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << "历史.xlsx";
        QTest::newRow("ods") << "历史.ods";
    }

    void historyExport()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Markup, spaces at the ends and the format's own escape sequence
        // come back as they were.
        Rows rows({{"0012", " 王五 ", 23.8, "2026"}, {"1-101", "_x0041_赵<六>&", qlonglong(100), QVariant()}});
        // fileWriter() returns a callable that is given the path and the row source.
        WorkbookExport::fileWriter()(path, rows);
        const QList<QStringList> back = SpreadsheetEngine::open(path)->sheetTexts(1);
        QCOMPARE(back, (QList<QStringList>{{"bhh", "bhmc", "cost", "nf"},
                                            {"0012", " 王五 ", "23.8", "2026"},
                                            {"1-101", "_x0041_赵<六>&", "100", ""}}));
        auto book = SpreadsheetEngine::open(path);
        // In row 2, "0012" and "2026" must be text, while the cost column must be a number in both
        // data rows.
        QVERIFY(!book->cellIsNumber(2, 1));
        QVERIFY(!book->cellIsNumber(2, 4));
        QVERIFY(book->cellIsNumber(2, 3));
        QVERIFY(book->cellIsNumber(3, 3));
    }

    void historyExportCsv()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("历史.csv"));
        Rows rows({{"0012", "王五", 23.8, "2026"}, {"1-101", "赵六", qlonglong(100), QVariant()}});
        WorkbookExport::fileWriter()(path, rows);
        // 23.8 is written as it is, with no padding to two decimals. Text that starts with a digit
        // is wrapped as ="…", and the null value becomes "".
        QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF\"bhh\",\"bhmc\",\"cost\",\"nf\"\r\n"
                                           "\"=\"\"0012\"\"\",\"王五\",23.8,\"=\"\"2026\"\"\"\r\n"
                                           "\"=\"\"1-101\"\"\",\"赵六\",100,\"\"\r\n"));
    }
};

QTEST_MAIN(TestListFiles)
#include "test_listfiles.moc"
