// The collection rate page (收缴率统计): the query lists every community's
// month with the months' totals and the grand total, the chart gets the
// twelve months up to the last month asked for, the export writes those
// rows, and the print renders a PDF of them.
#include "collection/ratechart.h"
#include "collection/ratepage.h"
#include "controls.h"
#include "data/accountstore.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "recordingdialogs.h"
#include "screenshot.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "text/datetext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Every receipt gets this lbmc, and a payment names the receipt it settles as sjxh, then '|', then
// this value.
const QString kCat = QStringLiteral("销售单");

// One receipt of the test book. Amounts are kept in cents so that every total and difference is an
// exact integer.
struct Bill
{
    const char *sjxh;
    const char *cmc;
    const char *hm;
    int year;
    int month;
    qint64 cents;
    qint64 paidCents;   // paid at the desk (0: unpaid)
};

// Two communities over the year end; the chart's year up to 2024-02 also
// covers months without any bill.
const QList<Bill> &book()
{
    // Built once and returned by reference, so book()[3] always names the same bill. East's
    // December is fully paid, West's December has 2000 of 8000 paid, East's February is half paid,
    // West's February is unpaid, and 2024-01 has no bill.
    static const QList<Bill> bills{
        {"00000001", "东区", "张三", 2023, 12, 10000, 10000},
        {"00000002", "西区", "李四", 2023, 12, 8000, 2000},
        {"00000003", "东区", "张三", 2024, 2, 12050, 6025},
        {"00000004", "西区", "李四", 2024, 2, 9900, 0},
    };
    return bills;
}

// The households are inserted first, then every bill as an unpaid receipt, then the desk payments.
// Payments name receipts by sjxh and category, so they come after the inserts.
void storeBook()
{
    TestSql::exec(QStringLiteral("insert into hhb(hh, hm, cmc) values('E01', '张三', '东区'), ('W01', '李四', '西区')"));
    for (const Bill &b : book()) {
        ReceiptRow row;
        row.sjxh = QString::fromLatin1(b.sjxh);
        row.lbmc = kCat;
        row.cmc = QString::fromUtf8(b.cmc);
        // The book has only two communities, so the household is chosen to match the two hhb rows
        // inserted above.
        row.bhh = row.cmc == QStringLiteral("东区") ? QStringLiteral("E01") : QStringLiteral("W01");
        row.bhmc = QString::fromUtf8(b.hm);
        row.nf = QString::number(b.year);
        // The month is padded to two digits, so 2 becomes "02" and rq becomes "2024-02-01".
        row.yf = QString::number(b.month).rightJustified(2, QLatin1Char('0'));
        // The cost is stored in yuan, so 12050 cents becomes 120.5.
        row.cost = double(b.cents) / 100.0;
        row.fkzt = ReceiptTerms::kUnpaid;
        row.rq = row.nf + QLatin1Char('-') + row.yf + QStringLiteral("-01");
        Receipts::insert(DemoDM(), row);
    }
    AsOperator clerk(QStringLiteral("收款员甲"));
    // Only bills with paidCents above zero get a payment, all dated 2024-03-01, after every bill
    // month. West's February stays unpaid.
    for (const Bill &b : book())
        if (b.paidCents > 0)
            Accounts::pay(DemoDM(), {QString::fromUtf8(b.hm), {QString::fromLatin1(b.sjxh) + QLatin1Char('|') + kCat},
                                     b.paidCents, QStringLiteral("现金"), false, QDateTime(QDate(2024, 3, 1), QTime(9, 0))});
}

QString yuan(qint64 cents)
{
    // Cents become text with two decimals: 12050 gives "120.50" and 0 gives "0.00".
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// The rows the page must list for the community ("" for all): a row per
// bill's community and month (one bill each here), then the month's total
// when every community is listed, then the grand total.
QList<QStringList> expectedRows(const QString &cmc)
{
    QList<QStringList> out;
    qint64 billed = 0;
    qint64 paid = 0;
    // Only the months that have bills are walked, in ascending order. 2024-01 yields no row at
    // all, not even a month total.
    for (const int month : {202312, 202402}) {
        qint64 mb = 0;
        qint64 mp = 0;
        // 202402 gives "2024-02".
        const QString m = QStringLiteral("%1-%2").arg(month / 100).arg(month % 100, 2, 10, QLatin1Char('0'));
        for (const Bill &b : book()) {
            if (b.year * 100 + b.month != month || (!cmc.isEmpty() && QString::fromUtf8(b.cmc) != cmc))
                continue;
            // The rate is paid × 100 / billed with one decimal. East's February gives 6025 × 100 /
            // 12050 = "50.0%", and West's December gives 2000 × 100 / 8000 = "25.0%".
            out.append({QString::fromUtf8(b.cmc), m, yuan(b.cents), yuan(b.paidCents), yuan(b.cents - b.paidCents),
                        QString::number(double(b.paidCents) * 100.0 / double(b.cents), 'f', 1) + QLatin1Char('%')});
            mb += b.cents;
            mp += b.paidCents;
        }
        // A month total appears only when every community is listed. For December the billed total
        // is 18000 and the paid total 12000, which gives "66.7%".
        if (cmc.isEmpty())
            out.append({QStringLiteral("小计"), m, yuan(mb), yuan(mp), yuan(mb - mp),
                        QString::number(double(mp) * 100.0 / double(mb), 'f', 1) + QLatin1Char('%')});
        // The grand total accumulates even for one community. For 西区 it is billed 17900, paid
        // 2000, which gives "11.2%".
        billed += mb;
        paid += mp;
    }
    // The grand total leaves the month cell empty. Over all communities it is billed 39950, paid
    // 18025, owed "219.25", rate "45.1%".
    out.append({QStringLiteral("合计"), QString(), yuan(billed), yuan(paid), yuan(billed - paid),
                QString::number(double(paid) * 100.0 / double(billed), 'f', 1) + QLatin1Char('%')});
    return out;
}

// Reads the display text of every cell, row by row, so the comparison with expectedRows is on text
// exactly as shown.
QList<QStringList> shownRows(const TRatePage &page)
{
    const QAbstractItemModel *m = control<QTableView>(&page, "cRateTable")->model();
    QList<QStringList> out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells;
    }
    return out;
}

// The page asked for: a community and the months.
void ask(TRatePage &page, const QString &cmc, const QDate &from, const QDate &to)
{
    page.reload();
    auto *community = control<QComboBox>(&page, "cRateCommunity");
    // Index 0 stands for every community. A name missing from the list gives -1, which the next
    // check catches.
    community->setCurrentIndex(cmc.isEmpty() ? 0 : community->findText(cmc));
    QVERIFY(community->currentIndex() >= 0);
    control<QDateEdit>(&page, "cRateFrom")->setDate(from);
    control<QDateEdit>(&page, "cRateTo")->setDate(to);
    // The query runs on this click, after the community and both months are set.
    QTest::mouseClick(control<QPushButton>(&page, "cRateQuery"), Qt::LeftButton);
}

// A field of the CSV file as the cell's text: quotes, and the ="…" that
// keeps a text like a month as text, taken off.
QString csvField(QString f)
{
    // A quoted field loses its outer quotes and each doubled quote becomes one. The size test
    // stops a lone quote, which both starts and ends with '"', from being cut.
    if (f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"')) && f.size() >= 2)
        f = f.mid(1, f.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    // Runs after unquoting: the field "=""2023-12""" first becomes ="2023-12" and then 2023-12.
    if (f.startsWith(QStringLiteral("=\"")) && f.endsWith(QLatin1Char('"')))
        f = f.mid(2, f.size() - 3);
    return f;
}

} // namespace

class TestRatePage : public QObject
{
    Q_OBJECT

private slots:
    // Every test sees the same today, 2024-03-20. cleanup sets an invalid date so no later test
    // inherits it.
    void init() { DateText::setToday(QDate(2024, 3, 20)); }
    void cleanup() { DateText::setToday(QDate()); }

    // 查询 lists the rows and hands the chart the twelve months up to the
    // last month asked for.
    void query_data()
    {
        // An empty cmc means every community.
        QTest::addColumn<QString>("cmc");
        QTest::newRow("every community") << QString();
        QTest::newRow("one community") << QStringLiteral("西区");
    }
    void query()
    {
        QFETCH(QString, cmc);
        TestDatabase db;
        storeBook();
        RecordingDialogs dialogs;
        TRatePage page;
        ShowIfShooting(&page);
        // The range starts at 2023-11, a month without bills, which must add no row.
        ask(page, cmc, QDate(2023, 11, 1), QDate(2024, 2, 1));
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(shownRows(page), expectedRows(cmc));
        // The status label must show the grand total's rate: "45.1%" for every community, "11.2%"
        // for 西区.
        QVERIFY2(control<QLabel>(&page, "cRateStatus")->text().contains(expectedRows(cmc).last()[5]),
                 qPrintable(control<QLabel>(&page, "cRateStatus")->text()));

        const QList<CollectionRate::MonthTotal> months = control<TRateChart>(&page, "cRateChart")->series();
        QCOMPARE(months.size(), 12);
        // The twelve months end at the last month asked for, 2024-02, so they start at 2023-03
        // even though the query started at 2023-11.
        QCOMPARE(months.first().period, 202303);
        QCOMPARE(months.last().period, 202402);
        // Each chart month is checked against the book, filtered the same way. Months without
        // bills must sum to zero.
        for (const CollectionRate::MonthTotal &m : months) {
            qint64 billed = 0;
            qint64 paid = 0;
            for (const Bill &b : book())
                if (b.year * 100 + b.month == m.period && (cmc.isEmpty() || QString::fromUtf8(b.cmc) == cmc)) {
                    billed += b.cents;
                    paid += b.paidCents;
                }
            QCOMPARE(m.sums.billedCents, billed);
            QCOMPARE(m.sums.paidCents, paid);
        }
    }

    // A whole year of three communities, each month paid in its own share:
    // a row per community and month, a total per month, and the chart's
    // twelve bars, each month's sums those of the year's bills.
    void wholeYear()
    {
        TestDatabase db;
        const QStringList communities{QStringLiteral("东区"), QStringLiteral("西区"), QStringLiteral("南区")};
        QMap<int, CollectionRate::Sums> want;
        CollectionRate::Sums total;
        {
            AsOperator clerk(QStringLiteral("收款员甲"));
            int serial = 0;
            for (int c = 0; c < communities.size(); ++c) {
                const QString hm = QStringLiteral("住户%1").arg(c);
                TestSql::exec(QStringLiteral("insert into hhb(hh, hm, cmc) values(:hh, :hm, :cmc)"),
                              {{"hh", QStringLiteral("H%1").arg(c)}, {"hm", hm}, {"cmc", communities[c]}});
                for (int i = 0; i < 12; ++i) {
                    const QDate month = QDate(2023, 3, 1).addMonths(i);
                    // Each community and month gets a different amount. For community 1 in month 2
                    // this is 1500000 + 27400 + 250000 = 1777400.
                    const qint64 cents = 1500000 + i * 13700 + c * 250000;
                    // The paid share runs from 55% to 99%, and integer division drops the
                    // remainder. For community 1 in month 2 the share is 55 + 25 = 80%, which
                    // gives 1421920.
                    const qint64 paid = cents * (55 + (i * 7 + c * 11) % 45) / 100;
                    ReceiptRow row;
                    // The serial runs across all communities, so each sjxh is unique: 1 becomes
                    // "00000001".
                    row.sjxh = QStringLiteral("%1").arg(++serial, 8, 10, QLatin1Char('0'));
                    row.lbmc = kCat;
                    row.cmc = communities[c];
                    row.bhh = QStringLiteral("H%1").arg(c);
                    row.bhmc = hm;
                    row.nf = QString::number(month.year());
                    row.yf = QStringLiteral("%1").arg(month.month(), 2, 10, QLatin1Char('0'));
                    row.cost = double(cents) / 100.0;
                    row.fkzt = ReceiptTerms::kUnpaid;
                    row.rq = DateText::fromDate(month);
                    Receipts::insert(DemoDM(), row);
                    Accounts::pay(DemoDM(), {hm, {row.sjxh + QLatin1Char('|') + kCat}, paid, QStringLiteral("微信"), false,
                                             QDateTime(month.addMonths(1), QTime(9, 0))});
                    // The key is the YYYYMM form that MonthTotal::period holds, so 2023-03 becomes
                    // 202303.
                    const int p = month.year() * 100 + month.month();
                    want[p].billedCents += cents;
                    want[p].paidCents += paid;
                    total.billedCents += cents;
                    total.paidCents += paid;
                }
            }
        }
        RecordingDialogs dialogs;
        TRatePage page;
        ShowIfShooting(&page);
        ask(page, QString(), QDate(2023, 3, 1), QDate(2024, 2, 1));
        QCOMPARE(dialogs.count(), 0);
        const QList<QStringList> rows = shownRows(page);
        // 12 months × (3 community rows + 1 month total) + the grand total = 49 rows.
        QCOMPARE(rows.size(), 12 * (communities.size() + 1) + 1);
        QCOMPARE(rows.last(), (QStringList{QStringLiteral("合计"), QString(), yuan(total.billedCents), yuan(total.paidCents),
                                           yuan(total.owedCents()), CollectionRate::rateText(total)}));
        const QList<CollectionRate::MonthTotal> months = control<TRateChart>(&page, "cRateChart")->series();
        QCOMPARE(months.size(), 12);
        for (const CollectionRate::MonthTotal &m : months) {
            QCOMPARE(m.sums.billedCents, want.value(m.period).billedCents);
            QCOMPARE(m.sums.paidCents, want.value(m.period).paidCents);
        }
        ShotIfAsked(&page, QStringLiteral("rate"));
    }

    // A payment taken elsewhere while the page is in front shows at once:
    // the figures are read again after the data events say so.
    void followsPayments()
    {
        TestDatabase db;
        storeBook();
        RecordingDialogs dialogs;
        TRatePage page;
        ask(page, QStringLiteral("西区"), QDate(2024, 2, 1), QDate(2024, 2, 1));
        // book()[3] is West's unpaid February bill of 9900 cents.
        const Bill &unpaid = book()[3];
        QCOMPARE(shownRows(page).first()[3], yuan(0));
        {
            AsOperator clerk(QStringLiteral("收款员甲"));
            Accounts::pay(DemoDM(), {QString::fromUtf8(unpaid.hm), {QString::fromLatin1(unpaid.sjxh) + QLatin1Char('|') + kCat},
                                     1234, QStringLiteral("现金"), false, QDateTime(QDate(2024, 3, 20), QTime(9, 0))});
        }
        // No query is clicked. Only this signal can make the page read the figures again.
        emit DataEvents().paymentsChanged();
        QCOMPARE(shownRows(page).first()[3], yuan(1234));
        // The chart's last month is 2024-02, the month of the new payment.
        QCOMPARE(control<TRateChart>(&page, "cRateChart")->series().last().sums.paidCents, qint64(1234));
    }

    // A first month after the last is refused with a message; the list
    // keeps what it showed.
    void monthsReversed()
    {
        TestDatabase db;
        storeBook();
        RecordingDialogs dialogs;
        TRatePage page;
        // A valid query first, so there is something shown that must survive.
        ask(page, QString(), QDate(2023, 12, 1), QDate(2024, 2, 1));
        const QList<QStringList> before = shownRows(page);
        // The first month, 2024-03, is after the last, 2024-02.
        ask(page, QString(), QDate(2024, 3, 1), QDate(2024, 2, 1));
        QCOMPARE(dialogs.count(), 1);
        QVERIFY2(dialogs.last().contains(QStringLiteral("起始月份不能晚于截止月份")), qPrintable(dialogs.last()));
        QCOMPARE(shownRows(page), before);
    }

    // 导出 writes the title, the headings and every row listed.
    void exportCsv()
    {
        TestDatabase db;
        storeBook();
        RecordingDialogs dialogs;
        TRatePage page;
        const QString path = db.dir.path() + QStringLiteral("/收缴率.csv");
        QString preset;
        // Records the suggested path, which must end in .xlsx, and hands back a CSV path for the
        // page to write.
        page.services().chooseExportPath = [&](const QString &p) {
            preset = p;
            return path;
        };
        // Exporting before any query must give a message and write no file.
        QTest::mouseClick(control<QPushButton>(&page, "cRateExport"), Qt::LeftButton);
        QVERIFY2(dialogs.last().contains(QStringLiteral("请先查询")), qPrintable(dialogs.last()));
        QVERIFY(!QFile::exists(path));

        ask(page, QString(), QDate(2023, 12, 1), QDate(2024, 2, 1));
        QTest::mouseClick(control<QPushButton>(&page, "cRateExport"), Qt::LeftButton);
        QVERIFY2(dialogs.last().contains(QStringLiteral("已导出")), qPrintable(dialogs.last()));
        QVERIFY(preset.endsWith(QStringLiteral(".xlsx")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        // The byte order mark would otherwise stay glued to the title cell.
        text.remove(QChar(0xFEFF));
        // Lines end in CRLF. Blank lines are dropped.
        QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QList<QStringList> written;
        for (const QString &line : std::as_const(lines)) {
            QStringList cells;
            // Splitting on every comma holds only while no cell contains a comma.
            for (const QString &f : line.split(QLatin1Char(',')))
                cells << csvField(f);
            // A row that ends in empty cells may be written without them, so it is padded back to
            // the full number of headings.
            while (cells.size() < CollectionRate::fields().size())   // a row's empty cells at its end
                cells << QString();
            written << cells;
        }
        QVERIFY(written.size() >= 2);
        QVERIFY2(written[0][0].contains(QStringLiteral("收缴率统计")), qPrintable(written[0][0]));
        QCOMPARE(written[1], CollectionRate::fields());
        QCOMPARE(written.mid(2), expectedRows(QString()));
    }

    // 打印 renders one PDF (title, table, chart) and sends it as one job.
    void print()
    {
        TestDatabase db;
        storeBook();
        RecordingDialogs dialogs;
        TRatePage page;
        QByteArray pdf;
        QString title;
        // Records the title, calls write with a path and reads the PDF back. It returns 17, which
        // the page's message must then contain.
        page.services().print = [&](const QString &t, const QString &, const std::function<void(const QString &)> &write) {
            title = t;
            const QString path = db.dir.path() + QStringLiteral("/rate.pdf");
            write(path);
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                pdf = f.readAll();
            return 17;
        };
        ask(page, QStringLiteral("东区"), QDate(2023, 12, 1), QDate(2024, 2, 1));
        QTest::mouseClick(control<QPushButton>(&page, "cRatePrint"), Qt::LeftButton);
        QVERIFY2(dialogs.last().contains(QStringLiteral("17")), qPrintable(dialogs.last()));
        QVERIFY(title.contains(QStringLiteral("东区")));
        QVERIFY(pdf.startsWith("%PDF"));
        // A bare PDF header would pass the check before. The size check requires the file to carry
        // real content.
        QVERIFY2(pdf.size() > 5000, QByteArray::number(pdf.size()));
        // Kept beside the screenshots when they are asked for.
        if (const QString dir = qEnvironmentVariable("MTRFEE_SHOT_DIR"); !dir.isEmpty()) {
            // Truncate replaces a copy left by an earlier run.
            QFile copy(QDir(dir).filePath(QStringLiteral("rate.pdf")));
            QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
            copy.write(pdf);
        }
    }
};

// Creates the application the page needs and runs every private slot as a test.
QTEST_MAIN(TestRatePage)
#include "test_ratepage.moc"
