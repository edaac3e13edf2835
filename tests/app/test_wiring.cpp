// The main window's wiring of the tabs: the entry tab's print buttons reach
// printing, and the settings that printing used to write are written by the
// screen's handlers, in the same order as before.
#include "settings/global.h"
#include "app/orderform.h"
#include "basedata/basedatatab.h"
#include "billing/billingtab.h"
#include "collection/collectiontab.h"
#include "collection/closepage.h"
#include "collection/deskpage.h"
#include "data/accountstore.h"
#include "screenshot.h"
#include "print/accountstatement.h"
#include <QLabel>
#include "common/gridmodel.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "entry/currentreceipts.h"
#include "history/historytab.h"
#include "common/screenkeys.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/operators.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "mainwindowfixture.h"
#include "login/formdl.h"
#include "print/receiptprint.h"
#include "controls.h"
#include "testdatabase.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "text/datetext.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QPushButton>
#include <QtTest>
#include <memory>

class TestWiring : public QObject
{
    Q_OBJECT

    // The program folder holds no template: a fill fails after the checks.
    struct Fixture : MainWindowFixture
    {
        Fixture() : MainWindowFixture(QDate(2024, 3, 20)) { dialogs.clear(); }
        template <typename T> T *child(const char *name) const
        {
            T *w = window->entryTab()->findChild<T *>(QString::fromLatin1(name));
            Q_ASSERT(w);
            return w;
        }
        void number(const char *name, const char *text) const
        {
            child<TEntryField>(name)->setFieldText(QString::fromLatin1(text));
        }
    };

    // A filled reading sheet (.csv) in the fixture's folder.
    static QString sheetFile(const Fixture &t, const QByteArray &text)
    {
        const QString path = t.dir.file("m.csv");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Preview and print remember the category before their checks, the
    // payee and the meter reader only once the checks passed (here the
    // fill then fails: the program folder has no template).
    void settingsAroundTheChecks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("message");
        QTest::newRow("print, no name") << "BitBtn13" << false << "户名信息填写不完整！";
        QTest::newRow("preview, no name") << "SpeedButton9" << false << "户名信息填写不完整！";
        // A receipt not stored yet is not printed: its number was never issued.
        QTest::newRow("print, checks pass") << "BitBtn13" << true << "还没有保存，不能打印";
        QTest::newRow("preview, checks pass") << "SpeedButton9" << true << "找不到单据模板";
    }
    void settingsAroundTheChecks()
    {
        QFETCH(QString, button);
        QFETCH(bool, complete);
        QFETCH(QString, message);
        Fixture t;
        t.number("Edit21", "150");
        t.number("Edit22", "100");
        t.number("Edit28", "0.5");
        t.number("Edit30", "20");
        t.number("Edit31", "10");
        t.number("Edit33", "2");
        t.child<QPushButton>("BitBtn2")->click();
        t.child<QComboBox>("edit2")->setEditText(QStringLiteral("温州"));
        if (complete)
            t.child<QComboBox>("edit41")->setEditText(QStringLiteral("张三"));
        t.child<QComboBox>("cbskr")->setEditText(QStringLiteral("收款甲"));
        t.child<QComboBox>("cbcbr")->setEditText(QStringLiteral("抄表乙"));
        t.global->strsjlx = QStringLiteral("旧类别");
        t.global->str_skr = QStringLiteral("旧收款人");
        t.global->str_cbr = QStringLiteral("旧抄表人");
        t.dialogs.clear();

        t.child<QPushButton>(qPrintable(button))->click();

        QCOMPARE(t.dialogs.texts().size(), 1);
        QVERIFY2(t.dialogs.texts().first().contains(message), qPrintable(t.dialogs.texts().first()));
        QCOMPARE(t.global->strsjlx, t.child<QComboBox>("cblb")->currentText());
        QCOMPARE(t.global->str_skr, complete ? QStringLiteral("收款甲") : QStringLiteral("旧收款人"));
        QCOMPARE(t.global->str_cbr, complete ? QStringLiteral("抄表乙") : QStringLiteral("旧抄表人"));
        // The preview always fills the hidden area field.
        if (button == QLatin1String("SpeedButton9"))
            QCOMPARE(t.child<QComboBox>("edit2")->currentText(), QStringLiteral("温州"));
    }

    // "收款" from the current list and from the collection tab reaches the
    // main window: the method is asked, the payment recorded with the
    // operator as payee (not the entry tab's 收款人), the receipt sent to printing (which, without a template
    // here, says so after the payment is kept), and the lists read again.
    void collectionFlowsThrough()
    {
        Fixture t;
        for (const char *sjxh : {"00000011", "00000012"}) {
            ReceiptRow row;
            row.sjxh = QString::fromLatin1(sjxh);
            row.lbmc = ReceiptTerms::kCategory;
            row.cmc = QStringLiteral("东区");
            row.bhh = QStringLiteral("A01");
            row.bhmc = QStringLiteral("张三");
            row.nf = QStringLiteral("2024");
            row.yf = row.sjxh.endsWith('1') ? QStringLiteral("02") : QStringLiteral("03");
            row.cost = row.sjxh.endsWith('1') ? 35 : 40.5;
            row.rq = QStringLiteral("2024-03-01");
            row.fkzt = ReceiptTerms::kUnpaid;
            Receipts::insert(DemoDM(), row);
        }
        TestSql::adoptReceipts();
        t.window->currentReceipts()->OpenCurrentReceipts();
        t.child<QComboBox>("cbskr")->setEditText(QStringLiteral("收款甲"));
        auto *grid = t.child<QTableView>("OrderDDbg");
        TGridModel *list = t.window->currentReceipts()->listModel();
        QCOMPARE(list->rowCount(), 2);
        int stateColumn = -1;
        for (int c = 0; c < list->columnCount(); ++c)
            if (list->headerData(c, Qt::Horizontal).toString() == QStringLiteral("付款状态"))
                stateColumn = c;
        QVERIFY(stateColumn >= 0);
        QVERIFY(!grid->isColumnHidden(stateColumn));
        int row = -1;
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->fieldValue(r, QStringLiteral("sjxh")).toString() == QStringLiteral("00000011"))
                row = r;
        QCOMPARE(list->data(list->index(row, stateColumn)).toString(), ReceiptTerms::kUnpaid);
        QVERIFY(list->data(list->index(row, 0), Qt::BackgroundRole).isValid());

        grid->setCurrentIndex(list->index(row, 0));
        t.dialogs.pick(1);
        t.dialogs.clear();
        auto *collect = grid->findChild<QAction *>(QStringLiteral("OrderDDbgCollect"));
        QVERIFY(collect);
        collect->trigger();
        QCOMPARE(t.dialogs.shown().size(), 3);
        QCOMPARE(t.dialogs.shown()[0].kind, Dialogs::Kind::Choice);
        QVERIFY2(t.dialogs.shown()[1].text.contains(QStringLiteral("找不到单据模板")), qPrintable(t.dialogs.shown()[1].text));
        QVERIFY2(t.dialogs.shown()[2].text.contains(QStringLiteral("收款已记录")), qPrintable(t.dialogs.shown()[2].text));
        const auto paid = Payments::paymentOf(DemoDM(), QStringLiteral("00000011"), ReceiptTerms::kCategory);
        QVERIFY(paid);
        QCOMPARE(paid->skfs, QStringLiteral("微信"));
        QCOMPARE(paid->skr, Operators::current().name);
        QCOMPARE(paid->je, 35.0);
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->fieldValue(r, QStringLiteral("sjxh")).toString() == QStringLiteral("00000011")) {
                QCOMPARE(list->data(list->index(r, stateColumn)).toString(), ReceiptTerms::kPaid);
                QVERIFY(!list->data(list->index(r, 0), Qt::BackgroundRole).isValid());
                grid->setCurrentIndex(list->index(r, 0));
            }

        // Again: refused, nothing asked.
        t.dialogs.clear();
        collect->trigger();
        QCOMPARE(t.dialogs.shown().size(), 1);
        QVERIFY2(t.dialogs.last().contains(QStringLiteral("不能重复收款")), qPrintable(t.dialogs.last()));

        // The collection tab lists the other receipt and asks for it.
        TCollectionTab *tab = t.window->collectionTab();
        QVERIFY(tab);
        control<QTabWidget>(t.window.get(), "PageControl1")->setCurrentWidget(tab);   // read as it comes to the front
        tab->queryArrears();
        QCOMPARE(tab->arrears().count, 1);
        QCOMPARE(control<QTableView>(tab, "cUnpaid")->model()->index(0, 1).data().toString(), QStringLiteral("00000012"));
        t.dialogs.pick(0);
        tab->findChild<QPushButton *>(QStringLiteral("cCollect"))->click();
        QVERIFY(Payments::paymentOf(DemoDM(), QStringLiteral("00000012"), ReceiptTerms::kCategory));
        // The tab read its list again after the commit.
        QCOMPARE(tab->arrears().count, 0);
        QCOMPARE(control<QTableView>(tab, "cArrears")->model()->rowCount(), 0);
    }

    // The payee of a payment is the employee who logged in, whatever the
    // entry tab's 收款人 shows: here it shows another payee's name after a
    // receipt of that payee was loaded, and both the loaded receipt and
    // another one, paid from the list and from the collection tab, name the
    // clerk who logged in.
    void payeeIsTheLoggedInEmployee()
    {
        const Operators::Scope keep(Operators::current());   // the next test starts as this one did
        Fixture t;
        Employees::add(DemoDM(), {QStringLiteral("张收"), QStringLiteral("zs"), QStringLiteral("收款人"), QStringLiteral("pw"),
                                  Operators::Role::Clerk});
        for (const char *sjxh : {"00000031", "00000032", "00000033"})
            DemoDM().qup.run(QStringLiteral("insert into P_ORDERD(sjxh,lbmc,cmc,bhh,bhmc,nf,yf,rq,fkzt,cost,skr) "
                                            "values(:s, :l, '东区', :h, :h, '2024', '02', '2024-03-01', :u, 20, '收款甲')"),
                             {{"s", QString::fromLatin1(sjxh)}, {"l", ReceiptTerms::kCategory},
                              {"h", QString::fromLatin1(sjxh).right(2)}, {"u", ReceiptTerms::kUnpaid}});
        TestSql::adoptReceipts();
        {
            TFormdl login;
            control<QComboBox>(&login, "ComboBox1")->setEditText(QStringLiteral("ZS"));
            control<QLineEdit>(&login, "Edit1")->setText(QStringLiteral("pw"));
            login.BitBtn1Click();
            QCOMPARE(login.result(), int(QDialog::Accepted));
        }
        QCOMPARE(Operators::current().name, QStringLiteral("张收"));

        t.window->currentReceipts()->OpenCurrentReceipts();
        TGridModel *list = t.window->currentReceipts()->listModel();
        const auto rowOf = [list](const QString &sjxh) {
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->fieldValue(r, QStringLiteral("sjxh")).toString() == sjxh)
                    return r;
            return -1;
        };
        t.window->entryTab()->selectListedReceipt(rowOf(QStringLiteral("00000031")));
        t.window->currentReceipts()->OrderDDbgDblClick();
        QCOMPARE(t.child<QComboBox>("cbskr")->currentText(), QStringLiteral("收款甲"));

        auto *grid = t.child<QTableView>("OrderDDbg");
        grid->setCurrentIndex(list->index(rowOf(QStringLiteral("00000031")), 0));
        t.dialogs.pick(0);
        grid->findChild<QAction *>(QStringLiteral("OrderDDbgCollect"))->trigger();
        TCollectionTab *tab = t.window->collectionTab();
        control<QTabWidget>(t.window.get(), "PageControl1")->setCurrentWidget(tab);
        tab->queryArrears();
        QCOMPARE(tab->arrears().count, 2);
        t.dialogs.pick(1);
        control<QPushButton>(tab, "cCollect")->click();
        QCOMPARE(t.child<QComboBox>("cbskr")->currentText(), QStringLiteral("收款甲"));
        for (const char *sjxh : {"00000031", "00000032"}) {
            const auto paid = Payments::paymentOf(DemoDM(), QString::fromLatin1(sjxh), ReceiptTerms::kCategory);
            QVERIFY2(paid, sjxh);
            QCOMPARE(paid->skr, QStringLiteral("张收"));
        }
        // His takings of the day hold both.
        tab->queryTakings();
        QCOMPARE(tab->takings().count, 2);
        QCOMPARE(tab->takings().total, 40.0);

        // The desk, too, books the payment to him.
        TDeskPage *desk = tab->desk();
        desk->showHousehold(QStringLiteral("33"));
        control<QLineEdit>(desk, "cDeskTendered")->setText(QStringLiteral("20"));
        desk->confirm();
        QCOMPARE(t.child<QComboBox>("cbskr")->currentText(), QStringLiteral("收款甲"));
        const auto paid = Payments::paymentOf(DemoDM(), QStringLiteral("00000033"), ReceiptTerms::kCategory);
        QVERIFY(paid);
        QCOMPARE(paid->skr, QStringLiteral("张收"));
        tab->queryTakings();
        QCOMPARE(tab->takings().count, 3);
    }

    // 收费管理 opens on the desk: a household owing three months with a
    // balance, as the clerk sees it with an amount tendered; then 日结.
    void collectionOpensOnTheDesk()
    {
        Fixture t;
        const Operators::Scope keep(Operators::current());
        DemoDM().qup.run(QStringLiteral("insert into hhb(hh, hm, cmc, hmpy) values('3-2-501', '王建国', '东区', 'wjg')"));
        for (const char *m : {"01", "02", "03"})
            DemoDM().qup.run(QStringLiteral("insert into P_ORDERD(sjxh,lbmc,cmc,bhh,bhmc,nf,yf,rq,fkzt,cost) "
                                            "values(:s, :l, '东区', '3-2-501', '王建国', '2024', :m, :r, :u, :c)"),
                             {{"s", QStringLiteral("000001") + QString::fromLatin1(m)}, {"l", ReceiptTerms::kCategory},
                              {"m", QString::fromLatin1(m)}, {"r", QStringLiteral("2024-%1-05").arg(QString::fromLatin1(m))},
                              {"u", ReceiptTerms::kUnpaid}, {"c", 60 + QString::fromLatin1(m).toInt() * 12.5}});
        TestSql::adoptReceipts();
        Accounts::pay(DemoDM(), {QStringLiteral("王建国"), {}, 3000, QStringLiteral("微信"), false,
                                 QDateTime(QDate(2024, 3, 1), QTime(9, 30))});
        ShowIfShooting(t.window.get());
        TCollectionTab *tab = t.window->collectionTab();
        control<QTabWidget>(t.window.get(), "PageControl1")->setCurrentWidget(tab);
        QCOMPARE(control<QTabWidget>(tab, "cPages")->currentWidget(), static_cast<QWidget *>(tab->desk()));
        TDeskPage *desk = tab->desk();
        control<QComboBox>(desk, "cDeskHousehold")->setEditText(QStringLiteral("wjg"));
        desk->find();
        QCOMPARE(desk->account().bills.size(), 3);
        QCOMPARE(control<QLabel>(desk, "cDeskBalance")->text(), QStringLiteral("30.00"));
        QCOMPARE(control<QLabel>(desk, "cDeskDue")->text(), QStringLiteral("225.00"));
        control<QLineEdit>(desk, "cDeskTendered")->setText(QStringLiteral("300"));
        QCOMPARE(control<QLabel>(desk, "cDeskChange")->text(), QStringLiteral("75.00"));
        ShotIfAsked(t.window.get(), QStringLiteral("desk"));
        desk->confirm();
        QCOMPARE(Accounts::load(DemoDM(), QStringLiteral("王建国"), QDate(2024, 3, 20)).billsCents, qint64(0));
        const Accounts::Statement statement = Accounts::statement(DemoDM(), QStringLiteral("王建国"), QDate(), QDate());
        QCOMPARE(statement.closingCents, qint64(0));
        QCOMPARE(AccountStatement::lines(statement).size(), statement.lines.size() + 3);
        if (const QString shots = qEnvironmentVariable("MTRFEE_SHOT_DIR"); !shots.isEmpty())
            AccountStatement::writePdf(QStringLiteral("王建国"), QDate(), QDate(), statement, shots + QStringLiteral("/statement.pdf"));

        auto *pages = control<QTabWidget>(tab, "cPages");
        pages->setCurrentWidget(control<QWidget>(tab, "cClosePage"));
        TClosePage *close = control<TClosePage>(tab, "cClosePage");
        close->showDay();
        QCOMPARE(close->shown().total, 225.0);
        close->queryGrid();
        QCOMPARE(close->grid().total, 255.0);   // with the prepayment of 1 March
        ShotIfAsked(t.window.get(), QStringLiteral("close"));
    }

    // Bills stored on the billing tab reach the entry tab by themselves: its
    // list shows them, and a new receipt on the form is offered the next
    // free number, while a receipt loaded for change keeps its own.
    void billsReachTheEntryTab_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("numberAfter");
        QTest::newRow("new receipt") << false << "00000002";
        QTest::newRow("loaded receipt") << true << "00000050";
    }
    void billsReachTheEntryTab()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, numberAfter);
        Fixture t;
        t.global->str_dj = QStringLiteral("0.5");
        t.global->str_djs = QStringLiteral("2");
        DemoDM().qup.run(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('A01','张三','东区',100,10)"));
        if (loaded) {
            DemoDM().qup.run(QStringLiteral("insert into P_ORDERD(sjxh,lbmc,bhmc,nf,yf,rq,fkzt,cost) "
                                            "values('00000050', :lbmc, '李四', '2024', '02', '2024-02-01', :paid, 20)"),
                             {{"lbmc", ReceiptTerms::kCategory}, {"paid", ReceiptTerms::kPaid}});
            t.window->currentReceipts()->OpenCurrentReceipts();
            t.window->entryTab()->selectListedReceipt(0);
            t.window->currentReceipts()->OrderDDbgDblClick();
            QVERIFY(t.window->currentReceipts()->loadedMode());
        }
        TGridModel *list = t.window->currentReceipts()->listModel();
        const int before = list->rowCount();
        QCOMPARE(t.child<TEntryField>("Edit3")->text(), loaded ? QStringLiteral("00000050") : QStringLiteral("00000001"));

        TBillingTab *billing = t.window->billingTab();
        billing->importFile(sheetFile(t, "户名,本月电表数,本月水表数\n张三,150,15\n"));
        t.dialogs.answer(true);
        billing->generateBills();
        QCOMPARE(DemoDM().qcx.count(QStringLiteral("select count(*) as expr1001 from P_ORDERD where bhmc='张三'")), 1);

        QCOMPARE(list->rowCount(), before + 1);
        QCOMPARE(t.child<TEntryField>("Edit3")->text(), numberAfter);
    }

    // Households created from the billing tab's sheet reach the other
    // screens by themselves: the base data list and the billing tab's
    // communities.
    void householdsReachTheOtherTabs()
    {
        Fixture t;
        // The base data tab in front (it reads its lists as it comes there);
        // the billing tab works behind it, as another desk's import would.
        control<QTabWidget>(t.window.get(), "PageControl1")->setCurrentWidget(t.window->baseDataTab()->parentWidget());
        const QAbstractItemModel *households = control<QTableView>(t.window->baseDataTab(), "DBGrid1")->model();
        const int before = households->rowCount();
        TBillingTab *billing = t.window->billingTab();
        t.dialogs.answer(true);   // create the unknown household
        billing->importFile(sheetFile(t, "社区,户号,户名,本月电表数,本月水表数\n北区,C-1,新户,10,1\n"));
        QCOMPARE(households->rowCount(), before + 1);
        QVERIFY(control<QComboBox>(billing, "bCommunity")->findText(QStringLiteral("北区")) > 0);
    }

    // The history list shows the payment state and marks unpaid receipts;
    // "收款" on an archived one pays it where it is, and the list shows it
    // paid.
    void collectionFromTheHistory()
    {
        Fixture t;
        ReceiptRow row;
        row.sjxh = QStringLiteral("00000021");
        row.lbmc = ReceiptTerms::kCategory;
        row.cmc = QStringLiteral("西区");
        row.bhh = QStringLiteral("B01");
        row.bhmc = QStringLiteral("王五");
        row.nf = QStringLiteral("2024");
        row.yf = QStringLiteral("02");
        row.cost = 12.5;
        row.rq = QStringLiteral("2024-03-10");
        row.fkzt = ReceiptTerms::kUnpaid;
        Receipts::insert(DemoDM(), row);
        Receipts::archiveAll(DemoDM());
        t.window->historyTab()->reload();
        auto *grid = t.window->historyTab()->findChild<QTableView *>(QStringLiteral("DBGrid5"));
        QVERIFY(grid);
        auto *list = qobject_cast<TGridModel *>(grid->model());
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 1);
        int stateColumn = -1;
        for (int c = 0; c < list->columnCount(); ++c)
            if (list->headerData(c, Qt::Horizontal).toString() == QStringLiteral("付款状态"))
                stateColumn = c;
        QVERIFY(stateColumn >= 0 && !grid->isColumnHidden(stateColumn));
        QCOMPARE(list->data(list->index(0, stateColumn)).toString(), ReceiptTerms::kUnpaid);
        QVERIFY(list->data(list->index(0, 1), Qt::BackgroundRole).isValid());

        t.child<QComboBox>("cbskr")->setEditText(QStringLiteral("收款甲"));
        // 收款 is on the screen beside each list's menu; on an empty list it
        // says what to do (the current receipts are all archived).
        QCOMPARE(t.child<QTableView>("OrderDDbg")->model()->rowCount(), 0);
        t.child<QPushButton>("OrderDDbgCollectButton")->click();
        QCOMPARE(t.dialogs.last(), ScreenKeys::kSelectToCollect);
        auto *button = t.window->historyTab()->findChild<QPushButton *>(QStringLiteral("btnCollect"));
        QVERIFY(button);
        QVERIFY(button->isVisibleTo(t.window->historyTab()));
        QVERIFY(grid->findChild<QAction *>(QStringLiteral("DBGrid5Collect")));
        grid->setCurrentIndex(list->index(0, 1));
        t.dialogs.pick(3);
        button->click();
        const auto paid = Payments::paymentOf(DemoDM(), row.sjxh, row.lbmc);
        QVERIFY(paid);
        QCOMPARE(paid->skfs, QStringLiteral("银行转账"));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->data(list->index(0, stateColumn)).toString(), ReceiptTerms::kPaid);
        QVERIFY(!list->data(list->index(0, 1), Qt::BackgroundRole).isValid());
    }

    // The main window owns the one printing object; it goes with the window.
    void windowOwnsPrinting()
    {
        QPointer<TReceiptPrinting> printing;
        {
            Fixture t;
            printing = t.window->receiptPrinting();
            QVERIFY(printing);
            QCOMPARE(printing->parent(), t.window.get());
        }
        QVERIFY(!printing);
    }
};

QTEST_MAIN(TestWiring)
#include "test_wiring.moc"
