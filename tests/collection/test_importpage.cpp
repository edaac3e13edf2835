// The statement import page (批量收费) as a clerk uses it: a bank's CSV
// read and previewed with each line's status, an unknown payer's money put
// to a household by hand, 确定 recording the matched and assigned lines at
// once; the same file again records nothing; a role that takes no payments
// cannot record.
#include "collection/importpage.h"
#include "controls.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "screenshot.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "text/datetext.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// Inserts one hhb row whose hh and hm columns take the given values and whose cmc is always 东区.
// The values are bound by name rather than spliced into the SQL text.
void addHousehold(const QString &hh, const QString &hm)
{
    TestSql::exec(QStringLiteral("insert into hhb(hh, hm, cmc) values(:hh, :hm, '东区')"), {{"hh", hh}, {"hm", hm}});
}

// Stores an unpaid 销售单 receipt for 2024/02 whose bhmc is the given hm. The CSV lines in the test
// below are previewed against bills made this way.
void addBill(const QString &sjxh, const QString &hm, double cost)
{
    ReceiptRow row;
    row.sjxh = sjxh;
    row.lbmc = QStringLiteral("销售单");
    row.cmc = QStringLiteral("东区");
    row.bhmc = hm;
    row.nf = QStringLiteral("2024");
    row.yf = QStringLiteral("02");
    row.cost = cost;
    row.fkzt = ReceiptTerms::kUnpaid;
    row.rq = QStringLiteral("2024-02-01");
    Receipts::insert(DemoDM(), row);
}

// Reads a cell's display text through the model. The assertions below read column 5 as a line's
// status and column 6 as the household the line goes to.
QString cell(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// The table name is spliced into the SQL, so callers pass only fixed names from this file.
qint64 count(const QString &table)
{
    return TestSql::value(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

} // namespace

class TestImportPage : public QObject
{
    Q_OBJECT

private slots:
    // Pins today's date for every test, so the dates the page shows and stores do not depend on
    // the clock; cleanup's null date undoes it.
    void init() { DateText::setToday(QDate(2024, 3, 20)); }
    void cleanup() { DateText::setToday(QDate()); }

    // The four CSV lines cover each status: a payer found through 户号1001 in the note, a payer
    // whose name and amount match a bill, an unknown payer, and an amount that cannot be read (坏).
    // The two matched lines add up to 80.00 + 50.50 = 130.50, the sum checked in the counts label.
    void previewAssignRecord()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("收款员甲"));
        addHousehold(QStringLiteral("1001"), QStringLiteral("张三"));
        addHousehold(QStringLiteral("1002"), QStringLiteral("李四"));
        addBill(QStringLiteral("00000001"), QStringLiteral("张三"), 80);
        addBill(QStringLiteral("00000002"), QStringLiteral("李四"), 50.5);
        const QString path = db.dir.file(QStringLiteral("明细.csv"));
        writeFile(path, QStringLiteral("交易日期,对方户名,收入金额,附言\n"
                                       "2024-03-05,张三家,80.00,户号1001\n"
                                       "2024-03-06,李四,50.50,物业费\n"
                                       "2024-03-07,王某,20.00,转账\n"
                                       "2024-03-07,赵某,坏,转账\n")
                            .toUtf8());

        RecordingDialogs dialogs;
        TImportPage page;
        // The service returns the CSV path instead of asking for a file, so clicking 选择 loads it
        // without showing anything; a dialog count of 0 confirms that no message appeared.
        page.setServices({[path] { return path; }});
        page.show();
        auto *grid = control<QTableView>(&page, "cImportLines");
        auto *record = control<QPushButton>(&page, "cImportRecord");
        auto *assign = control<QPushButton>(&page, "cImportAssign");
        control<QPushButton>(&page, "cImportChoose")->click();
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(grid->model()->rowCount(), 4);
        const QStringList states{cell(grid, 0, 5), cell(grid, 1, 5), cell(grid, 2, 5), cell(grid, 3, 5)};
        QCOMPARE(states, (QStringList{"已匹配", "已匹配", "未匹配", "有问题"}));
        QCOMPARE(cell(grid, 0, 6), QStringLiteral("张三"));
        QVERIFY(control<QLabel>(&page, "cImportCounts")->text().contains(QStringLiteral("已匹配 2 笔 130.50 元")));
        QVERIFY(record->isEnabled());

        // The unknown payer's money to 李四's balance; a name that is no
        // household is refused.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // A matched line cannot be assigned. Only the unmatched line at row 2 enables the button.
        QVERIFY(!assign->isEnabled());
        grid->setCurrentIndex(grid->model()->index(2, 0));
        QVERIFY(assign->isEnabled());
        // The typed text answers the next input prompt. An unknown name produces a message, and
        // nothing is assigned.
        dialogs.type(QStringLiteral("没有这户"));
        assign->click();
        QVERIFY(dialogs.last().contains(QStringLiteral("没有住户")));
        QVERIFY(page.assigned().isEmpty());
        dialogs.type(QStringLiteral("李四"));
        assign->click();
        // The assignment is keyed by 4, not by the grid row 2, and the household also appears in
        // column 6 of that row.
        QCOMPARE(page.assigned().value(4), QStringLiteral("李四"));
        QCOMPARE(cell(grid, 2, 6), QStringLiteral("李四"));
        // 3 = the two matched lines plus the assigned one; the unreadable line is not counted.
        QCOMPARE(page.toRecord(), 3);
        ShotIfAsked(&page, QStringLiteral("import"));

        control<QComboBox>(&page, "cImportMethod")->setCurrentText(QStringLiteral("微信"));
        QSignalSpy changed(&DataEvents(), &TDataEvents::paymentsChanged);
        dialogs.clear();
        record->click();   // the question is answered Yes
        // Recording the whole batch emits paymentsChanged once, not once per line.
        QCOMPARE(changed.count(), 1);
        QVERIFY2(dialogs.last().contains(QStringLiteral("已导入 3 笔")), qPrintable(dialogs.last()));
        // drjl gains one row per recorded line. Only the two matched bills become skjlb payments
        // with the chosen 微信 method; the assigned 20.00 goes to 李四's rows in zhmx instead.
        QCOMPARE(count(QStringLiteral("drjl")), qint64(3));
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from skjlb where skfs = '微信'")).toLongLong(), qint64(2));
        QCOMPARE(TestSql::value(QStringLiteral("select sum(je) from zhmx where hm = '李四'")).toDouble(), 20.0);
        QCOMPARE(cell(grid, 0, 5), QStringLiteral("已导入"));
        QCOMPARE(cell(grid, 2, 5), QStringLiteral("已导入"));
        // Once every recordable line is 已导入, there is nothing left to record.
        QVERIFY(!record->isEnabled());

        // The same file again: nothing to record.
        control<QPushButton>(&page, "cImportChoose")->click();
        // Loading the same file again finds all three lines already in drjl, so nothing is
        // recordable and drjl does not grow.
        QCOMPARE(page.toRecord(), 0);
        QVERIFY(!record->isEnabled());
        QCOMPARE(count(QStringLiteral("drjl")), qint64(3));
    }

    // The CSV uses other headings (日期, 付款人, 金额, 备注), and the single line still matches the bill.
    // The Finance role can preview the file but not record it.
    void roleWithoutPayments()
    {
        TestDatabase db;
        AsOperator finance(QStringLiteral("财务乙"), Operators::Role::Finance);
        addHousehold(QStringLiteral("1001"), QStringLiteral("张三"));
        addBill(QStringLiteral("00000001"), QStringLiteral("张三"), 80);
        const QString path = db.dir.file(QStringLiteral("明细.csv"));
        writeFile(path, QStringLiteral("日期,付款人,金额,备注\n2024-03-05,张三,80,1001\n").toUtf8());
        RecordingDialogs dialogs;
        TImportPage page;
        page.load(path);
        QCOMPARE(page.toRecord(), 1);
        auto *record = control<QPushButton>(&page, "cImportRecord");
        // The button is disabled and carries a tooltip giving the reason.
        QVERIFY(!record->isEnabled());
        QVERIFY(!record->toolTip().isEmpty());
        // Calling confirm directly bypasses the disabled button. drjl stays empty, so the refusal
        // holds below the page as well.
        page.confirm();   // the store refuses it too
        QCOMPARE(count(QStringLiteral("drjl")), qint64(0));
    }
};

QTEST_MAIN(TestImportPage)
#include "test_importpage.moc"
