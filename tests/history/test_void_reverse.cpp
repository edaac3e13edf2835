// The history tab and the receipt book: a history receipt is voided (作废),
// never deleted; a paid one is refused before anything is asked and may
// only be reversed (红冲); a restore never replaces a current receipt and
// never makes a paid receipt changeable; the controls follow the role.
#include "historyfixture.h"
#include "screenshot.h"
#include "data/historyquery.h"
#include "data/numberregister.h"
#include "data/paymentstore.h"
#include "data/receiptbook.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "data/dataevents.h"
#include "data/eventlog.h"
#include "entry/currentreceipts.h"
#include "entry/entryfield.h"
#include "testoperators.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace history_test;

namespace {

// Every table a void, a reversal, a restore or a payment writes.
QString books()
{
    return TestSql::snapshot({"P_ORDERD", "P_ORDERDBAK", "p_orderd_del", "skjlb", "bciidb", "czrzb", "sjxhb", "sjmxb",
                              "sjmxbbak"});
}

const QDateTime kPaidAt(QDate(2024, 3, 2), QTime(9, 30));

// The history fixture with its receipts taken into the register, as the
// stores find receipts they wrote themselves.
struct Books : Fixture
{
    // Receipts of 甲, 乙, 丙 in the history, unpaid; 乙's is paid when asked.
    explicit Books(bool paid = false)
    {
        insert("P_ORDERDBAK", {"00000001", "甲", "2024", "02", "2024-02-01", 87.70});
        insert("P_ORDERDBAK", {"00000002", "乙", "2024", "02", "2024-02-01", 56.30});
        insert("P_ORDERDBAK", {"00000003", "丙", "2024", "02", "2024-02-01", 12.00});
        exec(QStringLiteral("update P_ORDERDBAK set fkzt = :u"), {{"u", ReceiptTerms::kUnpaid}});
        TestSql::adoptReceipts();
        if (paid)
            PayAs(QStringLiteral("张收费"), DemoDM(), QStringLiteral("00000002"), QStringLiteral("销售单"),
                  Payments::methods().last(), kPaidAt);
        dialogs.clear();
    }
    // Lists the history and stands on the receipt with that number.
    void selectReceipt(const QString &sjxh) const
    {
        query();
        const int row = int(listed().indexOf(sjxh));
        QVERIFY2(row >= 0, qPrintable(sjxh));
        select(row);
    }
    QString state(const QString &sjxh, const QString &column = QStringLiteral("zt")) const
    {
        return value(QStringLiteral("select %1 as v from bciidb where sjxh = :s").arg(column), {{"s", sjxh}}).toString();
    }
    void pressCtrlDelete() const
    {
        QTest::keyClick(control<QTableView>(f(), "DBGrid5"), Qt::Key_Delete, Qt::ControlModifier);
    }
};

// The two ways to void the selected receipt: the button and Ctrl+Delete.
void byButtonOrKey()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("作废一张单据") << false;
    QTest::newRow("Ctrl+Delete") << true;
}

} // namespace

class TestVoidReverse : public QObject
{
    Q_OBJECT
private slots:
    void voidKeepsTheCopyWithItsReason_data();
    void voidKeepsTheCopyWithItsReason();
    void voidRefusedBeforeAsking_data();
    void voidRefusedBeforeAsking();
    void voidWithoutReasonChangesNothing();
    void deletedListKeepsEverything_data();
    void deletedListKeepsEverything();
    void restoreNeverReplacesACurrentReceipt();
    void paidReceiptRestoredStaysFinal();
    void reverseFromHistory();
    void reverseRefused_data();
    void reverseRefused();
    void controlsFollowTheRole_data();
    void controlsFollowTheRole();
};

// 作废 by the button and by Ctrl+Delete: the receipt moves whole among the
// deleted ones, its number is registered 作废 with the reason, the operator
// and the time, the deleted list shows all of that, and the number is
// never given again.
void TestVoidReverse::voidKeepsTheCopyWithItsReason_data()
{
    byButtonOrKey();
}

void TestVoidReverse::voidKeepsTheCopyWithItsReason()
{
    QFETCH(bool, byKey);
    Books fx;
    const QString row = TestSql::rows(QSqlDatabase::database(TDemoDM::kConnectionName), "P_ORDERDBAK",
                                      "sjxh,lbmc,bhmc,nf,yf,cost,fkzt")
                            .value(2);
    AsOperator op(QStringLiteral("王管理"), Operators::Role::Admin);
    fx.selectReceipt("00000003");
    fx.dialogs.type(QStringLiteral("抄错表数"));
    if (byKey)
        fx.pressCtrlDelete();
    else
        control<QPushButton>(fx.f(), "SpeedButton23")->click();
    QCOMPARE(fx.dialogs.shown().size(), 1);
    QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Text);
    QVERIFY(fx.dialogs.last().contains("00000003"));
    // The receipt is kept, whole, among the deleted ones.
    QCOMPARE(fx.value("select count(*) as v from P_ORDERDBAK where sjxh = '00000003'").toInt(), 0);
    QCOMPARE(TestSql::rows(QSqlDatabase::database(TDemoDM::kConnectionName), "p_orderd_del",
                           "sjxh,lbmc,bhmc,nf,yf,cost,fkzt")
                 .replaceInStrings("p_orderd_del|", "P_ORDERDBAK|"),
             QStringList{row});
    QCOMPARE(fx.state("00000003"), NumberRegister::kVoided);
    QCOMPARE(fx.state("00000003", "yy"), QStringLiteral("抄错表数"));
    QCOMPARE(fx.state("00000003", "czy"), QStringLiteral("王管理"));
    QVERIFY(!fx.state("00000003", "czsj").isEmpty());
    QCOMPARE(fx.value("select count(*) as v from czrzb where lx = :k and sjxh = '00000003'",
                      {{"k", EventLog::Kind::kVoid}}).toInt(), 1);
    QCOMPARE(fx.listed(), (QStringList{"00000001", "00000002"}));
    // Never offered again.
    QCOMPARE(Serials::FreeSerial(DemoDM(), "销售单"), QStringLiteral("00000004"));

    // The deleted receipts show the number's state and who voided it, when and why.
    control<QRadioButton>(fx.f(), "rbb2")->click();
    QCOMPARE(fx.listed(), QStringList{"00000003"});
    QCOMPARE(fx.listed(HistoryQuery::kRegisterState), QStringList{NumberRegister::kVoided});
    QCOMPARE(fx.listed(HistoryQuery::kVoidReason), QStringList{"抄错表数"});
    QCOMPARE(fx.listed(HistoryQuery::kVoidOperator), QStringList{"王管理"});
    QCOMPARE(fx.listed(HistoryQuery::kVoidTime), QStringList{fx.state("00000003", "czsj")});
    QStringList titles;
    for (int c = 0; c < fx.history()->listModel()->columnCount(); ++c)
        titles << fx.history()->listModel()->headerData(c, Qt::Horizontal).toString();
    for (const char *title : {"状态", "作废原因", "作废人", "作废时间"})
        QVERIFY2(titles.contains(QString::fromUtf8(title)), title);
}

// What refuses a void is said at once, nothing is asked and nothing of the
// books changes: a paid receipt (红冲 instead), a role that may not void
// it, a number no longer 已开.
void TestVoidReverse::voidRefusedBeforeAsking_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("sjxh");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("setup");      // a statement run before
    QTest::addColumn<QString>("message");    // a part of the refusal
    const int admin = int(Operators::Role::Admin);
    for (bool byKey : {false, true}) {
        const char *how = byKey ? "Ctrl+Delete" : "button";
        QTest::addRow("paid, %s", how) << byKey << "00000002" << admin << "" << "红冲";
        QTest::addRow("paid by the state only, %s", how)
            << byKey << "00000001" << admin << "update P_ORDERDBAK set fkzt = '已付款' where sjxh = '00000001'" << "红冲";
        QTest::addRow("another clerk's, %s", how)
            << byKey << "00000001" << int(Operators::Role::Clerk) << "" << "收费员";
        QTest::addRow("finance, %s", how) << byKey << "00000001" << int(Operators::Role::Finance) << "" << "财务";
        QTest::addRow("number lost, %s", how)
            << byKey << "00000003" << admin << "update bciidb set zt = '丢失' where sjxh = '00000003'" << "丢失";
    }
}

void TestVoidReverse::voidRefusedBeforeAsking()
{
    QFETCH(bool, byKey);
    QFETCH(QString, sjxh);
    QFETCH(int, role);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    Books fx(true);
    if (!setup.isEmpty())
        fx.exec(setup);
    AsOperator op(QStringLiteral("赵某"), Operators::Role(role));
    fx.selectReceipt(sjxh);
    const QString before = books();
    fx.dialogs.type(QStringLiteral("不该被问到"));
    if (byKey)
        fx.pressCtrlDelete();
    else
        QMetaObject::invokeMethod(fx.history(), &THistoryTab::SpeedButton23Click);   // a disabled button too
    QCOMPARE(fx.dialogs.shown().size(), 1);
    QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Message);
    QVERIFY2(fx.dialogs.last().contains(message), qPrintable(fx.dialogs.last()));
    QCOMPARE(books(), before);
    QVERIFY(fx.listed().contains(sjxh));
}

void TestVoidReverse::voidWithoutReasonChangesNothing()
{
    Books fx;
    fx.selectReceipt("00000001");
    const QString before = books();
    // Cancelled, and a reason of spaces only (the box requires a text; the
    // store refuses it all the same).
    control<QPushButton>(fx.f(), "SpeedButton23")->click();
    QCOMPARE(fx.dialogs.shown().size(), 1);
    QCOMPARE(books(), before);
    QVERIFY_THROWS_EXCEPTION(AppError, ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::History, "00000001",
                                                                "销售单", QStringLiteral("  ")));
    QCOMPARE(books(), before);
    QCOMPARE(fx.listed(), (QStringList{"00000001", "00000002", "00000003"}));
}

// On the list of the deleted receipts neither the button nor Ctrl+Delete
// removes anything: a voided receipt is kept for good.
void TestVoidReverse::deletedListKeepsEverything_data()
{
    byButtonOrKey();
}

void TestVoidReverse::deletedListKeepsEverything()
{
    QFETCH(bool, byKey);
    Books fx;
    ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::History, "00000001", "销售单", QStringLiteral("重复开票"));
    control<QRadioButton>(fx.f(), "rbb2")->click();
    QCOMPARE(fx.listed(), QStringList{"00000001"});
    fx.select(0);
    if (!byKey) {
        fx.pages()->setCurrentIndex(2);   // 历史单据查询
        ShotIfAsked(fx.window.get(), QStringLiteral("history-voided"));
    }
    const QString before = books();
    fx.dialogs.clear();
    fx.dialogs.type(QStringLiteral("不该被问到"));
    if (byKey)
        fx.pressCtrlDelete();
    else
        control<QPushButton>(fx.f(), "SpeedButton23")->click();
    QCOMPARE(fx.dialogs.shown().size(), 1);
    QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Message);
    QVERIFY(fx.dialogs.last().contains("永久保留"));
    QCOMPARE(books(), before);
    QCOMPARE(fx.listed(), QStringList{"00000001"});
}

// A current receipt holding the number is never replaced by a history
// receipt brought back: refused with a message, the books unchanged, the
// entry screen not opened; the store refuses it too.
void TestVoidReverse::restoreNeverReplacesACurrentReceipt()
{
    Books fx;
    fx.exec("insert into sjmxbbak(spmc, sjxh, lbmc) values('history detail', '00000002', '销售单')");
    fx.insert("P_ORDERD", {"00000002", "戊", "2024", "03", "2024-03-10", 33.00, "其它单"});
    fx.exec("insert into sjmxb(spmc, sjxh, lbmc) values('current detail', '00000002', '其它单')");
    TestSql::adoptReceipts();
    fx.pages()->setCurrentIndex(2);
    fx.selectReceipt("00000002");
    const QString before = books();
    control<QPushButton>(fx.f(), "SpeedButton5")->click();
    QCOMPARE(fx.dialogs.texts(), QStringList{Receipts::restoreTakenText("00000002")});
    QCOMPARE(books(), before);
    QCOMPARE(fx.pages()->currentIndex(), 2);
    QVERIFY_THROWS_EXCEPTION(AppError, Receipts::restore(DemoDM(), "00000002"));
    QCOMPARE(books(), before);
}

// A paid receipt comes back from the history as it is: still paid, its
// payment and number untouched; changing it on the entry screen is refused
// and changes nothing.
void TestVoidReverse::paidReceiptRestoredStaysFinal()
{
    Books fx(true);
    fx.selectReceipt("00000002");
    control<QPushButton>(fx.f(), "SpeedButton5")->click();
    QCOMPARE(fx.dialogs.count(), 0);
    QCOMPARE(fx.value("select fkzt as v from P_ORDERD where sjxh = '00000002'").toString(), ReceiptTerms::kPaid);
    QCOMPARE(fx.state("00000002"), NumberRegister::kIssued);
    QCOMPARE(fx.pages()->currentIndex(), 0);
    QCOMPARE(control<TEntryField>(fx.e(), "Edit3")->text(), QStringLiteral("00000002"));
    const QString before = books();
    // Whatever the form lets through, "修改保存" stores nothing.
    control<TEntryField>(fx.e(), "Edit37")->setFieldText(QStringLiteral("999"));
    fx.window->currentReceipts()->SpeedButton4Click();
    QCOMPARE(books(), before);
    QVERIFY2(fx.dialogs.last().contains("红冲"), qPrintable(fx.dialogs.texts().join('|')));
}

// 红冲 of a paid history receipt: a reversing receipt under the next number
// among the current receipts, every amount negated, naming the original;
// the original stays in the history 已红冲; the payment is refunded by its
// method on the day; the pair nets to zero in the takings and the arrears.
void TestVoidReverse::reverseFromHistory()
{
    Books fx(true);
    AsOperator op(QStringLiteral("钱会计"), Operators::Role::Finance);
    fx.selectReceipt("00000002");
    const QString original =
        TestSql::rows(QSqlDatabase::database(TDemoDM::kConnectionName), "P_ORDERDBAK").filter("00000002").join('\n');
    fx.dialogs.type(QStringLiteral("户名开错"));
    control<QPushButton>(fx.f(), "btnReverse")->click();
    QCOMPARE(fx.dialogs.shown().size(), 2);
    QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Text);
    QVERIFY2(fx.dialogs.last().contains("00000004"), qPrintable(fx.dialogs.last()));

    // The reversing receipt.
    const auto r = Receipts::load(DemoDM(), Receipts::Table::Current, "00000004", "销售单");
    QVERIFY(r);
    QCOMPARE(r->hcdh, QStringLiteral("00000002"));
    QCOMPARE(r->cost, -56.30);
    QCOMPARE(r->jed, -6.25);
    QCOMPARE(r->jes, -8.0);
    QCOMPARE(r->cjdl, -12.5);
    QCOMPARE(r->bhmc, QStringLiteral("乙"));
    QCOMPARE(fx.state("00000004"), NumberRegister::kReversing);
    QCOMPARE(fx.state("00000004", "glh"), QStringLiteral("00000002"));
    // The original, unchanged in the history, 已红冲.
    QCOMPARE(TestSql::rows(QSqlDatabase::database(TDemoDM::kConnectionName), "P_ORDERDBAK").filter("00000002").join('\n'),
             original);
    QCOMPARE(fx.state("00000002"), NumberRegister::kReversed);
    QCOMPARE(fx.state("00000002", "yy"), QStringLiteral("户名开错"));
    QCOMPARE(fx.state("00000002", "glh"), QStringLiteral("00000004"));
    QCOMPARE(fx.state("00000002", "czy"), QStringLiteral("钱会计"));
    // The list shows each number's state.
    QCOMPARE(fx.listed(), (QStringList{"00000001", "00000002", "00000003"}));
    QCOMPARE(fx.listed(HistoryQuery::kRegisterState),
             (QStringList{NumberRegister::kIssued, NumberRegister::kReversed, NumberRegister::kIssued}));

    // The refund, by the original's method, on the day.
    Payments::TakingsFilter day{QDate(2024, 3, 20), QDate(2024, 3, 20), {}};
    const Payments::Takings today = Payments::takings(DemoDM(), day);
    QCOMPARE(today.rows.size(), 1);
    QCOMPARE(today.rows.first().payment.je, -56.30);
    QCOMPARE(today.rows.first().payment.skfs, Payments::methods().last());
    QCOMPARE(today.rows.first().payment.sjxh, QStringLiteral("00000004"));
    const Payments::Takings both = Payments::takings(DemoDM(), {QDate(2024, 3, 1), QDate(2024, 3, 31), {}});
    QCOMPARE(both.count, 2);
    QVERIFY(qFuzzyIsNull(both.total));
    // The pair: nothing owed, amounts net to zero.
    const Payments::Arrears owed = Payments::arrears(DemoDM(), {});
    for (const Payments::ArrearsLine &line : owed.lines)
        QVERIFY2(line.bhmc != QStringLiteral("乙"), "the reversed pair is owed");
    QVERIFY(qFuzzyIsNull(fx.value("select sum(cost) as v from (select cost from P_ORDERD where bhmc = '乙'"
                                  " union all select cost from P_ORDERDBAK where bhmc = '乙') as pair").toDouble()));
    QVERIFY(EventLog::checkChain(DemoDM()).ok);
}

// What refuses a reversal is said before the reason is asked; nothing
// changes.
void TestVoidReverse::reverseRefused_data()
{
    QTest::addColumn<QString>("sjxh");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("deletedList");
    QTest::addColumn<QString>("message");
    QTest::newRow("unpaid") << "00000001" << int(Operators::Role::Admin) << false << "还没有收款";
    QTest::newRow("clerk") << "00000002" << int(Operators::Role::Clerk) << false << "收费员";
    QTest::newRow("voided") << "00000003" << int(Operators::Role::Admin) << true << "作废";
}

void TestVoidReverse::reverseRefused()
{
    QFETCH(QString, sjxh);
    QFETCH(int, role);
    QFETCH(bool, deletedList);
    QFETCH(QString, message);
    Books fx(true);
    ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::History, "00000003", "销售单", QStringLiteral("重复"));
    AsOperator op(QStringLiteral("赵某"), Operators::Role(role));
    if (deletedList) {
        control<QRadioButton>(fx.f(), "rbb2")->click();
        fx.select(int(fx.listed().indexOf(sjxh)));
    } else {
        fx.selectReceipt(sjxh);
    }
    fx.dialogs.clear();
    const QString before = books();
    fx.dialogs.type(QStringLiteral("不该被问到"));
    QMetaObject::invokeMethod(fx.history(), &THistoryTab::btnReverseClick);
    QCOMPARE(fx.dialogs.shown().size(), 1);
    QCOMPARE(fx.dialogs.shown().first().kind, Dialogs::Kind::Message);
    QVERIFY2(fx.dialogs.last().contains(message), qPrintable(fx.dialogs.last()));
    QCOMPARE(books(), before);
}

// The controls a role may not use are disabled with the reason as their
// tooltip, at once and after another employee logs in.
void TestVoidReverse::controlsFollowTheRole_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("voids");
    QTest::addColumn<bool>("reverses");
    QTest::newRow("管理员") << int(Operators::Role::Admin) << true << true;
    QTest::newRow("收费员") << int(Operators::Role::Clerk) << true << false;
    QTest::newRow("财务") << int(Operators::Role::Finance) << false << true;
}

void TestVoidReverse::controlsFollowTheRole()
{
    QFETCH(int, role);
    QFETCH(bool, voids);
    QFETCH(bool, reverses);
    const auto r = Operators::Role(role);
    auto check = [&](QWidget *tab) {
        auto *voidButton = control<QPushButton>(tab, "SpeedButton23");
        auto *reverseButton = control<QPushButton>(tab, "btnReverse");
        QCOMPARE(voidButton->isEnabled(), voids);
        QCOMPARE(reverseButton->isEnabled(), reverses);
        if (!voids)
            QCOMPARE(voidButton->toolTip(), Operators::refusalText(r, Operators::Action::VoidOwnReceipt));
        if (!reverses)
            QCOMPARE(reverseButton->toolTip(), Operators::refusalText(r, Operators::Action::Reverse));
    };
    {
        // Made while the operator is logged in.
        AsOperator op(QStringLiteral("孙某"), r);
        Fixture fx;
        check(fx.f());
    }
    // Another employee logs in on a window already open, and back.
    Fixture fx;
    QVERIFY(control<QPushButton>(fx.f(), "SpeedButton23")->isEnabled());
    const QString ownTip = control<QPushButton>(fx.f(), "btnReverse")->toolTip();
    {
        AsOperator op(QStringLiteral("孙某"), r);
        emit DataEvents().operatorChanged();
        check(fx.f());
    }
    emit DataEvents().operatorChanged();
    QVERIFY(control<QPushButton>(fx.f(), "SpeedButton23")->isEnabled());
    QVERIFY(control<QPushButton>(fx.f(), "btnReverse")->isEnabled());
    QCOMPARE(control<QPushButton>(fx.f(), "btnReverse")->toolTip(), ownTip);
}

QTEST_MAIN(TestVoidReverse)
#include "test_void_reverse.moc"
