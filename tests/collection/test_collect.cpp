// "收款" on one receipt, the collection tab's lists and the rows it exports,
// on a fresh database; the dialogs are recorded and answered.
#include "collection/collect.h"
#include "collection/collectionlists.h"
#include "collection/collectiontab.h"
#include "common/apperror.h"
#include "controls.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "recordingdialogs.h"
#include "screenshot.h"
#include "scratchdir.h"
#include "faulttrigger.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "print/listprint.h"
#include "text/datetext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <stdexcept>

namespace {

// "收款" by the clerk `payee`, who logged in.
bool CollectAs(const QString &payee, TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QDateTime &when,
               const std::function<bool(const ReceiptRow &)> &print)
{
    AsOperator op(payee);
    return Collection::collect(dm, sjxh, lbmc, when, print);
}

const QString kCat = QStringLiteral("收据");

using Db = TestDatabase;

// A receipt of household (community, number, name) for a month; archived
// ones are moved whole, as archiving moves them.
void bill(const QString &sjxh, const QString &cmc, const QString &bhh, const QString &bhmc, const QString &yf, double cost,
          const QString &fkzt = ReceiptTerms::kUnpaid, bool archived = false)
{
    ReceiptRow row;
    row.sjxh = sjxh;
    row.lbmc = kCat;
    row.cmc = cmc;
    row.bhh = bhh;
    row.bhmc = bhmc;
    row.nf = QStringLiteral("2024");
    row.yf = yf;
    row.cost = cost;
    row.fkzt = fkzt;
    row.rq = QStringLiteral("2024-%1-01").arg(yf);
    Receipts::insert(DemoDM(), row);
    if (archived) {
        const TNamedQuery::Binds key{{"sjxh", sjxh}};
        DemoDM().qup.run(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD where sjxh= :sjxh"), key);
        DemoDM().qup.run(QStringLiteral("delete from P_ORDERD where sjxh= :sjxh"), key);
    }
}

void threeHouseholds()
{
    DemoDM().qup.run(QStringLiteral("insert into hhb(hh,hm,cmc) values('A01','张三','东区'),('A02','李四','东区'),('B01','王五','西区')"));
    bill("00000001", "东区", "A01", "张三", "01", 100.5, ReceiptTerms::kUnpaid, true);
    bill("00000002", "东区", "A01", "张三", "02", 80.25);
    bill("00000003", "东区", "A02", "李四", "02", 60, ReceiptTerms::kPaid);
    bill("00000004", "西区", "B01", "王五", "02", 44);
}

// A payment row as stored, every column.
QString paymentRow(qint64 iid)
{
    return TestSql::value(QStringLiteral("select iid||'|'||sksj||'|'||skr||'|'||skfs||'|'||je||'|'||sjxh||'|'||lbmc||'|'||"
                                         "coalesce(cast(yid as text),'')||'|'||coalesce(yy,'')||'|'||coalesce(cast(fkxh as text),'') from skjlb where iid= :i"),
                          {{"i", iid}})
        .toString();
}

QString fkztOf(const QString &sjxh)
{
    for (auto table : {Receipts::Table::Current, Receipts::Table::History})
        if (const auto r = Receipts::load(DemoDM(), table, sjxh, kCat))
            return r->fkzt;
    return QStringLiteral("<none>");
}

const QDateTime kWhen(QDate(2024, 3, 20), QTime(9, 30, 0));

// The tab's lists as they show: rows and cell texts.
QTableView *grid(const QWidget &tab, const char *name)
{
    return control<QTableView>(&tab, name);
}
int rows(const QWidget &tab, const char *name)
{
    return grid(tab, name)->model()->rowCount();
}
QString cell(const QWidget &tab, const char *name, int row, int column)
{
    return grid(tab, name)->model()->index(row, column).data().toString();
}

} // namespace

Q_DECLARE_METATYPE(Operators::Role)

class CollectTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { DateText::setToday(QDate(2024, 3, 20)); }
    void cleanup() { DateText::setToday(QDate()); }

    // Each method offered is the one recorded; the print gets the receipt
    // as stored after the commit (paid), and when it does not print the
    // operator is told the payment is kept; a cancelled choice records
    // nothing and prints nothing. Current and archived receipts alike.
    void collectOne_data()
    {
        QTest::addColumn<QString>("sjxh");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("printOk");
        QTest::newRow("current, cash") << "00000002" << 0 << "现金" << true;
        QTest::newRow("current, transfer") << "00000002" << 3 << "银行转账" << true;
        QTest::newRow("archived, WeChat") << "00000001" << 1 << "微信" << true;
        QTest::newRow("not printed") << "00000002" << 2 << "支付宝" << false;
        QTest::newRow("cancelled") << "00000002" << -1 << "" << true;
    }
    void collectOne()
    {
        QFETCH(QString, sjxh);
        QFETCH(int, pick);
        QFETCH(QString, method);
        QFETCH(bool, printOk);
        Db db;
        threeHouseholds();
        RecordingDialogs dialogs;
        dialogs.pick(pick);
        QList<ReceiptRow> printed;
        // A payment is said once it is recorded, before the receipt prints.
        QSignalSpy said(&DataEvents(), &TDataEvents::paymentsChanged);
        qsizetype saidBeforePrint = -1;
        const bool paid = CollectAs(QStringLiteral(" 李会计 "), DemoDM(), sjxh, kCat, kWhen,
                                              [&](const ReceiptRow &r) {
                                                  saidBeforePrint = said.size();
                                                  printed.append(r);
                                                  return printOk;
                                              });
        QCOMPARE(said.size(), pick >= 0 ? 1 : 0);
        QCOMPARE(dialogs.count(), printOk ? 1 : 2);
        QCOMPARE(dialogs.shown()[0].kind, Dialogs::Kind::Choice);
        QCOMPARE(dialogs.shown()[0].options, Payments::methods());
        QVERIFY2(dialogs.shown()[0].text.contains(sjxh), qPrintable(dialogs.shown()[0].text));
        QCOMPARE(paid, pick >= 0);
        const auto p = Payments::paymentOf(DemoDM(), sjxh, kCat);
        if (pick < 0) {
            QVERIFY(!p);
            QCOMPARE(fkztOf(sjxh), ReceiptTerms::kUnpaid);
            QVERIFY(printed.isEmpty());
            return;
        }
        QVERIFY(p);
        QCOMPARE(p->skfs, method);
        QCOMPARE(p->skr, QStringLiteral("李会计"));
        QCOMPARE(p->sksj, QStringLiteral("2024-03-20 09:30:00"));
        QCOMPARE(fkztOf(sjxh), ReceiptTerms::kPaid);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(saidBeforePrint, 1);
        QCOMPARE(printed[0].sjxh, sjxh);
        QCOMPARE(printed[0].fkzt, ReceiptTerms::kPaid);
        if (!printOk) {
            QCOMPARE(dialogs.shown()[1].kind, Dialogs::Kind::Message);
            QVERIFY2(dialogs.last().contains(QStringLiteral("收款已记录")), qPrintable(dialogs.last()));
        }
    }

    // What cannot be paid is refused before the method is asked, with a
    // message that says why; nothing is recorded, nothing printed.
    void refusals_data()
    {
        QTest::addColumn<QString>("sjxh");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("message");
        const int clerk = int(Operators::Role::Clerk);
        QTest::newRow("paid at entry") << "00000003" << clerk << "不是未付款的收据";
        QTest::newRow("gone") << "00000099" << clerk << "找不到收据 00000099";
        QTest::newRow("finance takes no money") << "00000002" << int(Operators::Role::Finance) << "不能收款";
    }
    void refusals()
    {
        QFETCH(QString, sjxh);
        QFETCH(int, role);
        QFETCH(QString, message);
        Db db;
        threeHouseholds();
        RecordingDialogs dialogs;
        dialogs.pick(0);
        int prints = 0;
        AsOperator op(QStringLiteral("李会计"), Operators::Role(role));
        QVERIFY(!Collection::collect(DemoDM(), sjxh, kCat, kWhen, [&](const ReceiptRow &) { return ++prints > 0; }));
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.shown()[0].kind, Dialogs::Kind::Message);
        QVERIFY2(dialogs.last().contains(message), qPrintable(dialogs.last()));
        QCOMPARE(prints, 0);
        QVERIFY(!Payments::paymentOf(DemoDM(), sjxh, kCat));
    }

    // A failure is shown in the error box, never thrown. One before the
    // commit records nothing; one after it (the print) leaves the payment
    // recorded, and collect says so.
    void failures_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("storing the payment") << "store" << "收款记录写不进去" << false;
        QTest::newRow("printing, program error") << "print" << "打印机没有回应" << true;
        QTest::newRow("printing, other error") << "print-std" << "bad printer state" << true;
    }
    void failures()
    {
        QFETCH(QString, where);
        QFETCH(QString, failure);
        QFETCH(bool, recorded);
        Db db;
        threeHouseholds();
        if (where == QLatin1String("store"))
            QVERIFY(FaultTrigger::create("refuse_payment", "INSERT", "skjlb", failure));
        RecordingDialogs dialogs;
        dialogs.pick(0);
        int prints = 0;
        const auto print = [&](const ReceiptRow &) -> bool {
            ++prints;
            if (where == QLatin1String("print"))
                throw AppError(failure);
            if (where == QLatin1String("print-std"))
                throw std::runtime_error(failure.toStdString());
            return true;
        };
        QCOMPARE(CollectAs("李会计", DemoDM(), "00000002", kCat, kWhen, print), recorded);
        QCOMPARE(dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QVERIFY2(dialogs.texts(Dialogs::Kind::Error)[0].contains(failure), qPrintable(dialogs.texts().join('|')));
        QCOMPARE(bool(Payments::paymentOf(DemoDM(), "00000002", kCat)), recorded);
        QCOMPARE(fkztOf("00000002"), recorded ? ReceiptTerms::kPaid : ReceiptTerms::kUnpaid);
        QCOMPARE(prints, recorded ? 1 : 0);
    }

    // A receipt is paid once: the second "收款" says when and how it was paid.
    void paidOnce()
    {
        Db db;
        threeHouseholds();
        RecordingDialogs dialogs;
        dialogs.pick(2);
        dialogs.pick(0);
        int prints = 0;
        const auto print = [&](const ReceiptRow &) { return ++prints > 0; };
        QVERIFY(CollectAs("李会计", DemoDM(), "00000004", kCat, kWhen, print));
        dialogs.clear();
        QVERIFY(!CollectAs("李会计", DemoDM(), "00000004", kCat, kWhen.addSecs(60), print));
        QCOMPARE(dialogs.count(), 1);
        QVERIFY2(dialogs.last().contains(QStringLiteral("不能重复收款")), qPrintable(dialogs.last()));
        QVERIFY2(dialogs.last().contains(QStringLiteral("支付宝")), qPrintable(dialogs.last()));
        QCOMPARE(prints, 1);
        QCOMPARE(DemoDM().qcx.count(QStringLiteral("select count(*) as expr1001 from skjlb")), 1);
    }

    // The bounds of the month range: empty years are open, the rest checked.
    void periods_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<int>("period");   // -1: refused
        QTest::newRow("open") << "" << "05" << 0;
        QTest::newRow("blank year") << "  " << "05" << 0;
        QTest::newRow("March") << "2024" << "03" << 202403;
        QTest::newRow("December") << "2023" << "12" << 202312;
        QTest::newRow("short year") << "24" << "03" << -1;
        QTest::newRow("letters") << "20x4" << "03" << -1;
        QTest::newRow("month 13") << "2024" << "13" << -1;
    }
    void periods()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(int, period);
        if (period < 0) {
            QVERIFY_THROWS_EXCEPTION(AppError, CollectionLists::periodOf(year, month, QStringLiteral("起始年月")));
            return;
        }
        QCOMPARE(CollectionLists::periodOf(year, month, QStringLiteral("起始年月")), period);
    }

    // The exported arrears: a line per household with its months once each,
    // and the totals; the takings by method, then every payment.
    void exportedRows()
    {
        Db db;
        threeHouseholds();
        bill("00000005", "东区", "A01", "张三", "02", 5);   // a second bill of February
        const Payments::Arrears a = Payments::arrears(DemoDM(), {});
        const QList<QStringList> rows = CollectionLists::arrearsRows(a, QStringLiteral("欠费"));
        QCOMPARE(rows.size(), 2 + 2 + 1);
        QCOMPARE(rows[2], (QStringList{"东区", "A01", "张三", "2", "185.75", "2024年01月、2024年02月"}));
        QCOMPARE(rows[3], (QStringList{"西区", "B01", "王五", "1", "44.00", "2024年02月"}));
        QCOMPARE(rows[4], (QStringList{"合计", "2户", "4张收据", "", "229.75"}));

        RecordingDialogs dialogs;
        for (int pick : {0, 0, 1})
            dialogs.pick(pick);
        int n = 0;
        for (const char *sjxh : {"00000002", "00000004", "00000001"})
            QVERIFY(CollectAs("李会计", DemoDM(), sjxh, kCat, kWhen.addSecs(60 * n++), {}));
        const Payments::Takings t = Payments::takings(DemoDM(), {QDate(2024, 3, 20), QDate(2024, 3, 20), {}});
        const QList<QStringList> trows = CollectionLists::takingsRows(t, CollectionLists::takingsTitle({QDate(2024, 3, 1), QDate(2024, 3, 20), {}}));
        QCOMPARE(trows[0], QStringList{"收费日报 2024-03-01 至 2024-03-20 收款人：全部"});
        QCOMPARE(trows[2], (QStringList{"现金", "2", "124.25"}));
        QCOMPARE(trows[3], (QStringList{"微信", "1", "100.50"}));
        QCOMPARE(trows[4], (QStringList{"合计", "3", "224.75"}));
        QCOMPARE(trows.size(), 5 + 1 + 1 + 3);
        QCOMPARE(trows[7], (QStringList{"2024-03-20 09:30:00", "李会计", "现金", "80.25", "NO.00000002", "东区", "A01", "张三", "2024年02月"}));
    }

    // The printed lists: the query said in the head, the sums below, money
    // columns marked, the payment time to the minute.
    void printedLists()
    {
        Db db;
        threeHouseholds();
        Payments::ArrearsFilter af;
        af.cmc = QStringLiteral("东区");
        af.fromPeriod = 202401;
        af.toPeriod = 202402;
        const ListPrint::List arrears = CollectionLists::arrearsPrint(Payments::arrears(DemoDM(), af), af);
        QVERIFY(arrears.kind == ListPrint::Kind::Arrears);
        QCOMPARE(arrears.title, QStringLiteral("欠费清单"));
        QCOMPARE(arrears.period, QStringLiteral("2024年01月 至 2024年02月"));
        QCOMPARE(arrears.scope, QStringLiteral("社区：东区"));
        QCOMPARE(arrears.headings, CollectionLists::arrearsFields());
        QCOMPARE(arrears.rows, (QList<QStringList>{{"东区", "A01", "张三", "2", "180.75", "2024年01月、2024年02月"}}));
        QCOMPARE(arrears.moneyColumns, QList<int>{4});
        QCOMPARE(arrears.sums, QStringList{QStringLiteral("合计：1户，2张收据，欠费180.75元")});
        QCOMPARE(arrears.signatures, (QStringList{"制表人", "审核人"}));
        QCOMPARE(CollectionLists::arrearsPrint({}, {}).period, QStringLiteral("全部月份"));

        RecordingDialogs dialogs;
        dialogs.pick(0);
        QVERIFY(CollectAs("李会计", DemoDM(), "00000002", kCat, kWhen, {}));
        const Payments::TakingsFilter day{QDate(2024, 3, 20), QDate(2024, 3, 20), QStringLiteral("李会计")};
        const ListPrint::List takings = CollectionLists::takingsPrint(Payments::takings(DemoDM(), day), day);
        QCOMPARE(takings.title, QStringLiteral("收费日报"));
        QCOMPARE(takings.period, QStringLiteral("2024-03-20"));
        QCOMPARE(takings.scope, QStringLiteral("收款人：李会计"));
        QCOMPARE(takings.rows, (QList<QStringList>{{"2024-03-20 09:30", "李会计", "现金", "80.25", "NO.00000002", "东区", "A01", "张三", "2024年02月"}}));
        QCOMPARE(takings.moneyColumns, QList<int>{3});
        QCOMPARE(takings.sums, (QStringList{"现金：1笔，80.25元", "合计：1笔，80.25元"}));
        QCOMPARE(takings.signatures, (QStringList{"收款人", "财务"}));
        const Payments::TakingsFilter month{QDate(2024, 3, 1), QDate(2024, 3, 20), {}};
        QCOMPARE(CollectionLists::takingsPrint({}, month).period, QStringLiteral("2024-03-01 至 2024-03-20"));
        QCOMPARE(CollectionLists::takingsPrint({}, month).scope, QStringLiteral("收款人：全部"));
    }

    // The takings' dates start at today and follow the day when the tab is
    // shown on a later one: the program may run for days. What the clerk set
    // in this visit of the tab stays; a later visit on a later day starts
    // from today again.
    void takingsDatesFollowToday_data()
    {
        QTest::addColumn<bool>("clerkSets");
        QTest::addColumn<bool>("leavesTheTab");
        QTest::addColumn<bool>("dayChanges");
        QTest::addColumn<QDate>("shown");
        const QDate started(2024, 3, 20), next(2024, 3, 21), chosen(2024, 3, 1);
        QTest::newRow("next day, untouched") << false << true << true << next;
        QTest::newRow("next day, tab left open overnight") << false << false << true << next;
        QTest::newRow("same day, the clerk's dates") << true << true << false << chosen;
        QTest::newRow("next day, set in this visit") << true << false << true << chosen;
        QTest::newRow("next day, set in an earlier visit") << true << true << true << next;
        QTest::newRow("same day, untouched") << false << true << false << started;
    }

    void takingsDatesFollowToday()
    {
        QFETCH(bool, clerkSets);
        QFETCH(bool, leavesTheTab);
        QFETCH(bool, dayChanges);
        QFETCH(QDate, shown);
        Db db;
        RecordingDialogs dialogs;
        TCollectionTab tab;
        tab.show();
        auto *from = control<QDateEdit>(&tab, "cFromDate");
        auto *to = control<QDateEdit>(&tab, "cToDate");
        QCOMPARE(from->date(), QDate(2024, 3, 20));
        if (clerkSets) {
            from->setDate(QDate(2024, 3, 1));
            to->setDate(QDate(2024, 3, 1));
        }
        if (leavesTheTab)
            tab.hide();
        if (dayChanges)
            DateText::setToday(QDate(2024, 3, 21));
        if (leavesTheTab)
            tab.show();
        else
            tab.queryTakings();   // the tab stayed in front; the clerk asks
        QCOMPARE(from->date(), shown);
        QCOMPARE(to->date(), shown);
        QCOMPARE(dialogs.texts(Dialogs::Kind::Error), QStringList());
    }

    // The tab: the arrears by community, the selected household's receipts,
    // "收款" asking the main window for the receipt chosen; the takings by
    // payee.
    // "催费通知单存为PDF" asks where to save before it fills a page: a
    // cancel there fills nothing, so not even a missing template is met.
    void reminderPdfAsksWhereFirst()
    {
        Db db;
        threeHouseholds();
        RecordingDialogs dialogs;
        TCollectionTab tab;
        tab.reload();
        tab.queryArrears();
        QCOMPARE(rows(tab, "cArrears"), 2);
        int asked = 0;
        tab.services().choosePdfPath = [&asked](const QString &preset) {
            ++asked;
            return preset.endsWith(QLatin1String(".pdf")) ? QString() : preset;
        };
        grid(tab, "cArrears")->selectRow(1);
        dialogs.clear();
        tab.findChild<QPushButton *>(QStringLiteral("cRemindersPdf"))->click();
        QCOMPARE(asked, 1);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void tabListsAndAsks()
    {
        Db db;
        threeHouseholds();
        Employees::add(DemoDM(), {QStringLiteral("李会计"), QStringLiteral("ljk"), QStringLiteral("收款人"), QString()});
        RecordingDialogs dialogs;
        TCollectionTab tab;
        tab.reload();
        auto *community = control<QComboBox>(&tab, "cCommunity");
        QCOMPARE(community->count(), 3);   // all, 东区, 西区
        community->setCurrentText(QStringLiteral("东区"));
        tab.queryArrears();
        QCOMPARE(rows(tab, "cArrears"), 1);
        QCOMPARE(cell(tab, "cArrears", 0, 2), QStringLiteral("张三"));
        QCOMPARE(cell(tab, "cArrears", 0, 4), QStringLiteral("180.75"));
        QCOMPARE(rows(tab, "cUnpaid"), 2);
        QCOMPARE(cell(tab, "cUnpaid", 0, 3), QStringLiteral("历史收据"));
        const QString arrearsStatus = control<QLabel>(&tab, "cArrearsStatus")->text();
        QVERIFY2(arrearsStatus.contains(QStringLiteral("180.75")), qPrintable(arrearsStatus));
        ShotIfAsked(&tab, QStringLiteral("24-arrears-with-print"));

        QSignalSpy asked(&tab, &TCollectionTab::collectRequested);
        grid(tab, "cUnpaid")->setCurrentIndex(grid(tab, "cUnpaid")->model()->index(1, 0));
        tab.findChild<QPushButton *>(QStringLiteral("cCollect"))->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toString(), QStringLiteral("00000002"));
        QCOMPARE(asked[0][1].toString(), kCat);

        // A range that ends before February leaves January alone.
        control<QLineEdit>(&tab, "cToYear")->setText(QStringLiteral("2024"));
        control<QComboBox>(&tab, "cToMonth")->setCurrentIndex(0);
        tab.queryArrears();
        QCOMPARE(rows(tab, "cUnpaid"), 1);
        QCOMPARE(cell(tab, "cUnpaid", 0, 1), QStringLiteral("00000001"));
        // A range the wrong way round is refused with a message.
        control<QLineEdit>(&tab, "cFromYear")->setText(QStringLiteral("2024"));
        control<QComboBox>(&tab, "cFromMonth")->setCurrentIndex(5);
        dialogs.clear();
        tab.queryArrears();
        QVERIFY2(dialogs.last().contains(QStringLiteral("起始年月不能晚于截止年月")), qPrintable(dialogs.last()));

        dialogs.pick(1);
        dialogs.pick(0);
        QVERIFY(CollectAs("李会计", DemoDM(), "00000002", kCat, kWhen, {}));
        QVERIFY(CollectAs("赵出纳", DemoDM(), "00000004", kCat, kWhen.addSecs(5), {}));
        control<QTabWidget>(&tab, "cPages")->setCurrentIndex(1);
        control<QDateEdit>(&tab, "cFromDate")->setDate(QDate(2024, 3, 20));
        control<QDateEdit>(&tab, "cToDate")->setDate(QDate(2024, 3, 20));
        tab.reload();
        auto *payee = control<QComboBox>(&tab, "cPayee");
        QVERIFY(payee->findText(QStringLiteral("李会计")) > 0);
        tab.queryTakings();
        QCOMPARE(rows(tab, "cTakings"), 2);
        QCOMPARE(rows(tab, "cMethods"), 3);   // 现金, 微信, 合计
        QCOMPARE(cell(tab, "cMethods", 2, 2), QStringLiteral("124.25"));
        payee->setEditText(QStringLiteral("李会计"));
        tab.queryTakings();
        QCOMPARE(rows(tab, "cTakings"), 1);
        QCOMPARE(cell(tab, "cMethods", 0, 0), QStringLiteral("微信"));
        const QString takingsStatus = control<QLabel>(&tab, "cTakingsStatus")->text();
        QVERIFY2(takingsStatus.contains(QStringLiteral("80.25")), qPrintable(takingsStatus));
    }

    // The lists follow the data without being asked: a payment taken
    // anywhere leaves the arrears and joins the takings shown; bills stored
    // join the arrears. The household chosen stays chosen.
    void listsFollowTheData()
    {
        Db db;
        threeHouseholds();
        RecordingDialogs dialogs;
        TCollectionTab tab;
        tab.reload();
        tab.queryTakings();
        QCOMPARE(rows(tab, "cArrears"), 2);
        QCOMPARE(rows(tab, "cTakings"), 0);
        grid(tab, "cArrears")->setCurrentIndex(grid(tab, "cArrears")->model()->index(1, 0));
        QCOMPARE(cell(tab, "cUnpaid", 0, 1), QStringLiteral("00000004"));

        dialogs.pick(0);
        QVERIFY(CollectAs("李会计", DemoDM(), "00000002", kCat, kWhen, {}));
        QCOMPARE(rows(tab, "cArrears"), 2);
        QCOMPARE(tab.arrears().count, 2);
        QCOMPARE(rows(tab, "cTakings"), 1);
        QCOMPARE(cell(tab, "cTakings", 0, 4), QStringLiteral("00000002"));
        QCOMPARE(cell(tab, "cUnpaid", 0, 1), QStringLiteral("00000004"));   // 王五 still chosen

        bill("00000005", "东区", "A02", "李四", "03", 70);
        emit DataEvents().receiptsChanged();
        QCOMPARE(rows(tab, "cArrears"), 3);
        QCOMPARE(cell(tab, "cUnpaid", 0, 1), QStringLiteral("00000004"));
        QCOMPARE(dialogs.texts(Dialogs::Kind::Error), QStringList());

        // Behind another page the tab reads nothing: a save on another tab
        // neither waits for the arrears nor meets the year half typed here.
        QTabWidget pages;
        pages.addTab(new QWidget, QStringLiteral("单据录入打印"));
        pages.addTab(&tab, QStringLiteral("收费管理"));
        const auto giveBack = qScopeGuard([&] { tab.setParent(nullptr); });   // the tab is not the pages' to delete
        control<QLineEdit>(&tab, "cFromYear")->setText(QStringLiteral("202"));
        const int shown = dialogs.count();
        bill("00000006", "东区", "A02", "李四", "04", 80);
        emit DataEvents().receiptsChanged();
        QCOMPARE(rows(tab, "cArrears"), 3);
        QCOMPARE(dialogs.count(), shown);
        pages.setCurrentWidget(&tab);
        emit DataEvents().receiptsChanged();   // in front: read, and the year is said to be wrong
        QCOMPARE(dialogs.count(), shown + 1);
    }

    // 撤销收款 on a row of the takings: a clerk his own payment of the day,
    // the finance office and the administrator any payment. The bill is
    // unpaid again and owed again, the original row stays as it was, and
    // the takings show both rows on their days, netting to nothing.
    void undoPaymentFromTheTakings_data()
    {
        QTest::addColumn<QString>("as");
        QTest::addColumn<Operators::Role>("role");
        QTest::addColumn<int>("paidDaysAgo");
        QTest::addColumn<QString>("reason");   // "" cancels the question
        QTest::addColumn<QString>("refusal");  // "" when undone
        QTest::newRow("clerk, his own of today") << "甲" << Operators::Role::Clerk << 0 << "收错户了" << "";
        QTest::newRow("clerk, his own of yesterday")
            << "甲" << Operators::Role::Clerk << 1 << "收错户了" << "收费员只能撤销自己当天收的款";
        QTest::newRow("finance, of yesterday") << "会计" << Operators::Role::Finance << 1 << "收错户了" << "";
        QTest::newRow("administrator, of yesterday") << "管理员" << Operators::Role::Admin << 1 << "方式错了" << "";
        QTest::newRow("cancelled") << "会计" << Operators::Role::Finance << 1 << "" << "";
    }
    void undoPaymentFromTheTakings()
    {
        QFETCH(QString, as);
        QFETCH(Operators::Role, role);
        QFETCH(int, paidDaysAgo);
        QFETCH(QString, reason);
        QFETCH(QString, refusal);
        Db db;
        threeHouseholds();
        const QDateTime paidAt = kWhen.addDays(-paidDaysAgo);
        const qint64 iid = PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000002"), kCat, QStringLiteral("微信"), paidAt).iid;
        const QString original = paymentRow(iid);
        const QString before = TestSql::snapshot({QStringLiteral("skjlb"), QStringLiteral("P_ORDERD"), QStringLiteral("czrzb")});

        AsOperator op(as, role);
        RecordingDialogs dialogs;
        TCollectionTab tab;
        tab.reload();
        control<QDateEdit>(&tab, "cFromDate")->setDate(kWhen.date().addDays(-1));
        control<QDateEdit>(&tab, "cToDate")->setDate(kWhen.date());
        tab.queryTakings();
        QCOMPARE(rows(tab, "cTakings"), 1);
        auto *undo = control<QPushButton>(&tab, "cUndoPayment");
        QVERIFY(!undo->isEnabled());   // nothing chosen yet
        grid(tab, "cTakings")->setCurrentIndex(grid(tab, "cTakings")->model()->index(0, 0));
        QVERIFY(undo->isEnabled());
        if (!reason.isEmpty())
            dialogs.type(reason);
        undo->click();

        const bool undone = refusal.isEmpty() && !reason.isEmpty();
        QCOMPARE(paymentRow(iid), original);
        if (!undone) {
            if (!refusal.isEmpty())
                QVERIFY2(dialogs.last().contains(refusal), qPrintable(dialogs.last()));
            QCOMPARE(TestSql::snapshot({QStringLiteral("skjlb"), QStringLiteral("P_ORDERD"), QStringLiteral("czrzb")}), before);
            QCOMPARE(fkztOf("00000002"), ReceiptTerms::kPaid);
            return;
        }
        QCOMPARE(dialogs.texts(Dialogs::Kind::Text).size(), 1);
        QCOMPARE(fkztOf("00000002"), ReceiptTerms::kUnpaid);
        QVERIFY(!Payments::paymentOf(DemoDM(), "00000002", kCat));
        QCOMPARE(Payments::refusal(DemoDM(), "00000002", kCat), QString());   // can be paid again
        // Both rows, on their days; the reversal counts against the payee who
        // took the money and names the operator who reversed it, with the reason.
        QCOMPARE(rows(tab, "cTakings"), 2);
        QCOMPARE(tab.takings().total, 0.0);
        control<QTabWidget>(&tab, "cPages")->setCurrentIndex(1);
        ShotIfAsked(&tab, QStringLiteral("takings-undone"));
        // (The reversal is dated by the clock: on the day it may come first.)
        const int reversalRow = tab.takings().rows.first().payment.yid ? 0 : 1;
        const Payments::Payment reversal = tab.takings().rows[reversalRow].payment;
        QCOMPARE(reversal.je, -80.25);
        QCOMPARE(reversal.skfs, QStringLiteral("微信"));
        QCOMPARE(reversal.skr, Payments::paymentById(DemoDM(), iid)->skr);
        QCOMPARE(reversal.czy, as);
        QCOMPARE(reversal.yid, iid);
        QCOMPARE(reversal.yy, reason);
        QCOMPARE(reversal.sksj.left(10), QStringLiteral("2024-03-20"));
        const auto dayTotal = [](const QDate &day) { return Payments::takings(DemoDM(), {day, day, {}}).total; };
        if (paidDaysAgo > 0) {
            QCOMPARE(dayTotal(paidAt.date()), 80.25);
            QCOMPARE(dayTotal(kWhen.date()), -80.25);
        } else {
            QCOMPARE(dayTotal(kWhen.date()), 0.0);
        }
        // The tab owes it again; the reversal cannot itself be undone.
        tab.queryArrears();
        QCOMPARE(tab.arrears().count, 3);
        grid(tab, "cTakings")->setCurrentIndex(grid(tab, "cTakings")->model()->index(reversalRow, 0));
        dialogs.type(QStringLiteral("再撤"));
        undo->click();
        QVERIFY2(dialogs.last().contains(QStringLiteral("冲销记录")), qPrintable(dialogs.last()));
        QCOMPARE(rows(tab, "cTakings"), 2);
    }

    // What the role may not use is disabled, saying why: the finance office
    // takes no payment, a clerk reads only his own takings (whatever the
    // payee field was set to). It follows a new login.
    void controlsFollowTheRole_data()
    {
        QTest::addColumn<Operators::Role>("role");
        QTest::addColumn<bool>("collect");
        QTest::addColumn<bool>("everyone");
        QTest::newRow("administrator") << Operators::Role::Admin << true << true;
        QTest::newRow("clerk") << Operators::Role::Clerk << true << false;
        QTest::newRow("finance") << Operators::Role::Finance << false << true;
    }
    void controlsFollowTheRole()
    {
        QFETCH(Operators::Role, role);
        QFETCH(bool, collect);
        QFETCH(bool, everyone);
        Db db;
        threeHouseholds();
        PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000002"), kCat, QStringLiteral("现金"), kWhen);
        PayAs(QStringLiteral("乙"), DemoDM(), QStringLiteral("00000004"), kCat, QStringLiteral("现金"), kWhen);
        RecordingDialogs dialogs;
        TCollectionTab tab;
        auto *collectButton = control<QPushButton>(&tab, "cCollect");
        auto *payee = control<QComboBox>(&tab, "cPayee");
        const auto check = [&](Operators::Role as, const QString &name) {
            const bool mayCollect = as == Operators::Role::Admin || collect;
            const bool seesAll = as == Operators::Role::Admin || everyone;
            tab.reload();
            QCOMPARE(rows(tab, "cUnpaid"), 1);
            QCOMPARE(collectButton->isEnabled(), mayCollect);
            if (!mayCollect)
                QCOMPARE(collectButton->toolTip(), Operators::refusalText(as, Operators::Action::TakePayment));
            QCOMPARE(payee->isEnabled(), seesAll);
            payee->setEditText(QStringLiteral("（全部收款人）"));
            tab.queryTakings();
            QCOMPARE(rows(tab, "cTakings"), seesAll ? 2 : 1);
            if (!seesAll) {
                QCOMPARE(cell(tab, "cTakings", 0, 1), name);
                QCOMPARE(payee->toolTip(), Operators::refusalText(as, Operators::Action::AllTakings));
            }
        };
        {
            AsOperator op(QStringLiteral("甲"), role);
            emit DataEvents().operatorChanged();
            check(role, QStringLiteral("甲"));
            tab.reload();
        }
        emit DataEvents().operatorChanged();   // the administrator again: not held to the clerk's name
        QCOMPARE(payee->currentText(), QStringLiteral("（全部收款人）"));
        check(Operators::Role::Admin, QString());
    }
};

QTEST_MAIN(CollectTest)
#include "test_collect.moc"
