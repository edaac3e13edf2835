// The twenty cell texts of a receipt, from the entry screen and from a
// stored receipt: the screen prints its fields as they stand, a stored
// receipt its numbers in their short form.
#include "printfixture.h"

#include "data/receiptfieldtable.h"
#include "print/receiptmarks.h"
#include "print/noticejob.h"
#include "print/reminderjob.h"
#include "text/datetext.h"
#include "text/texterror.h"

#include <QtTest>

using namespace PrintFixture;

namespace {

// The receipt of sampleReceipt() as it is stored.
ReceiptRow storedSample()
{
    ReceiptRow r;
    r.rq = QStringLiteral("2024-03-05");
    r.cmc = QStringLiteral("温州");
    r.sjxh = QStringLiteral("00000001");
    r.bhmc = QStringLiteral("张三");
    r.bccjd = 1250.5;
    r.sccjd = 1200;
    r.shsld = 0;
    r.cjdl = 50.5;
    r.dj = 0.6;
    r.jed = 30.3;
    r.bccjds = 88;
    r.sccjds = 80;
    r.shsls = 0;
    r.cjdls = 8;
    r.djs = 3.1;
    r.jes = 24.8;
    r.qtfy = 1;
    r.fzfy = 100;
    r.cost = 156.1;
    r.yf = QStringLiteral("03");
    return r;
}

const QStringList kSampleCells{
    "张三 住户", "时间:2024年03月05日", "NO.00000001",
    "1250.5", "1200", "50.5", "0", "50.5", "0.6", "30.3",
    "88", "80", "8", "0", "8", "3.1", "24.8",
    "1", "100", "总合计金额：156.10 元",
};

} // namespace

class TestReceiptCells : public QObject
{
    Q_OBJECT

private slots:
    void screenAndStoredSample()
    {
        // The entry screen's sample and its stored twin give the same twenty cells except the
        // total: the screen copies its total text, the stored receipt prints its number.
        QCOMPARE(ReceiptCellTexts(sampleReceipt()), kSampleCells);
        // Stored, the total has its short form.
        QStringList stored = kSampleCells;
        // The stored cost 156.1 prints in short form, without the trailing zero the screen's text
        // carries.
        stored[19] = QStringLiteral("总合计金额：156.1 元");
        QCOMPARE(ReceiptCellTexts(storedSample()), stored);
    }

    // A field prints as it stands: the texts a stored receipt would print
    // differently stay as typed on the screen.
    void screenFieldsPrintAsTyped_data()
    {
        // Each row types one text into one named field and expects only the cell at that index to
        // change, to the given text.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("printed");
        QTest::newRow("money with two decimals") << "Edit29" << "100.50" << 9 << "100.50";
        QTest::newRow("money with one") << "Edit34" << "100.5" << 16 << "100.5";
        QTest::newRow("leading zeros") << "Edit8" << "007" << 6 << "007";
        QTest::newRow("empty loss") << "Edit24" << "" << 13 << "";
        QTest::newRow("price") << "Edit28" << "0.60" << 8 << "0.60";
        QTest::newRow("water price") << "Edit33" << "3.10" << 15 << "3.10";
        QTest::newRow("usage") << "Edit27" << "50.50" << 7 << "50.50";
        QTest::newRow("water usage") << "Edit32" << "08" << 14 << "08";
        QTest::newRow("other fees") << "Edit36" << "1.0" << 17 << "1.0";
        QTest::newRow("rent") << "Edit37" << " 100" << 18 << " 100";
        QTest::newRow("total") << "Edit35" << "156.1" << 19 << "总合计金额：156.1 元";
        QTest::newRow("reading") << "Edit21" << "1250.50" << 3 << "1250.50";
        QTest::newRow("last water reading") << "Edit31" << "080" << 11 << "080";
        // Cell 0 is the name with " 住户" appended; the blanks typed in the name are kept.
        QTest::newRow("name") << "edit41" << " 李 四" << 0 << " 李 四 住户";
        // An empty serial leaves only the "NO." prefix in cell 2.
        QTest::newRow("serial") << "Edit3" << "" << 2 << "NO.";
        // The date is the one field that is read rather than copied: "24-3-5 10:20" prints as the
        // day 2024年03月05日, and the time is dropped.
        QTest::newRow("date with a time") << "Edit1" << "24-3-5 10:20" << 1 << "时间:2024年03月05日";
    }
    void screenFieldsPrintAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, cell);
        QFETCH(QString, printed);
        ShownReceipt d = sampleReceipt();
        // Fails the row at once if the field name is not one the table knows, rather than failing
        // later at the comparison.
        QVERIFY(ReceiptFieldTable::find(field));
        d.setText(field, typed);
        QStringList expected = kSampleCells;
        expected[cell] = printed;
        // Edit21 feeds the difference in cell 5 as well; 1250.50 − 1200 is worked out as a number,
        // so it still prints as 50.5.
        if (field == QLatin1String("Edit21"))
            expected[5] = QStringLiteral("50.5");   // the difference of the readings
        QCOMPARE(ReceiptCellTexts(d), expected);
    }

    // The differences come from the readings as numbers.
    void differencesOfTheReadings()
    {
        // Cell 5 is Edit21 − Edit22 and cell 12 is Edit30 − Edit31, each read as a number: 10.5 −
        // 10.75 = −0.25 and 0 − 0.25 = −0.25, with the blanks round " 0.25 " ignored.
        ShownReceipt d = sampleReceipt();
        d.setText("Edit21", QStringLiteral("10.5"));
        d.setText("Edit22", QStringLiteral("10.75"));
        d.setText("Edit30", QStringLiteral("0"));
        d.setText("Edit31", QStringLiteral(" 0.25 "));
        const QStringList cells = ReceiptCellTexts(d);
        QCOMPARE(cells[5], QStringLiteral("-0.25"));
        QCOMPARE(cells[12], QStringLiteral("-0.25"));
        // Cell 11 is the water field itself, so it keeps its blanks while the difference does not.
        QCOMPARE(cells[11], QStringLiteral(" 0.25 "));
        // A stored receipt gives the same differences from its stored numbers.
        ReceiptRow r = storedSample();
        r.bccjd = 10.5;
        r.sccjd = 10.75;
        r.bccjds = 0;
        r.sccjds = 0.25;
        QCOMPARE(ReceiptCellTexts(r)[5], QStringLiteral("-0.25"));
        QCOMPARE(ReceiptCellTexts(r)[12], QStringLiteral("-0.25"));
    }

    // A stored receipt's numbers print in their short form; its date may
    // carry a time.
    void storedNumbersInShortForm()
    {
        // In short form, 100.5 keeps one decimal, 0.5123 keeps all four, 0 prints as "0", and a
        // tiny cost prints in exponent form as 1E-20. An empty name leaves just " 住户", and a date
        // carrying a time prints only its day.
        ReceiptRow r = storedSample();
        r.rq = QStringLiteral("2023-11-30 17:45:09");
        r.jed = 100.5;
        r.dj = 0.5123;
        r.fzfy = 0;
        r.cost = 1e-20;
        r.shsld = -0;
        r.bhmc = QString();
        const QStringList cells = ReceiptCellTexts(r);
        QCOMPARE(cells[0], QStringLiteral(" 住户"));
        QCOMPARE(cells[1], QStringLiteral("时间:2023年11月30日"));
        QCOMPARE(cells[9], QStringLiteral("100.5"));
        QCOMPARE(cells[8], QStringLiteral("0.5123"));
        QCOMPARE(cells[6], QStringLiteral("0"));
        QCOMPARE(cells[18], QStringLiteral("0"));
        QCOMPARE(cells[19], QStringLiteral("总合计金额：1E-20 元"));
    }

    // The texts that are read as numbers or a date stop the cells with
    // their own message: the date first, then the readings in order.
    void unreadableTextsStop_data()
    {
        // Each row gives the date (Edit1), the power reading (Edit21) and the water reading
        // (Edit31); only the first unreadable one in that order is reported.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("water");
        QTest::addColumn<QString>("message");
        // The date is checked first: 30 February does not exist, so the unreadable power reading
        // "x" is never reached.
        QTest::newRow("date") << "2024-02-30" << "x" << "1" << "“2024-02-30”不是有效的日期";
        // A thousands separator makes "1,250" unreadable, and it is reported before the water text
        // "y".
        QTest::newRow("reading") << "2024-02-03" << "1,250" << "y" << "“1,250”不是有效的数值";
        QTest::newRow("water reading") << "2024-02-03" << "1" << "八十" << "“八十”不是有效的数值";
        // An empty reading cannot be read either; the message then quotes the empty text.
        QTest::newRow("empty reading") << "2024-02-03" << "" << "1" << "“”不是有效的数值";
    }
    void unreadableTextsStop()
    {
        QFETCH(QString, date);
        QFETCH(QString, power);
        QFETCH(QString, water);
        QFETCH(QString, message);
        ShownReceipt d = sampleReceipt();
        d.setText("Edit1", date);
        d.setText("Edit21", power);
        d.setText("Edit31", water);
        // ReceiptCellTexts throws a TextError instead of returning cells; reaching QFAIL means
        // nothing was thrown.
        try {
            ReceiptCellTexts(d);
            QFAIL("no error");
        } catch (const TextError &e) {
            QCOMPARE(e.message(), message);
        }
        // Texts that are only shown are not read.
        d = sampleReceipt();
        // Edit29 (cell 9), Edit8 (cell 6) and Edit35 (the total) are only copied into cells, so
        // any text passes, even one that looks like a formula.
        d.setText("Edit29", QStringLiteral("三十"));
        d.setText("Edit8", QStringLiteral("?"));
        d.setText("Edit35", QStringLiteral("=1+1"));
        QCOMPARE(ReceiptCellTexts(d)[9], QStringLiteral("三十"));
        QCOMPARE(ReceiptCellTexts(d)[6], QStringLiteral("?"));
        QCOMPARE(ReceiptCellTexts(d)[19], QStringLiteral("总合计金额：=1+1 元"));
    }

    // A bill's month as the payment notice and the reminder print it: one
    // form for both, two digits for the month.
    void printedMonth_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two digits") << "03" << "2024年03月";
        // A one-digit month is padded: "3" prints as 03.
        QTest::newRow("one digit") << "3" << "2024年03月";
        QTest::newRow("december") << "12" << "2024年12月";
        // The month is not checked against the range 1 to 12: 13 prints as it stands.
        QTest::newRow("not a month") << "13" << "2024年13月";
        // Text that is not a number is kept as it stands: "三" prints as 2024年三月.
        QTest::newRow("not a number") << "三" << "2024年三月";
    }
    void printedMonth()
    {
        QFETCH(QString, month);
        QFETCH(QString, expected);
        QCOMPARE(DateText::monthText(QStringLiteral("2024"), month), expected);

        ReceiptRow bill;
        bill.nf = QStringLiteral("2024");
        bill.yf = month;
        // The notice takes its year from nf and its month from yf; cell 3 of its texts is the
        // period.
        QCOMPARE(NoticeCellTexts(bill, QStringLiteral("2024-04-03")).at(3), expected);   // E3, the period

        // The reminder gets one unpaid receipt with the same year and month; the only write on its
        // first line, in column 2, must be the same month text.
        Payments::ArrearsLine line;
        line.receipts = {Payments::UnpaidReceipt{QStringLiteral("00000001"), QStringLiteral("销售单"),
                                                 QStringLiteral("2024"), month, 10, false}};
        QStringList listed;
        for (const SpreadsheetWorkbook::CellWrite &cell : ReminderCells(line, QStringLiteral("2024-04-03")))
            if (cell.row == kReminderFirstLine && cell.column == 2)
                listed << cell.text;
        QCOMPARE(listed, QStringList{expected});
    }

    // A reversing receipt prints its amounts negative, as stored.
    void reversingReceiptNegative()
    {
        // Every amount and reading is negated, but the prices dj and djs and the losses shsld and
        // shsls are left as they were; the negated values print in short form with a minus sign.
        ReceiptRow r = storedSample();
        for (double *v : {&r.bccjd, &r.sccjd, &r.cjdl, &r.jed, &r.bccjds, &r.sccjds, &r.cjdls, &r.jes, &r.qtfy,
                          &r.fzfy, &r.cost})
            *v = -*v;
        r.hcdh = QStringLiteral("00000061");
        const QStringList cells = ReceiptCellTexts(r);
        QCOMPARE(cells.at(9), QStringLiteral("-30.3"));      // N4
        QCOMPARE(cells.at(16), QStringLiteral("-24.8"));     // N5
        QCOMPARE(cells.at(18), QStringLiteral("-100"));      // B7
        QCOMPARE(cells.at(19), QStringLiteral("总合计金额：-156.1 元"));
        // The mark prefixes "红冲 No." to the reversed receipt's number; with no number there is no
        // mark.
        QCOMPARE(ReceiptMarks::reversalMark(r.hcdh), QStringLiteral("红冲 No.00000061"));
        QCOMPARE(ReceiptMarks::reversalMark(QString()), QString());
    }

    void cellAddresses_data()
    {
        // A cell address is column letters, then a row number; row 0 in the data means no cell is
        // expected.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("row");      // 0: not a cell
        QTest::addColumn<int>("column");
        QTest::newRow("J2") << "J2" << 2 << 10;
        QTest::newRow("lower case, blanks") << " g6 " << 6 << 7;
        // Column letters count from A = 1, so AA is 26 + 1 = 27, J is 10 and G is 7.
        QTest::newRow("two letters") << "AA10" << 10 << 27;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("row 0") << "A0" << 0 << 0;
        QTest::newRow("no row") << "J" << 0 << 0;
        QTest::newRow("no column") << "12" << 0 << 0;
        QTest::newRow("row first") << "2J" << 0 << 0;
        // Full-width letters and digits are not read as an address.
        QTest::newRow("full-width") << "Ｊ２" << 0 << 0;
        QTest::newRow("a range") << "J2:L2" << 0 << 0;
    }
    void cellAddresses()
    {
        QFETCH(QString, address);
        QFETCH(int, row);
        QFETCH(int, column);
        const std::optional<ReceiptMarks::Cell> cell = ReceiptMarks::parseCell(address);
        // An address counts as parsed exactly when the row expects a positive row.
        QCOMPARE(cell.has_value(), row > 0);
        if (cell) {
            QCOMPARE(cell->row, row);
            QCOMPARE(cell->column, column);
        }
    }

    // The marks go after the twenty cells into the cells the settings name,
    // when the template uses that cell; never over one of the twenty.
    void markWrites_data()
    {
        // The seven settings, in mark order: reprint, reversal, payment time, payee, payment
        // method, amount received, paid stamp (see the assignments in markWrites).
        QTest::addColumn<QStringList>("addresses");   // the seven settings, in the order of the marks
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QStringList>("expected");    // "row,column=text" of the writes after the twenty
        QTest::addColumn<int>("rows");                // of the template: 9 delivered, 8 the one before
        const QString mark = QStringLiteral("补打（第1次）");
        const QString hc = QStringLiteral("红冲 No.00000061");
        ReceiptMarks::Marks paid;
        // The time loses its seconds, the methods are joined with 、, 125 prints as 125.00 元, and
        // true gives 已收. mid(2) skips the reprint and reversal slots, leaving the five payment
        // texts.
        ReceiptMarks::setPayment(paid, QStringLiteral("2026-12-14 09:41:07"), QStringLiteral("王五"),
                                 {QStringLiteral("余额"), QStringLiteral("现金")}, 125, true);
        const QStringList payment = paid.texts().mid(2);
        const QStringList delivered = TGlobal::defaultMarkCells();
        // Builds the seven mark texts; by default the five payment texts are empty strings.
        auto marks = [&](const QString &reprint, const QString &reversal, const QStringList &pay = QStringList(5)) {
            return QStringList{reprint, reversal} + pay;
        };
        // With no marks there are no writes after the twenty.
        QTest::newRow("first print") << delivered << marks("", "") << QStringList() << 9;
        QTest::newRow("reprint") << delivered << marks(mark, "") << QStringList{"2,10=" + mark} << 9;
        QTest::newRow("reversal") << delivered << marks("", hc) << QStringList{"6,7=" + hc} << 9;
        QTest::newRow("both") << delivered << marks(mark, hc) << QStringList{"2,10=" + mark, "6,7=" + hc} << 9;
        QTest::newRow("paid") << delivered << marks("", "", payment)
                              << QStringList{"9,1=收款时间：2026-12-14 09:41", "9,7=收款人：王五",
                                             "9,10=收款方式：余额、现金", "9,12=实收：125.00 元", "9,14=已收"} << 9;
        // In an eight-row template the payment cells on row 9 fall outside and are dropped, while
        // the reprint on row 2 is still written.
        QTest::newRow("paid, an eight-row template") << delivered << marks(mark, "", payment) << QStringList{"2,10=" + mark} << 8;
        // An empty setting names no cell, so its mark is dropped; here only the reversal at G6 and
        // the stamp at N9 remain.
        QTest::newRow("setting empty") << QStringList{"", "G6", "", "", "", "", "N9"} << marks(mark, hc, payment)
                                       << QStringList{"6,7=" + hc, "9,14=已收"} << 9;
        // Row 10 lies beyond nine rows and column O (15) beyond fourteen columns, so every mark is
        // dropped.
        QTest::newRow("beyond the template") << QStringList{"J10", "O6", "A10", "G10", "J10", "L10", "O9"}
                                             << marks(mark, hc, payment) << QStringList() << 9;
        // "第二行" is no address, so the reprint is dropped; G6 is set, but the reversal text is
        // empty, so nothing is written there.
        QTest::newRow("not a cell") << QStringList{"第二行", "G6", "", "", "", "", ""} << marks(mark, "") << QStringList() << 9;
        // Addresses that name the receipt's own cells get no mark; the twenty are never
        // overwritten.
        QTest::newRow("a receipt cell") << QStringList{"M2", "K7", "A2", "B4", "N5", "B7", "E2"}
                                        << marks(mark, hc, payment) << QStringList() << 9;
    }
    void markWrites()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, marks);
        QFETCH(QStringList, expected);
        QFETCH(int, rows);
        // Gives Global() a scratch settings file, so the seven addresses can be set directly for
        // this row.
        ScratchProgram program;
        Global().str_bdwz = addresses[0];
        Global().str_hcwz = addresses[1];
        Global().str_sksjwz = addresses[2];
        Global().str_skrwz = addresses[3];
        Global().str_skfswz = addresses[4];
        Global().str_ssjewz = addresses[5];
        Global().str_yswz = addresses[6];
        int areaAsked = 0;
        // Counts how often the template size is asked for; the template is rows × 14 columns.
        const auto area = [&] {
            ++areaAsked;
            return ReceiptMarks::Area{rows, 14};
        };
        // withMarks appends the mark texts after the twenty cell texts; ReceiptCellWrites writes
        // the twenty first, then the marks it can place.
        const QStringList cells = ReceiptMarks::withMarks(kSampleCells, ReceiptMarks::Marks::fromTexts(marks));
        const QList<SpreadsheetWorkbook::CellWrite> writes = ReceiptCellWrites(cells, area);
        QCOMPARE(writes.size(), 20 + expected.size());
        QStringList after;
        for (qsizetype i = 20; i < writes.size(); ++i)
            after << QStringLiteral("%1,%2=%3").arg(writes[i].row).arg(writes[i].column).arg(writes[i].text);
        QCOMPARE(after, expected);
        // The twenty are written as ever, and the template is asked only for a mark.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(writes[i].text, kSampleCells[i]);
        // The template size is asked for once, and only when at least one mark text is not empty.
        QCOMPARE(areaAsked, marks.join(QString()).isEmpty() ? 0 : 1);
    }

    // A receipt paid in part says so where a paid one says 已收.
    void paymentStamp()
    {
        // With false, a payment of 60.5 is stamped 部分付款, and the amount prints with two decimals
        // as 60.50.
        ReceiptMarks::Marks m;
        ReceiptMarks::setPayment(m, QStringLiteral("2026-12-14 09:41:07"), QStringLiteral("王五"),
                                 {QStringLiteral("微信")}, 60.5, false);
        QCOMPARE(m.received, QStringLiteral("实收：60.50 元"));
        QCOMPARE(m.paidStamp, QStringLiteral("部分付款"));
        QVERIFY(!m.isEmpty());
        // marksOf, reading from index 20, gives back the marks that withMarks appended.
        QCOMPARE(ReceiptMarks::marksOf(ReceiptMarks::withMarks(kSampleCells, m), 20).texts(), m.texts());
    }

    void wrongNumberOfTexts()
    {
        // Nineteen texts are refused, and so are the twenty with only one or two mark texts after
        // them.
        const auto area = [] { return ReceiptMarks::Area{8, 14}; };
        QVERIFY_THROWS_EXCEPTION(AppError, ReceiptCellWrites(kSampleCells.mid(0, 19), area));
        QVERIFY_THROWS_EXCEPTION(AppError, ReceiptCellWrites(kSampleCells + QStringList{"补打（第1次）"}, area));
        QVERIFY_THROWS_EXCEPTION(AppError, ReceiptCellWrites(kSampleCells + QStringList{"补打（第1次）", "红冲 No.1"}, area));
    }

    // The delivered defaults: free cells of the delivered template, each
    // its own.
    void defaultMarkCells()
    {
        // With none of the mark keys in the settings, Global() falls back to the delivered cells.
        ScratchProgram program;   // a settings file without the keys
        QCOMPARE(Global().markCells(), TGlobal::defaultMarkCells());
        QSet<QString> seen;
        // Each default must parse, appear only once, and lie off every cell the receipt itself
        // writes.
        for (const QString &address : Global().markCells()) {
            const std::optional<ReceiptMarks::Cell> cell = ReceiptMarks::parseCell(address);
            QVERIFY(cell);
            QVERIFY2(!seen.contains(address), qPrintable(address));
            seen.insert(address);
            for (const TemplateCell &c : ReceiptCells())
                QVERIFY2(c.row != cell->row || c.column != cell->column, qPrintable(address));
        }
        // The operator's own cells, or none: an empty value is no cell.
        const QString ini = program.file(QStringLiteral("own.ini"));
        // Empty values stay empty, so those marks get no cell. The blank before k9 is not kept,
        // and a key that is missing, such as str_sksjwz, takes its default.
        writeFile(ini, "[Judge]\r\nstr_bdwz=\r\nstr_hcwz= k9\r\nstr_yswz=\r\nstr_skrwz=c10\r\n");
        TGlobal own(ini);
        QCOMPARE(own.str_bdwz, QString());
        QCOMPARE(own.str_hcwz, QStringLiteral("k9"));
        QCOMPARE(own.str_yswz, QString());
        QCOMPARE(own.str_skrwz, QStringLiteral("c10"));
        QCOMPARE(own.str_sksjwz, TGlobal::defaultMarkCells()[2]);
        // All seven marks are filled, so only the settings decide where they go.
        ReceiptMarks::Marks all{QStringLiteral("补打（第1次）"), QStringLiteral("红冲 No.1"), {}, {}, {}, {}, {}};
        ReceiptMarks::setPayment(all, QStringLiteral("2026-12-14 09:41:07"), QStringLiteral("王五"),
                                 {QStringLiteral("现金")}, 1, true);
        QStringList written;
        // In a 10 × 14 template: the reprint has no cell, k9 gives 9,11, the time keeps A9 (9,1),
        // c10 gives 10,3, the method and amount keep 9,10 and 9,12, and the empty stamp setting
        // drops 已收.
        for (const auto &w : ReceiptMarks::writes(all, {10, 14}, own.markCells()))
            written << QStringLiteral("%1,%2").arg(w.row).arg(w.column);
        QCOMPARE(written, (QStringList{"9,11", "9,1", "10,3", "9,10", "9,12"}));
    }
};

QTEST_GUILESS_MAIN(TestReceiptCells)
#include "test_receiptcells.moc"
