// 批量收费: a bank's or a payment platform's statement read into lines,
// each line matched to the household that paid, and the matched lines
// recorded at once; the same statement imported again records nothing.
#include "common/apperror.h"
#include "data/accountstore.h"
#include "data/demodm.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/statementimport.h"
#include "sheet/sheetcells.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

using StatementImport::Status;

// Registers Status with Qt's meta-type system so a Status can be held in a QVariant, which QTest
// data columns and QCOMPARE need for their values.
Q_DECLARE_METATYPE(StatementImport::Status)

namespace {

// Category given to every stored bill; refOwed joins payments to bills on both the receipt number
// and this category.
const QString kCat = QStringLiteral("销售单");
// A fixed "today" handed to match, so that a line dated after it (2024-05-10 below) is a problem
// whatever day the tests run.
const QDate kToday(2024, 4, 1);

// Counter behind each bill's receipt number; it is never reset, so numbers stay unique across all
// tests of a run.
int g_serial = 0;

// Stores one unpaid bill for a household. The receipt number is the counter padded to eight
// digits, e.g. 1 -> "00000001". Cents become yuan, e.g. 7000 -> 70.0. The date comes from the
// month, e.g. "01" -> "2024-01-01".
void storeBill(const QString &hm, const QString &hh, const QString &yf, qint64 cents)
{
    ReceiptRow row;
    row.sjxh = QString::number(++g_serial).rightJustified(8, QLatin1Char('0'));
    row.lbmc = kCat;
    row.cmc = QStringLiteral("东区");
    row.bhh = hh;
    row.bhmc = hm;
    row.nf = QStringLiteral("2024");
    row.yf = yf;
    row.cost = double(cents) / 100.0;
    row.fkzt = ReceiptTerms::kUnpaid;
    row.rq = QStringLiteral("2024-") + yf + QStringLiteral("-01");
    Receipts::insert(DemoDM(), row);
}

// Adds a household to hhb by number, name and area; the receipt-only payer below is deliberately
// never added here.
void addHousehold(const QString &hh, const QString &hm, const QString &cmc = QStringLiteral("东区"))
{
    TestSql::exec(QStringLiteral("insert into hhb (hh, hm, cmc) values (:hh, :hm, :cmc)"),
                  {{"hh", hh}, {"hm", hm}, {"cmc", cmc}});
}

// Rounds instead of truncating, so a sum read back as 80.049999… gives 8005 and not 8004.
qint64 centsOf(const QVariant &v)
{
    return qRound64(v.toDouble() * 100);
}

// The table name is spliced into the SQL, so it is only ever given literal table names.
qint64 count(const QString &table)
{
    return TestSql::value(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

// The reference sums over the rows: what the household's bills still owe,
// and its balance.
qint64 refOwed(const QString &hm)
{
    // coalesce makes a household with no bills count as 0 instead of null.
    const qint64 billed = centsOf(TestSql::value(
        QStringLiteral("select coalesce(sum(cost), 0) from P_ORDERD where bhmc = :hm"), {{"hm", hm}}));
    // Only payments whose receipt number and category both match one of this household's bills are
    // counted.
    const qint64 paid = centsOf(TestSql::value(
        QStringLiteral("select coalesce(sum(p.je), 0) from skjlb p join P_ORDERD r on p.sjxh = r.sjxh and p.lbmc = r.lbmc"
                       " where r.bhmc = :hm"),
        {{"hm", hm}}));
    // E.g. bills of 70.00 and 80.00 with 70.00 paid: 15000 - 7000 = 8000 still owed.
    return billed - paid;
}

qint64 refBalance(const QString &hm)
{
    // The balance is the sum of every zhmx entry under the household's name, 0 if there are none.
    return centsOf(TestSql::value(QStringLiteral("select coalesce(sum(je), 0) from zhmx where hm = :hm"), {{"hm", hm}}));
}

// Puts a bank title row, an account row and the heading row above the given rows, so the first
// given row is sheet row 4. Each row must follow the six headings: date, payer, paid out, paid in,
// balance, remark.
QList<QStringList> statementCells(const QList<QStringList> &rows)
{
    QList<QStringList> cells;
    cells << QStringList{QStringLiteral("中国某某银行 账户明细")}
          << QStringList{QStringLiteral("账号：6222 0000 1111"), QString(), QStringLiteral("期间：2024-03")}
          << QStringList{QStringLiteral("交易日期"), QStringLiteral("对方户名"), QStringLiteral("支出金额"),
                         QStringLiteral("收入金额"), QStringLiteral("账户余额"), QStringLiteral("附言")};
    for (const QStringList &r : rows)
        cells << r;
    return cells;
}

// Two decimals, e.g. 12345 -> "123.45", as the statement's amount text.
QString yuanText(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// Builds CSV bytes in UTF-8 with CRLF endings. A cell is quoted only when it holds an ASCII comma,
// e.g. 1,080.00 becomes "1,080.00" in quotes. A full-width "，" is left unquoted.
QByteArray csvOf(const QList<QStringList> &cells)
{
    QString text;
    for (const QStringList &r : cells) {
        QStringList quoted;
        for (const QString &c : r)
            quoted << (c.contains(QLatin1Char(',')) ? QLatin1Char('"') + c + QLatin1Char('"') : c);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace

// Qt test class: each private slot is a test, and each slot ending in _data feeds rows to the slot
// of the same name.
class TestStatementImport : public QObject
{
    Q_OBJECT

private slots:
    // The headings a statement may name its columns by, found below the
    // bank's title rows; the line read from the row under them.
    void headingVariants_data()
    {
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<qint64>("cents");

        // Expected cents follow from the amount text, e.g. "1,234.50" -> 123450 and "¥66.00" ->
        // 6600; only the income column counts when both money columns are present.
        QTest::newRow("日期 付款人 金额 备注") << QStringList{"日期", "付款人", "金额", "备注"}
                                            << QStringList{"2024-03-05", "张三", "80.00", "1001电费"} << "张三"
                                            << "1001电费" << qint64(8000);
        QTest::newRow("bank: 收入金额 beside 支出金额")
            << QStringList{"交易日期", "对方户名", "支出金额", "收入金额", "余额", "附言"}
            << QStringList{"2024-03-05", "李四", "", "120.50", "9999.00", "水费"} << "李四" << "水费" << qint64(12050);
        QTest::newRow("wechat: 交易时间 付款方 交易金额 用途")
            << QStringList{"交易时间", "交易类型", "付款方", "交易金额(元)", "用途"}
            << QStringList{"2024-03-05 10:20:00", "转账", "王五", "¥66.00", "房租"} << "王五" << "房租" << qint64(6600);
        QTest::newRow("入账时间 对方名称 入账金额 摘要")
            << QStringList{"序号", "入账时间", "对方名称", "入账金额", "摘要"}
            << QStringList{"1", "20240305", "赵六", "1,234.50", "1002"} << "赵六" << "1002" << qint64(123450);
        // Headings with inner blanks and a full-width unit suffix must still be recognised; a bare
        // "5" reads as 500 cents and an empty remark stays empty.
        QTest::newRow("blanks in headings") << QStringList{" 日 期 ", "付款人", "金 额（元）", "附言"}
                                            << QStringList{"2024/3/5", "钱七", "5", ""} << "钱七" << "" << qint64(500);
    }
    void headingVariants()
    {
        QFETCH(QStringList, headings);
        QFETCH(QStringList, row);
        QFETCH(QString, payer);
        QFETCH(QString, remark);
        QFETCH(qint64, cents);
        // Title row, empty row, headings as the third row, data as the fourth. headingRow and
        // Line::row are 1-based sheet rows, hence 3 and 4.
        const QList<QStringList> cells{{QStringLiteral("某银行对账单")}, {}, headings, row};
        const StatementImport::Parsed p = StatementImport::parse(cells);
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        QCOMPARE(p.headingRow, 3);
        QCOMPARE(p.lines.size(), 1);
        const StatementImport::Line &l = p.lines.first();
        QVERIFY2(l.problem.isEmpty(), qPrintable(l.problem));
        QCOMPARE(l.row, 4);
        QCOMPARE(l.date, QDate(2024, 3, 5));
        QCOMPARE(l.payer, payer);
        QCOMPARE(l.remark, remark);
        QCOMPARE(l.cents, cents);
    }

    void noHeadings()
    {
        // Rows that never carry a recognisable heading: parse reports an error and reads no lines
        // at all.
        const QList<QStringList> cells{{QStringLiteral("张三"), QStringLiteral("80")},
                                       {QStringLiteral("李四"), QStringLiteral("90")}};
        const StatementImport::Parsed p = StatementImport::parse(cells);
        QVERIFY(!p.error.isEmpty());
        QVERIFY(p.lines.isEmpty());
    }

    // Each row under the headings: a line with its date (and time) and
    // amount, a row that is no incoming money (skipped), or a row that
    // cannot be read (kept with its problem).
    void rowValues_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("outcome");   // line, skipped, problem
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<qint64>("cents");

        const QDate d(2024, 3, 5);
        QTest::newRow("iso") << "2024-03-05" << "80" << "line" << d << QTime() << qint64(8000);
        QTest::newRow("slashes, no zeros") << "2024/3/5" << "80.5" << "line" << d << QTime() << qint64(8050);
        QTest::newRow("with time") << "2024-03-05 10:20:00" << "80.05" << "line" << d << QTime(10, 20) << qint64(8005);
        QTest::newRow("compact") << "20240305" << "1,234.50" << "line" << d << QTime() << qint64(123450);
        QTest::newRow("chinese") << "2024年3月5日" << "￥80.00" << "line" << d << QTime() << qint64(8000);
        QTest::newRow("yen sign, plus") << "2024-03-05" << "+¥1,000" << "line" << d << QTime() << qint64(100000);
        // Trailing zeros beyond the cent are accepted, e.g. "80.500" -> 8050, while "80.505" below
        // is a problem because it holds part of a cent.
        QTest::newRow("trailing zeros") << "2024-03-05" << "80.500" << "line" << d << QTime() << qint64(8050);
        // Zero, outgoing, empty and total rows are not incoming money, so they are skipped rather
        // than kept as problems.
        QTest::newRow("zero") << "2024-03-05" << "0.00" << "skipped" << QDate() << QTime() << qint64(0);
        QTest::newRow("paid out") << "2024-03-05" << "-80.00" << "skipped" << QDate() << QTime() << qint64(0);
        QTest::newRow("no amount") << "2024-03-05" << "" << "skipped" << QDate() << QTime() << qint64(0);
        QTest::newRow("total row") << "合计" << "9,999.00" << "skipped" << QDate() << QTime() << qint64(0);
        QTest::newRow("amount unreadable") << "2024-03-05" << "八十元" << "problem" << QDate() << QTime() << qint64(0);
        QTest::newRow("part of a cent") << "2024-03-05" << "80.505" << "problem" << QDate() << QTime() << qint64(0);
        QTest::newRow("date unreadable") << "昨天" << "80" << "problem" << QDate() << QTime() << qint64(0);
        QTest::newRow("no such day") << "2024-02-30" << "80" << "problem" << QDate() << QTime() << qint64(0);
        QTest::newRow("no date") << "" << "80" << "problem" << QDate() << QTime() << qint64(0);
    }
    void rowValues()
    {
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, outcome);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(qint64, cents);
        // Headings are row 1, the row under test is row 2, an empty row 3, and a valid one-yuan
        // line from 李四 is row 4. That last line proves reading goes on past the blank row whatever
        // row 2 was.
        const QList<QStringList> cells{{QStringLiteral("日期"), QStringLiteral("付款人"), QStringLiteral("金额"), QStringLiteral("备注")},
                                       {date, QStringLiteral("张三"), amount, QStringLiteral("1001")},
                                       {},
                                       {QStringLiteral("2024-03-06"), QStringLiteral("李四"), QStringLiteral("1"), QString()}};
        const StatementImport::Parsed p = StatementImport::parse(cells);
        // The blank row is skipped; the row after it is read.
        QVERIFY(!p.lines.isEmpty());
        QCOMPARE(p.lines.last().payer, QStringLiteral("李四"));
        // A skipped test row leaves only 李四's line; skipped counts it and the blank row, 2.
        if (outcome == QLatin1String("skipped")) {
            QCOMPARE(p.lines.size(), 1);
            QCOMPARE(p.skipped, 2);
            return;
        }
        // A line that is read, even one with a problem, is kept, so two lines remain and only the
        // blank row is skipped.
        QCOMPARE(p.lines.size(), 2);
        QCOMPARE(p.skipped, 1);
        const StatementImport::Line &l = p.lines.first();
        QCOMPARE(l.row, 2);
        if (outcome == QLatin1String("problem")) {
            QVERIFY(!l.problem.isEmpty());
            return;
        }
        QVERIFY2(l.problem.isEmpty(), qPrintable(l.problem));
        QCOMPARE(l.date, day);
        QCOMPARE(l.time, time);
        QCOMPARE(l.cents, cents);
    }

    // Identical transfers of one day are two payments: their fingerprints
    // differ by their order; any other difference changes it too.
    void fingerprints()
    {
        // Rows 2 and 3 are identical. Each later row differs from row 2 in exactly one field:
        // amount, date, payer, remark.
        const QList<QStringList> cells{
            {QStringLiteral("日期"), QStringLiteral("付款人"), QStringLiteral("金额"), QStringLiteral("备注")},
            {QStringLiteral("2024-03-05"), QStringLiteral("张三"), QStringLiteral("80"), QStringLiteral("1001")},
            {QStringLiteral("2024-03-05"), QStringLiteral("张三"), QStringLiteral("80"), QStringLiteral("1001")},
            {QStringLiteral("2024-03-05"), QStringLiteral("张三"), QStringLiteral("80.01"), QStringLiteral("1001")},
            {QStringLiteral("2024-03-06"), QStringLiteral("张三"), QStringLiteral("80"), QStringLiteral("1001")},
            {QStringLiteral("2024-03-05"), QStringLiteral("张四"), QStringLiteral("80"), QStringLiteral("1001")},
            {QStringLiteral("2024-03-05"), QStringLiteral("张三"), QStringLiteral("80"), QStringLiteral("1002")}};
        const StatementImport::Parsed p = StatementImport::parse(cells);
        QCOMPARE(p.lines.size(), 6);
        QSet<QString> prints;
        for (const StatementImport::Line &l : p.lines)
            prints.insert(StatementImport::fingerprint(l));
        // Six distinct fingerprints: the identical pair is told apart only by its order in the
        // statement.
        QCOMPARE(prints.size(), 6);
        // The same statement read again gives the same fingerprints.
        const StatementImport::Parsed again = StatementImport::parse(cells);
        // Fingerprints must be deterministic across parses, since recognising an already imported
        // statement rests on them.
        for (int i = 0; i < p.lines.size(); ++i)
            QCOMPARE(StatementImport::fingerprint(again.lines[i]), StatementImport::fingerprint(p.lines[i]));
    }

    // Chinese banks save their statements in GBK: read the same as UTF-8.
    void gbkCsv()
    {
        // One amount holds an ASCII comma, so csvOf quotes it. One remark holds a full-width
        // comma, which must stay inside the cell.
        const QList<QStringList> cells = statementCells(
            {{QStringLiteral("2024-03-05"), QStringLiteral("张三"), QString(), QStringLiteral("1,080.00"),
              QStringLiteral("5,000.00"), QStringLiteral("户号1001 三月电费")},
             {QStringLiteral("2024/3/6"), QStringLiteral("欧阳娜娜"), QString(), QStringLiteral("¥66.60"),
              QStringLiteral("5,066.60"), QStringLiteral("物业费，水费")}});
        const QByteArray utf8 = csvOf(cells);
        // GB18030 is a superset of GBK, so it encodes these characters as a GBK statement would.
        QStringEncoder toGbk("GB18030");
        const QByteArray gbk = toGbk.encode(QString::fromUtf8(utf8));
        QVERIFY(!toGbk.hasError());
        QVERIFY(gbk != utf8);
        // A strict UTF-8 decode must fail on the GBK bytes, so parseCsv can only match the UTF-8
        // result by telling the encodings apart.
        QStringDecoder strict(QStringDecoder::Utf8);
        const QString asUtf8 = strict.decode(gbk);
        Q_UNUSED(asUtf8);
        QVERIFY2(strict.hasError(), "the GBK bytes should not pass for UTF-8");

        const QList<QStringList> fromUtf8 = SheetCells::parseCsv(utf8);
        const QList<QStringList> fromGbk = SheetCells::parseCsv(gbk);
        QCOMPARE(fromGbk, fromUtf8);
        // Parsing also strips csvOf's quotes, giving back exactly the cells built above.
        QCOMPARE(fromUtf8, cells);
        const StatementImport::Parsed p = StatementImport::parse(fromGbk);
        QCOMPARE(p.lines.size(), 2);
        QCOMPARE(p.lines[0].payer, QStringLiteral("张三"));
        QCOMPARE(p.lines[0].cents, qint64(108000));
        QCOMPARE(p.lines[1].remark, QStringLiteral("物业费，水费"));
        QCOMPARE(p.lines[1].cents, qint64(6660));
    }

    // A statement of 200 lines of every kind against households with one
    // or two bills: the statuses come out as built; recorded, every
    // household's bills and balance are what the money makes them; the same
    // statement again records nothing.
    void wholeStatement()
    {
        TestDatabase db;
        // Recording needs a clerk; allOrNothing shows a finance operator is refused.
        AsOperator clerk(QStringLiteral("收款员甲"));
        // Fixed seed, so the bill amounts, and with them every expected status, are the same on
        // each run.
        QRandomGenerator random(20240305);

        struct House
        {
            QString hh;
            QString hm;
            qint64 owed = 0;
        };
        QList<House> houses;
        // Households 1001–1060 named 住户00–住户59: even i in 东区 with one bill, odd i in 西区 with two
        // (months 01 and 02).
        for (int i = 0; i < 60; ++i) {
            House h{QString::number(1001 + i), QStringLiteral("住户%1").arg(i, 2, 10, QLatin1Char('0')), 0};
            addHousehold(h.hh, h.hm, i % 2 ? QStringLiteral("西区") : QStringLiteral("东区"));
            const int bills = 1 + i % 2;
            for (int b = 0; b < bills; ++b) {
                // bounded(20000) gives 0–19999, so each bill is 5000–24999 cents.
                const qint64 cents = 5000 + random.bounded(20000);
                storeBill(h.hm, h.hh, QStringLiteral("0%1").arg(b + 1), cents);
                h.owed += cents;
            }
            houses << h;
        }
        // Two households of one name, and one kept only on its receipts.
        const QString twin = QStringLiteral("王同名");
        addHousehold(QStringLiteral("2001"), twin, QStringLiteral("东区"));
        addHousehold(QStringLiteral("2002"), twin, QStringLiteral("西区"));
        storeBill(twin, QStringLiteral("2001"), QStringLiteral("01"), 7000);
        storeBill(twin, QStringLiteral("2002"), QStringLiteral("01"), 8000);
        const QString onReceipts = QStringLiteral("只有收据");
        storeBill(onReceipts, QStringLiteral("3001"), QStringLiteral("02"), 4321);

        struct Expect
        {
            Status status;
            QString hm;
        };
        QList<QStringList> rows;
        QList<Expect> expected;   // one per line read (not for the skipped rows)
        QHash<QString, qint64> tendered;
        int day = 1;
        // Each call adds one income row and its expected outcome. The day steps 2, 3, … 28, 1, …,
        // since day % 28 + 1 starting from 1 gives 2. The balance cell is filler. Only Matched
        // lines add to the household's tendered money.
        const auto add = [&](const QString &payer, qint64 cents, const QString &remark, Status status,
                             const QString &hm = QString()) {
            day = day % 28 + 1;
            rows << QStringList{QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0')), payer, QString(),
                                yuanText(cents), QStringLiteral("1,000.00"), remark};
            expected.append({status, hm});
            if (status == Status::Matched)
                tendered[hm] += cents;
        };
        // An owed sum can reach 49998 cents, so this guards that 12345 never equals a debt and the
        // name lines below cannot match by amount.
        for (const House &h : houses)
            QVERIFY(h.owed != 12345);

        // The name with an amount that is not what is owed (before any
        // line pays it): unmatched.
        for (int i = 0; i < 20; ++i)
            add(houses[i].hm, 12345, QStringLiteral("电费"), Status::Unmatched);
        // The number in the remark, any amount: exactly, less, more.
        for (int i = 0; i < 40; ++i) {
            // i % 3 picks exact, 1000 short or 5000 over, e.g. owed 8000 -> 8000, 7000 or 13000.
            // The payer 家属i is unknown, so only the number in the remark can match.
            const qint64 cents = i % 3 == 0 ? houses[i].owed : i % 3 == 1 ? houses[i].owed - 1000 : houses[i].owed + 5000;
            // The number appears in two forms: followed by a space, or followed by 号.
            const QString remark = i % 2 ? QStringLiteral("户号%1 电费").arg(houses[i].hh)
                                         : QStringLiteral("%1号三月水电").arg(houses[i].hh);
            add(QStringLiteral("家属%1").arg(i), cents, remark, Status::Matched, houses[i].hm);
        }
        // The name and exactly what is owed.
        for (int i = 40; i < 60; ++i)
            add(houses[i].hm, houses[i].owed, QStringLiteral("物业缴费"), Status::Matched, houses[i].hm);
        // Two identical transfers of one day, by number: two payments.
        for (int i = 20; i < 30; ++i) {
            const int d = day % 28 + 1;
            for (int twice = 0; twice < 2; ++twice) {
                rows << QStringList{QStringLiteral("2024-03-%1").arg(d, 2, 10, QLatin1Char('0')), QStringLiteral("同一人"),
                                    QString(), QStringLiteral("300.00"), QString(), QStringLiteral("预交 %1").arg(houses[i].hh)};
                expected.append({Status::Matched, houses[i].hm});
                tendered[houses[i].hm] += 30000;
            }
        }
        // The name two households share, with what they owe; two numbers
        // of different households in one remark.
        for (int i = 0; i < 5; ++i)
            add(twin, 15000, QStringLiteral("水电费"), Status::Ambiguous);
        for (int i = 0; i < 5; ++i)
            add(QStringLiteral("某人"), 5000, QStringLiteral("%1和%2").arg(houses[i].hh, houses[i + 1].hh), Status::Ambiguous);
        // Kept only on its receipts, by name and amount.
        add(onReceipts, 4321, QString(), Status::Matched, onReceipts);
        // A number inside a longer number is no household number.
        for (int i = 0; i < 10; ++i)
            add(QStringLiteral("商户"), 100 + i, QStringLiteral("订单9%1 7").arg(houses[i].hh).remove(QLatin1Char(' ')),
                Status::Unmatched);
        // Rows that cannot be read, and rows that are no money coming in.
        rows << QStringList{QStringLiteral("2024-03-32"), QStringLiteral("张某"), QString(), QStringLiteral("80"), QString(), QString()};
        expected.append({Status::Problem, {}});
        rows << QStringList{QStringLiteral("2024-03-10"), QStringLiteral("张某"), QString(), QStringLiteral("八十"), QString(), QString()};
        expected.append({Status::Problem, {}});
        rows << QStringList{QStringLiteral("2024-05-10"), QStringLiteral("张某"), QString(), QStringLiteral("80"), QString(),
                            houses[0].hh};
        expected.append({Status::Problem, {}});   // after today
        // Only money paid out, with no income, is skipped; so are the zero row and the empty row.
        // That makes the three skipped rows checked after parsing.
        rows << QStringList{QStringLiteral("2024-03-10"), QStringLiteral("电费代扣"), QStringLiteral("50.00"), QString(),
                            QString(), houses[0].hh};
        rows << QStringList{QStringLiteral("2024-03-10"), QStringLiteral("张某"), QString(), QStringLiteral("0.00"), QString(), QString()};
        rows << QStringList{};
        // Unknown payers fill the statement to 200 lines.
        while (rows.size() < 200)
            add(QStringLiteral("陌生人%1").arg(rows.size()), 1000 + rows.size(), QStringLiteral("转账"), Status::Unmatched);
        // One unknown payer's money is put to a household by hand.
        const int handRow = 3 + int(rows.size());   // the last row, after the three title rows
        // Household 50 was already matched by name for exactly what it owes, so money put to it by
        // hand can only go to its balance.
        const House &handTo = houses[50];

        const QList<QStringList> cells = statementCells(rows);
        const StatementImport::Parsed parsed = StatementImport::parse(cells);
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        QCOMPARE(parsed.skipped, 3);
        QCOMPARE(parsed.lines.size(), expected.size());

        const QList<StatementImport::Match> matches = StatementImport::match(DemoDM(), parsed.lines, kToday);
        QCOMPARE(matches.size(), expected.size());
        QHash<Status, int> counted;
        for (int i = 0; i < matches.size(); ++i) {
            const StatementImport::Match &m = matches[i];
            const QString where = QStringLiteral("row %1 (%2, %3): %4 %5")
                                      .arg(m.line.row)
                                      .arg(m.line.payer, m.line.remark, StatementImport::statusText(m.status), m.reason);
            // Statuses and households must match the expected list in order, one Match per parsed
            // line.
            QVERIFY2(m.status == expected[i].status, qPrintable(where));
            QVERIFY2(m.hm == expected[i].hm, qPrintable(where + QStringLiteral(" -> ") + m.hm));
            // Every ambiguous case built here names exactly two candidates.
            if (m.status == Status::Ambiguous)
                QVERIFY2(m.candidates.size() == 2, qPrintable(m.candidates.join(QLatin1Char(';'))));
            ++counted[m.status];
        }
        QCOMPARE(matches.last().line.row, handRow);
        QCOMPARE(matches.last().status, Status::Unmatched);

        // assignRefusal returns refusal text for a name with no household, and none for a
        // household in hhb or one known only from its receipts.
        QVERIFY(StatementImport::assignRefusal(DemoDM(), QStringLiteral("没有这户")).size() > 0);
        QVERIFY(StatementImport::assignRefusal(DemoDM(), handTo.hm).isEmpty());
        QVERIFY(StatementImport::assignRefusal(DemoDM(), onReceipts).isEmpty());

        const qint64 handCents = matches.last().line.cents;
        const qint64 handBalanceBefore = refBalance(handTo.hm);
        // Maps a 1-based sheet row to the household name its money is put to.
        QHash<int, QString> byHand{{handRow, handTo.hm}};
        const StatementImport::Result done =
            StatementImport::record(DemoDM(), matches, QStringLiteral("银行转账"), byHand);
        // Only Matched lines and the one hand-assigned line are recorded; Unmatched, Ambiguous and
        // Problem lines are not.
        QCOMPARE(done.recorded, counted[Status::Matched] + 1);
        // Each recorded line leaves exactly one drjl row and one skjyb row.
        QCOMPARE(count(QStringLiteral("drjl")), qint64(done.recorded));
        QCOMPARE(count(QStringLiteral("skjyb")), qint64(done.recorded));
        // All recorded money: the hand amount plus every matched amount, including the
        // receipt-only payer's.
        qint64 sum = handCents;
        for (auto it = tendered.cbegin(); it != tendered.cend(); ++it)
            sum += it.value();
        QCOMPARE(done.cents, sum);
        QCOMPARE(centsOf(TestSql::value(QStringLiteral("select sum(je) from drjl"))), sum);

        // Each household: its bills paid as far as the money went, the rest
        // in its balance.
        for (const House &h : houses) {
            const qint64 in = tendered.value(h.hm) + (h.hm == handTo.hm ? handCents : 0);
            // The money covers bills up to what is owed, and the rest goes to the balance. E.g.
            // owed 8000: 13000 in gives 0 owed and 5000 balance, while 7000 gives 1000 owed and 0
            // balance. For the hand household only its matched money is counted against bills.
            const qint64 toBills = h.hm == handTo.hm ? std::min(tendered.value(h.hm), h.owed) : std::min(in, h.owed);
            QVERIFY2(refOwed(h.hm) == h.owed - toBills,
                     qPrintable(QStringLiteral("%1 owes %2").arg(h.hm).arg(refOwed(h.hm))));
            QVERIFY2(refBalance(h.hm) == in - toBills,
                     qPrintable(QStringLiteral("%1 balance %2").arg(h.hm).arg(refBalance(h.hm))));
            const QVariantList states = TestSql::column(
                QStringLiteral("select fkzt from P_ORDERD where bhmc = :hm"), {{"hm", h.hm}});
            // Fully covered bills must read paid and untouched ones unpaid; partly covered
            // households are not checked bill by bill.
            for (const QVariant &s : states) {
                if (toBills == h.owed)
                    QCOMPARE(s.toString(), ReceiptTerms::kPaid);
                else if (toBills == 0)
                    QCOMPARE(s.toString(), ReceiptTerms::kUnpaid);
            }
        }
        // The hand amount lands whole in household 50's balance.
        QCOMPARE(refBalance(handTo.hm) - handBalanceBefore, handCents);
        QCOMPARE(refOwed(onReceipts), qint64(0));
        // The ambiguous twin lines recorded nothing, so 7000 + 8000 is still owed.
        QCOMPARE(refOwed(twin), qint64(15000));
        // The money's day is the statement's, at noon, by the method chosen.
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from skjlb where skfs <> :m or sksj not like '2024-03-%12:00:00'"),
                                {{"m", QStringLiteral("银行转账")}})
                     .toLongLong(),
                 qint64(0));

        // The same statement again: every recorded line is known, nothing
        // is recorded twice, neither from a new preview nor from the old one.
        const QStringList tables{QStringLiteral("skjlb"), QStringLiteral("zhmx"), QStringLiteral("drjl"), QStringLiteral("skjyb")};
        QHash<QString, qint64> before;
        for (const QString &t : tables)
            before[t] = count(t);
        const QList<StatementImport::Match> again =
            StatementImport::match(DemoDM(), StatementImport::parse(cells).lines, kToday);
        int known = 0;
        for (int i = 0; i < again.size(); ++i) {
            // A line was recorded if it was Matched or was the hand row. Exactly those must come
            // back AlreadyRecorded, no other line.
            const bool wasRecorded = expected[i].status == Status::Matched || again[i].line.row == handRow;
            QVERIFY2((again[i].status == Status::AlreadyRecorded) == wasRecorded,
                     qPrintable(QStringLiteral("row %1: %2").arg(again[i].line.row).arg(StatementImport::statusText(again[i].status))));
            known += again[i].status == Status::AlreadyRecorded;
        }
        QCOMPARE(known, done.recorded);
        const StatementImport::Result second = StatementImport::record(DemoDM(), again, QStringLiteral("银行转账"), byHand);
        QCOMPARE(second.recorded, 0);
        // The old preview still marks lines Matched, yet recording it adds nothing: record checks
        // the database, not only the statuses it is handed.
        const StatementImport::Result stale = StatementImport::record(DemoDM(), matches, QStringLiteral("银行转账"), byHand);
        QCOMPARE(stale.recorded, 0);
        for (const QString &t : tables)
            QVERIFY2(count(t) == before[t], qPrintable(t));
    }

    // One line that cannot be recorded records none: the statement is one
    // act; a clerk's role is needed and a method of the transfers.
    void allOrNothing()
    {
        TestDatabase db;
        // 甲 owes 5000 on one bill; 乙 has no bills.
        addHousehold(QStringLiteral("1001"), QStringLiteral("甲"));
        addHousehold(QStringLiteral("1002"), QStringLiteral("乙"));
        storeBill(QStringLiteral("甲"), QStringLiteral("1001"), QStringLiteral("01"), 5000);
        // Row 2 matches by the number 1001 for exactly 50 yuan; row 3 has no number or known
        // payer, so it stays unmatched until assigned by hand.
        const QList<QStringList> cells{
            {QStringLiteral("日期"), QStringLiteral("付款人"), QStringLiteral("金额"), QStringLiteral("备注")},
            {QStringLiteral("2024-03-05"), QStringLiteral("某"), QStringLiteral("50"), QStringLiteral("1001")},
            {QStringLiteral("2024-03-05"), QStringLiteral("某"), QStringLiteral("20"), QStringLiteral("转账")}};
        const QList<StatementImport::Match> matches =
            StatementImport::match(DemoDM(), StatementImport::parse(cells).lines, kToday);
        QCOMPARE(matches[0].status, Status::Matched);
        QCOMPARE(matches[1].status, Status::Unmatched);
        const QString snapshot = TestSql::snapshot({QStringLiteral("skjlb"), QStringLiteral("zhmx"), QStringLiteral("drjl")});
        // True when record throws AppError, i.e. the whole statement is refused.
        const auto refused = [&](const QString &method, const QHash<int, QString> &byHand) {
            try {
                StatementImport::record(DemoDM(), matches, method, byHand);
            } catch (const AppError &) {
                return true;
            }
            return false;
        };
        {
            AsOperator clerk(QStringLiteral("收款员甲"));
            // The valid row 2 must not be recorded either, because row 3 is put to a household
            // that does not exist.
            QVERIFY(refused(QStringLiteral("银行转账"), {{3, QStringLiteral("没有这户")}}));
            // 现金 is refused as the method for these statement lines.
            QVERIFY(refused(QStringLiteral("现金"), {}));
        }
        {
            AsOperator finance(QStringLiteral("财务乙"), Operators::Role::Finance);
            // A finance operator is refused even with a valid method and no hand assignments.
            QVERIFY(refused(QStringLiteral("银行转账"), {}));
        }
        // None of the refused attempts left any row behind.
        QCOMPARE(TestSql::snapshot({QStringLiteral("skjlb"), QStringLiteral("zhmx"), QStringLiteral("drjl")}), snapshot);
        AsOperator clerk(QStringLiteral("收款员甲"));
        // With a clerk, 微信 and row 3 put to 乙, both lines record: 甲's 5000 clears the bill, and
        // 乙's 2000 has no bill to pay, so it all goes to the balance.
        const StatementImport::Result done =
            StatementImport::record(DemoDM(), matches, QStringLiteral("微信"), {{3, QStringLiteral("乙")}});
        QCOMPARE(done.recorded, 2);
        QCOMPARE(refOwed(QStringLiteral("甲")), qint64(0));
        QCOMPARE(refBalance(QStringLiteral("乙")), qint64(2000));
    }
};

// Generates main, running every test slot under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestStatementImport)
#include "test_statementimport.moc"
