// The desk page (收费台) as a clerk uses it from the keyboard: a household
// owing two months is found and paid, and its receipts printed, in at most
// five keys after its name; the payment is the logged-in operator's.
#include "collection/collect.h"
#include "collection/collectiontab.h"
#include "collection/deskpage.h"
#include "common/zozudexcombobox.h"
#include "controls.h"
#include "data/demodm.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "settings/global.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "text/datetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// Every bill in these tests is filed under this category; payments and the desk's order keys are
// looked up by receipt number together with it.
const QString kCat = QStringLiteral("销售单");

// Puts a household in region 东区 with its pinyin initials, so typing "zs" or "z" at the desk can
// find it as well as its name.
void addHousehold(const QString &hh, const QString &hm, const QString &py)
{
    TestSql::exec(QStringLiteral("insert into hhb(hh, hm, cmc, hmpy) values(:hh, :hm, '东区', :py)"),
                  {{"hh", hh}, {"hm", hm}, {"py", py}});
}

// Adds one unpaid bill for 2024, month yf, always under household number 1001 whatever name is
// passed.
void addBill(const QString &sjxh, const QString &hm, const QString &yf, double cost)
{
    ReceiptRow row;
    row.sjxh = sjxh;
    row.lbmc = kCat;
    row.cmc = QStringLiteral("东区");
    row.bhh = QStringLiteral("1001");
    row.bhmc = hm;
    row.nf = QStringLiteral("2024");
    row.yf = yf;
    row.cost = cost;
    row.fkzt = ReceiptTerms::kUnpaid;
    // The bill is dated the first of its month: yf "02" gives "2024-02-01".
    row.rq = QStringLiteral("2024-") + yf + QStringLiteral("-01");
    Receipts::insert(DemoDM(), row);
}

} // namespace

class TestDesk : public QObject
{
    Q_OBJECT

private slots:
    // Pinning today to 20 March 2024 fixes what is due and how many days a late fee runs; cleanup
    // sets an invalid date to undo the pin.
    void init() { DateText::setToday(QDate(2024, 3, 20)); }
    void cleanup() { DateText::setToday(QDate()); }

    // Name, Enter (the list when several answer, and Enter picks the first),
    // Enter (exactly what is due), the method's key, Enter.
    void twoMonthsInFiveKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("several");
        QTest::addColumn<int>("methodKey");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("prints");
        // Keys 1, 2 and 4 choose 现金, 微信 and 银行转账; cash prints both receipts unasked, the other
        // methods ask, and the recorded answer is no.
        QTest::newRow("one household, cash") << "zs" << false << int(Qt::Key_1) << "现金" << 2;
        QTest::newRow("one household, WeChat, no print") << "张三" << false << int(Qt::Key_2) << "微信" << 0;
        QTest::newRow("several answer, bank") << "z" << true << int(Qt::Key_4) << "银行转账" << 0;
    }
    void twoMonthsInFiveKeys()
    {
        QFETCH(QString, typed);
        QFETCH(bool, several);
        QFETCH(int, methodKey);
        QFETCH(QString, method);
        QFETCH(int, prints);
        TestDatabase db;
        RecordingDialogs dialogs;
        dialogs.setDefaultAnswer(false);   // the other methods ask whether to print: no
        // While this object lives, payments are recorded under this operator's name, which is
        // checked against skr below.
        AsOperator clerk(QStringLiteral("收款员甲"));
        addHousehold(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("zs"));
        // A second household exists only in the "several" row, so "z" answers two and the picker
        // opens its list.
        if (several)
            addHousehold(QStringLiteral("1002"), QStringLiteral("赵四"), QStringLiteral("zs2"));
        addBill(QStringLiteral("00000001"), QStringLiteral("张三"), QStringLiteral("01"), 100.5);
        addBill(QStringLiteral("00000002"), QStringLiteral("张三"), QStringLiteral("02"), 80.25);

        TDeskPage page;
        QStringList printed;
        // The print service records each receipt number it is handed and reports success, so the
        // test can count prints without a printer.
        page.setServices({[&printed](const ReceiptRow &row) {
            printed << row.sjxh;
            return true;
        }});
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *picker = control<TZozudExComboBox>(&page, "cDeskHousehold");
        picker->setFocus();
        picker->setEditText(typed);   // the name as an input method gives it (not counted)

        int keys = 0;
        // Keys go to whichever widget has focus, so the test also proves the page moves focus
        // itself from picker to amount to method; each press is counted.
        const auto press = [&keys](int key) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY(w);
            QTest::keyClick(w, Qt::Key(key));
            ++keys;
        };
        press(Qt::Key_Return);
        if (several) {
            QVERIFY(picker->isDroppedDown());
            press(Qt::Key_Return);   // the first: 张三, by number 1001
        }
        QCOMPARE(page.account().hm, QStringLiteral("张三"));
        QCOMPARE(page.account().bills.size(), 2);
        // 100.50 + 80.25 = 180.75, the sum of both unpaid bills.
        QCOMPARE(control<QLabel>(&page, "cDeskDue")->text(), QStringLiteral("180.75"));
        // Enter on the due amount fills the tendered field with exactly that amount.
        press(Qt::Key_Return);
        QCOMPARE(control<QLineEdit>(&page, "cDeskTendered")->text(), QStringLiteral("180.75"));
        press(methodKey);
        press(Qt::Key_Return);
        // One household takes four keys (Enter, Enter, method, Enter); several take five because
        // of the extra Enter in the list.
        QVERIFY2(keys <= 5, qPrintable(QString::number(keys)));

        // Each of the two bills must now have its own payment, with the clerk and the chosen
        // method.
        for (const char *sjxh : {"00000001", "00000002"}) {
            const auto p = Payments::paymentOf(DemoDM(), QString::fromLatin1(sjxh), kCat);
            QVERIFY2(p, sjxh);
            QCOMPARE(p->skr, QStringLiteral("收款员甲"));
            QCOMPARE(p->skfs, method);
        }
        QCOMPARE(printed.size(), prints);
        // Ready for the next household.
        QVERIFY(page.account().hm.isEmpty());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(picker));
        // The method stays for the next household.
        QCOMPARE(control<QComboBox>(&page, "cDeskMethod")->currentText(), method);
    }

    // After 确定 the receipts print, or the clerk is asked, or none print,
    // as this desk's setting for the method says; 收据打印 changes it for
    // one method and keeps it in the settings file.
    void printingAsSetForTheMethod_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("prints");
        // An empty setting means the delivered defaults: cash prints, WeChat asks. The indices 0,
        // 1 and 3 match the methods keyed 1, 2 and 4 above.
        QTest::newRow("cash, as delivered") << "" << 0 << false << 0 << 2;
        QTest::newRow("WeChat, as delivered, no") << "" << 1 << false << 1 << 0;
        QTest::newRow("WeChat, as delivered, yes") << "" << 1 << true << 1 << 2;
        QTest::newRow("cash set to ask") << "现金=询问" << 0 << true << 1 << 2;
        QTest::newRow("cash set to none") << "现金=不打印" << 0 << true << 0 << 0;
        QTest::newRow("bank set to print") << "银行转账=打印" << 3 << false << 0 << 2;
    }
    void printingAsSetForTheMethod()
    {
        QFETCH(QString, setting);
        QFETCH(int, method);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(int, prints);
        TestDatabase db;
        ScratchDir dir;
        // The settings file lives in a scratch directory, so writing the print choice touches no
        // real configuration.
        TGlobal settings(dir.file("mtrfee.ini"));
        settings.str_skdy = setting;
        RecordingDialogs dialogs;
        dialogs.setDefaultAnswer(answer);
        AsOperator clerk(QStringLiteral("收款员甲"));
        addHousehold(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("zs"));
        addBill(QStringLiteral("00000001"), QStringLiteral("张三"), QStringLiteral("01"), 100.5);
        addBill(QStringLiteral("00000002"), QStringLiteral("张三"), QStringLiteral("02"), 80.25);
        TDeskPage page;
        int printed = 0;
        page.setServices({[&printed](const ReceiptRow &) { return ++printed, true; }});
        // The household is loaded directly, skipping the keyboard path tested above.
        page.showHousehold(QStringLiteral("张三"));
        control<QComboBox>(&page, "cDeskMethod")->setCurrentIndex(method);
        control<QLineEdit>(&page, "cDeskTendered")->setText(QStringLiteral("180.75"));
        page.confirm();
        // The payment is stored whatever the print choice, even when no receipt is printed.
        QVERIFY(Payments::paymentOf(DemoDM(), QStringLiteral("00000002"), kCat));
        // Only the "ask" outcome shows a question; the recorded default answer then decides
        // whether both receipts print.
        QCOMPARE(dialogs.texts(Dialogs::Kind::Question).size(), questions);
        QCOMPARE(printed, prints);

        // 收据打印: the method, then the choice.
        dialogs.pick(method);
        dialogs.pick(2);   // 不打印收据
        control<QPushButton>(&page, "cDeskPrinting")->click();
        const QString name = Payments::methods().at(method);
        QCOMPARE(settings.afterPayment(name), TGlobal::AfterPayment::Skip);
        // A fresh TGlobal read from the same file proves the choice was saved, not just held in
        // memory.
        QCOMPARE(TGlobal(dir.file("mtrfee.ini")).afterPayment(name), TGlobal::AfterPayment::Skip);
    }

    // What the page shows while the clerk types: a partial payment, change,
    // change kept as balance, an amount that is no amount.
    void changeAndPartialAsTyped_data()
    {
        QTest::addColumn<QString>("tendered");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("says");
        // 200 − 180.75 leaves 19.25 change. Kept, the change shows 0.00 and the status names the
        // deposit. 100 leaves 80.75 owed. Three decimals or a minus sign is 金额有误.
        QTest::newRow("change") << "200" << false << "19.25" << "";
        QTest::newRow("change kept") << "200" << true << "0.00" << "19.25 元存入预存";
        QTest::newRow("partial") << "100" << false << "0.00" << "仍欠 80.75 元";
        QTest::newRow("not an amount") << "1.234" << false << "金额有误" << "";
        QTest::newRow("negative") << "-5" << false << "金额有误" << "";
    }
    void changeAndPartialAsTyped()
    {
        QFETCH(QString, tendered);
        QFETCH(bool, keep);
        QFETCH(QString, change);
        QFETCH(QString, says);
        TestDatabase db;
        RecordingDialogs dialogs;
        AsOperator clerk(QStringLiteral("收款员甲"));
        addHousehold(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("zs"));
        addBill(QStringLiteral("00000001"), QStringLiteral("张三"), QStringLiteral("01"), 100.5);
        addBill(QStringLiteral("00000002"), QStringLiteral("张三"), QStringLiteral("02"), 80.25);
        TDeskPage page;
        page.showHousehold(QStringLiteral("张三"));
        control<QCheckBox>(&page, "cDeskKeepChange")->setChecked(keep);
        control<QLineEdit>(&page, "cDeskTendered")->setText(tendered);
        QCOMPARE(control<QLabel>(&page, "cDeskChange")->text(), change);
        QVERIFY2(control<QLabel>(&page, "cDeskStatus")->text().contains(says),
                 qPrintable(control<QLabel>(&page, "cDeskStatus")->text()));
        // Unticking the older bill leaves only the newer one due.
        auto *bills = qobject_cast<QStandardItemModel *>(control<QTableView>(&page, "cDeskBills")->model());
        // Row 0 is the January bill of 100.50; unticking it leaves only February's 80.25 due.
        bills->item(0, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(control<QLabel>(&page, "cDeskDue")->text(), QStringLiteral("80.25"));
        // Order keys join receipt number and category with "|".
        QCOMPARE(page.order().keys, QStringList{QStringLiteral("00000002|") + kCat});
    }

    // 收款 on one bill from a list takes its late fee with it (and uses the
    // balance first): a list is no way round the fee.
    void listPaymentTakesTheLateFee()
    {
        TestDatabase db;
        RecordingDialogs dialogs;
        {
            // The late fee rule is stored by an administrator in this inner block; the clerk takes
            // over once the block ends.
            AsOperator admin(QStringLiteral("管理员"), Operators::Role::Admin);
            AccountCalc::LateFeeRule rule;
            rule.kind = AccountCalc::LateFeeRule::Kind::Daily;
            // Daily rule, 5 per ten thousand per day: 100.00 × 0.0005 × 35 days = 1.75.
            rule.perTenThousandPerDay = 5;
            Accounts::storeLateFeeRule(DemoDM(), rule);
        }
        AsOperator clerk(QStringLiteral("收款员甲"));
        addHousehold(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("zs"));
        addBill(QStringLiteral("00000001"), QStringLiteral("张三"), QStringLiteral("01"), 100);
        // A deposit made at the start of March, with no bills chosen; the 91.75 below means it
        // comes to 10.00.
        Accounts::pay(DemoDM(), {QStringLiteral("张三"), {}, 1000, QStringLiteral("微信"), false,
                                 QDateTime(QDate(2024, 3, 1), QTime(9, 0))});
        // 100.00 owed from 15 February to 20 March, 35 days at 万分之5: 1.75.
        dialogs.pick(0);
        // The dialog's first option is taken; collecting one bill must still add its late fee.
        QVERIFY(Collection::collect(DemoDM(), QStringLiteral("00000001"), kCat, QDateTime(QDate(2024, 3, 20), QTime(10, 0)), {}));
        // 100.00 + 1.75 − 10.00 deposit = 91.75 actually taken.
        QVERIFY2(dialogs.texts().join(QLatin1Char('\n')).contains(QStringLiteral("滞纳金 1.75 元，预存抵扣后实收 91.75 元")),
                 qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
        // The fee is written as its own ledger line of type 滞纳金.
        QCOMPARE(TestSql::value(QStringLiteral("select sum(znj) from zhmx where lx = '滞纳金'")).toDouble(), 1.75);
        const Accounts::Account after = Accounts::load(DemoDM(), QStringLiteral("张三"), QDate(2024, 3, 20));
        QCOMPARE(after.billsCents, qint64(0));
        QCOMPARE(after.balanceCents, qint64(0));
        // One day's takings, 20 March only, hold the 91.75 from this collection.
        const Payments::Takings day = Payments::takings(DemoDM(), {QDate(2024, 3, 20), QDate(2024, 3, 20), {}});
        QCOMPARE(day.total, 91.75);
    }

    // The takings list shows what the desk took, the change kept as its own
    // line; 撤销收款 on any line of the act undoes all of it.
    void actUndoneFromTheTakings()
    {
        TestDatabase db;
        RecordingDialogs dialogs;
        AsOperator clerk(QStringLiteral("收款员甲"));
        addHousehold(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("zs"));
        addBill(QStringLiteral("00000001"), QStringLiteral("张三"), QStringLiteral("01"), 100.5);
        addBill(QStringLiteral("00000002"), QStringLiteral("张三"), QStringLiteral("02"), 80.25);
        TCollectionTab tab;
        TDeskPage *desk = tab.desk();
        desk->showHousehold(QStringLiteral("张三"));
        control<QLineEdit>(desk, "cDeskTendered")->setText(QStringLiteral("200"));
        control<QCheckBox>(desk, "cDeskKeepChange")->setChecked(true);
        desk->confirm();
        // Tendered 200 for 180.75 with change kept: 1925 cents go to the balance.
        QCOMPARE(Accounts::load(DemoDM(), QStringLiteral("张三"), DateText::today()).balanceCents, qint64(1925));

        tab.queryTakings();
        // Three rows, one for each bill and one for the kept change, adding up to the 200
        // tendered.
        QCOMPARE(tab.takings().rows.size(), 3);
        QCOMPARE(tab.takings().total, 200.0);
        auto *list = control<QTableView>(&tab, "cTakings");
        // The kept-change row is third; column 8 labels it 找零结余.
        const int kept = 2;
        QCOMPARE(list->model()->index(kept, 8).data().toString(), QStringLiteral("找零结余"));
        // The undo is started from the change line on purpose: any line of the act must undo the
        // whole act.
        list->setCurrentIndex(list->model()->index(kept, 0));
        // Queued text for the reason the undo asks for.
        dialogs.type(QStringLiteral("收错了"));
        control<QPushButton>(&tab, "cUndoPayment")->click();
        QCOMPARE(dialogs.texts(Dialogs::Kind::Error), QStringList());
        for (const char *sjxh : {"00000001", "00000002"})
            QVERIFY2(!Payments::paymentOf(DemoDM(), QString::fromLatin1(sjxh), kCat), sjxh);
        const Accounts::Account after = Accounts::load(DemoDM(), QStringLiteral("张三"), DateText::today());
        QCOMPARE(after.balanceCents, qint64(0));
        // 18075 cents, so both bills (100.50 + 80.25) are owed again and the kept 19.25 is gone.
        QCOMPARE(after.billsCents, qint64(18075));
        // The takings list is refreshed by the undo itself, so its total drops to zero without a
        // new query.
        QCOMPARE(tab.takings().total, 0.0);
    }
};

// Supplies main(), which creates the QApplication that the windows and focus checks in these slots
// need.
QTEST_MAIN(TestDesk)
#include "test_desk.moc"
