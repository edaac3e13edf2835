// Which cells of a list are numbers is decided by the column's title, never
// by the look of the text.
#include "sheet/rowsheet.h"

#include <QtTest>

using RowSheet::Kind;

namespace {

// "T", "N", "M" per cell.
QString letters(const QList<Kind> &kinds, qsizetype width)
{
    QString out;
    for (qsizetype c = 0; c < width; ++c) {
        // A row whose kinds list is shorter than its cells gets 'T' for each missing cell. So the
        // string always has one letter per cell, and an empty row gives "".
        const Kind k = c < kinds.size() ? kinds[c] : Kind::Text;
        out += k == Kind::Money ? u'M' : k == Kind::Number ? u'N' : u'T';
    }
    return out;
}

} // namespace

// Column kinds are decided only by the recognized titles of a title row: money columns give M,
// number columns N, everything else T.
class TestColumnKinds : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("expected");   // one string of T/N/M per row
        // The data row gets N under 欠费月数 and M under 欠费金额, while "0012" under 户号 stays T. In the
        // total row the empty cell under 欠费月数 is still N: the kind follows the column, not the
        // text.
        QTest::newRow("arrears list") << QList<QStringList>{
            {"欠费查询 2026年10月"},
            {"社区", "户号", "户名", "欠费月数", "欠费金额", "欠费月份"},
            {"温州", "0012", "张三", "2", "3.50", "2026年09月、2026年10月"},
            {"合计", "1户", "2张收据", "", "3.50"},
        } << QStringList{"T", "TTTTTT", "TTTNMT", "TTTNM"};
        // A second title row starts new kinds. 金额 is the third column in the first table but the
        // fourth in the second, so "70.50" and "23.80" both come out M.
        QTest::newRow("two tables, one below the other") << QList<QStringList>{
            {"收费日报"},
            {"收款方式", "笔数", "金额"},
            {"现金", "3", "70.50"},
            {},
            {"收款时间", "收款人", "收款方式", "金额", "收据号"},
            {"2026-12-13 09:01", "李珍", "现金", "23.80", "NO.00000012"},
        } << QStringList{"T", "TTT", "TNM", "", "TTTTT", "TTTMT"};
        // "12" and "3.5" come before the title row and stay text. After it, 本月电表数 makes "1250.5" a
        // number.
        QTest::newRow("rows above any titles stay text") << QList<QStringList>{
            {"12", "3.5"},
            {"户号", "本月电表数"},
            {"0012", "1250.5"},
        } << QStringList{"TT", "TT", "TN"};
        // A single recognized title (户号) beside an unrecognized one does not make a title row, so
        // "5" stays T.
        QTest::newRow("one known title is not a row of titles") << QList<QStringList>{
            {"户号", "备注"},
            {"0012", "5"},
        } << QStringList{"TT", "TT"};
        // 户号 and 金额 are enough for a title row. The unrecognized 备注 column stays text even though
        // it holds "0012".
        QTest::newRow("unknown title beside known ones: text") << QList<QStringList>{
            {"户号", "金额", "备注"},
            {"1-101", "12", "0012"},
        } << QStringList{"TTT", "TMT"};
        // Spaces around a title are ignored when it is matched: " 户号" and "金额 " still give TM.
        QTest::newRow("titles with spaces around") << QList<QStringList>{
            {" 户号", "金额 "},
            {"0012", "3.50"},
        } << QStringList{"TT", "TM"};
    }

    void kinds()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, expected);
        const QList<QList<Kind>> kinds = RowSheet::Columns::standard().kindsOf(rows);
        QCOMPARE(kinds.size(), rows.size());
        QStringList got;
        for (qsizetype i = 0; i < rows.size(); ++i)
            got << letters(kinds[i], rows[i].size());
        QCOMPARE(got, expected);
    }

    // A caller's own table: its titles decide, the standard ones do not.
    void ownTable()
    {
        // This table has no 金额, so "3.50" stays T. with() adds 金额 as money, giving TNM. An empty
        // Columns makes every cell text.
        const RowSheet::Columns own{{QStringLiteral("编号"), Kind::Text}, {QStringLiteral("读数"), Kind::Number}};
        const QList<QStringList> rows{{"编号", "读数", "金额"}, {"0012", "7", "3.50"}};
        QCOMPARE(letters(own.kindsOf(rows).at(1), 3), QStringLiteral("TNT"));
        const RowSheet::Columns more = own.with({{QStringLiteral("金额"), Kind::Money}});
        QCOMPARE(letters(more.kindsOf(rows).at(1), 3), QStringLiteral("TNM"));
        QCOMPARE(letters(RowSheet::Columns().kindsOf(rows).at(1), 3), QStringLiteral("TTT"));
    }

    void plainNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<double>("value");
        // Accepted: digits with an optional minus sign and point, so "0012" reads as 12 and ".5"
        // as 0.5. Rejected: an inner hyphen, an exponent, a grouping comma, an inner space, or
        // nothing at all.
        QTest::newRow("integer") << "12" << true << 12.0;
        QTest::newRow("leading zeros") << "0012" << true << 12.0;
        QTest::newRow("two decimals") << "3.50" << true << 3.5;
        QTest::newRow("negative") << "-23.8" << true << -23.8;
        QTest::newRow("point first") << ".5" << true << 0.5;
        QTest::newRow("household number") << "1-101" << false << 0.0;
        QTest::newRow("exponent") << "1e5" << false << 0.0;
        QTest::newRow("grouped") << "1,250.5" << false << 0.0;
        QTest::newRow("blank inside") << "1 2" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }

    void plainNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(RowSheet::plainNumber(text, &v), plain);
        // The value is compared only when the text is accepted; for rejected text nothing is
        // checked about it.
        if (plain)
            QCOMPARE(v, value);
    }
};

QTEST_MAIN(TestColumnKinds)
#include "test_columnkinds.moc"
