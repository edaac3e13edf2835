/*
 * Tests the base-data tab and the stores behind it: households, employees, roles, unit prices, the
 * receipt title and the direct-print switch. Most tests build a Fixture. It makes a settings
 * object in the scratch folder, then a TBaseDataTab whose password-dialog hook only records codes,
 * then loads the tab's lists. Tests fill the tab's fields, click its buttons, and compare database
 * rows (rows), the tab's models (listed), recorded dialog texts and event-log rows (logged). Rows
 * inserted with exec stay out of the models until reload, which tests call before selecting. Role
 * tests switch operators and emit DataEvents().operatorChanged(); store tests call Employees,
 * Households and UnitPrices directly, with refusalOf and employeeTables proving a refusal changed
 * nothing.
 */
#include "settings/global.h"
#include "app/orderform.h"
#include "basedata/basedatatab.h"
#include "common/gridmodel.h"
#include "basedata/unitprices.h"
#include "common/apperror.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/householdstore.h"
#include "data/paymentstore.h"
#include "data/eventlog.h"
#include "data/operators.h"
#include "data/passwords.h"
#include "common/lengthlimit.h"
#include "data/schema.h"
#include "recordingdialogs.h"
#include "screenshot.h"
#include "scratchdir.h"
#include "testdatabase.h"
#include "testoperators.h"
#include "controls.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <memory>

namespace {

// A fresh program folder, settings, database and base-data tab.
struct Fixture : TestDatabase
{
    // Owned through unique_ptr so the destructor can choose the order in which the settings
    // object, the tab and the base's dm go away.
    std::unique_ptr<TGlobal> global;
    std::unique_ptr<TBaseDataTab> tab;
    // Records each message and question the code under test raises, and answers questions as a
    // test tells it through answer().
    RecordingDialogs dialogs;
    // Codes passed to the tab's open-password-dialog hook, one entry per time the hook fired.
    QStringList passwordDialogs;

    // The settings object is made before the tab, so the tab sees it while it is built and on its
    // first reload.
    Fixture()
    {
        // The settings file sits in the fixture's scratch folder, so every test starts from an
        // empty settings file.
        global = std::make_unique<TGlobal>(dir.file("mtrfee.ini"));
        tab = std::make_unique<TBaseDataTab>();
        // Replaces the real password dialog: the hook only appends the employee code it was given.
        // Tests then compare passwordDialogs with {"admin"}, {"w1"} or an empty list.
        tab->services().openPasswordDialog = [this](const QString &code) { passwordDialogs << code; };
        // Fills the household and employee models once, so rowCount and listed work from the
        // start.
        tab->reload();
    }
    // Explicit resets run tab, then dm, then global. Default destruction would drop global (a
    // member) before dm (part of the base), so this order releases dm while the settings object
    // still exists.
    ~Fixture()
    {
        tab.reset();
        dm.reset();
        global.reset();
    }
    // The tab as a plain QWidget, the parent that control<>() searches for named children.
    QWidget *f() const { return tab.get(); }

    // Runs SQL straight on the database, past the tab. The tab's models only show the result after
    // reload.
    void exec(const QString &sql, const TestSql::Binds &binds = {}) const { TestSql::exec(sql, binds); }
    // Rows of a table as "col1|col2|..." texts in iid order; a number as
    // the program shows it ("1300", "86.5": the file keeps a double, the
    // server an exact decimal), NULL as "".
    QStringList rows(const QString &table, const QStringList &columns) const
    {
        // Reuses the shared named query qcx, so the query is closed at the end; otherwise it would
        // still be open for the next caller.
        TNamedQuery &q = DemoDM().qcx;
        // Table and column names are pasted into the SQL, so only fixed names from the tests
        // belong here; ordering by iid gives insertion order.
        q.openWith(QStringLiteral("select %1 from %2 order by iid").arg(columns.join(QLatin1Char(',')), table));
        QStringList out;
        // first() returns false on an empty result, so an empty table gives an empty list rather
        // than one empty string.
        for (bool more = q.first(); more; more = q.next()) {
            QStringList values;
            for (const QString &c : columns) {
                const QVariant v = q.value(c);
                // Only a QVariant typed Double goes through 'g' with 15 significant digits, which
                // drops a trailing ".0". Any other type, such as the server's decimal, goes
                // through toString unchanged.
                values << (v.isNull() ? QString()
                           : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                             : v.toString());
            }
            // One text per row, the requested columns joined with "|", e.g.
            // "温州|wz|李四|ls|1-101|1-101".
            out << values.join(QLatin1Char('|'));
        }
        // Frees the shared query.
        q.close();
        return out;
    }
    // Reads what the tab shows rather than what is stored, row by row through the grid model's
    // fieldValue. It catches a save that reached the table but not the list.
    QStringList listed(TGridModel *model, const QStringList &columns) const
    {
        // Same "a|b|c" form as rows(), so a model line and a table line compare directly.
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList values;
            for (const QString &c : columns)
                values << model->fieldValue(r, c).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // Types a household name into Edit6 and number into Edit7, then clicks SpeedButton11, the
    // button these tests use to save a household.
    void saveHousehold(const QString &name, const QString &number)
    {
        // setText fills the field without key events, so length limits and the Enter chain are not
        // exercised here.
        control<QLineEdit>(f(), "Edit6")->setText(name);
        control<QLineEdit>(f(), "Edit7")->setText(number);
        control<QPushButton>(f(), "SpeedButton11")->click();
    }
    // Fills the five employee fields in the tab's order: name, code, type, password, confirmation.
    void fillEmployee(const QString &name, const QString &code, const QString &type, const QString &pw,
                      const QString &again)
    {
        control<QLineEdit>(f(), "Edit10")->setText(name);
        control<QLineEdit>(f(), "Edit11")->setText(code);
        // setEditText, not a pick from the list, so a type the combo box does not offer can be
        // entered.
        control<QComboBox>(f(), "ComboBox1")->setEditText(type);
        control<QLineEdit>(f(), "Edit12")->setText(pw);
        control<QLineEdit>(f(), "Edit13")->setText(again);
    }
    // Only moves the current index. The grid's click handler does not run, which is why tests call
    // DBGrid1CellClick themselves after it.
    void selectRow(QTableView *grid, int row)
    {
        grid->setCurrentIndex(grid->model()->index(row, 0));
    }
    void showActive()
    {
        // Focus and key tests need a shown, active window. Without it hasFocus() stays false and
        // focusWidget() is null.
        tab->show();
        QApplication::setActiveWindow(tab.get());
        // Waits until the window manager has really activated the tab, otherwise the first key
        // click can be lost.
        QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    }
};

// Types text as a keyboard (or an input method) does, one key event.
void typeText(QWidget *w, const QString &text)
{
    // Key_unknown with a text payload: the line edit inserts the text as one keystroke, as an
    // input method delivers a word. Length limits and key handlers see it as typed input, unlike
    // setText.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    // Only a press is sent; the line edits here act on the press.
    QApplication::sendEvent(w, &press);
}

using Role = Operators::Role;
using EmployeeAct = std::function<void(TDemoDM &)>;

// The log's rows of one kind: "field=value" of the fields asked, each row a text.
QStringList logged(const QString &kind, const QStringList &fields)
{
    // One text per czrzb row of the given kind, oldest first by xh.
    QStringList out;
    // nr holds a row's whole content; EventLog::field pulls one named field from it.
    for (const QVariant &nr : TestSql::column(QStringLiteral("select nr from czrzb where lx= :lx order by xh"), {{"lx", kind}})) {
        QStringList values;
        for (const QString &f : fields)
            values << f + QLatin1Char('=') + EventLog::field(nr.toString(), f);
        out << values.join(QLatin1Char(' '));
    }
    return out;
}

// One text covering the employee table and the event log. Equal before and after an act means the
// act neither changed an employee nor wrote a log row.
QString employeeTables()
{
    // Naming both tables means a refusal that still wrote a log row shows up as a difference.
    return TestSql::snapshot({QStringLiteral("zgxxb"), QStringLiteral("czrzb")});
}

// What refuses an act: the AppError's text ("" when it went through).
QString refusalOf(const std::function<void()> &act)
{
    // Only AppError is caught. Any other exception still fails the test rather than passing as a
    // refusal.
    try {
        act();
    } catch (const AppError &e) {
        // The refusal's own text, which tests search for a phrase such as "至少要有一名管理员".
        return e.message();
    }
    // An empty text means the act went through, which refusalOf([&]{...}) == QString() checks.
    return QString();
}

// Community, name and number, each followed by its initials column.
const QStringList kHouseholdColumns{QStringLiteral("cmc"), QStringLiteral("cmcpy"), QStringLiteral("hm"),
                                    QStringLiteral("hmpy"), QStringLiteral("hh"), QStringLiteral("hhpy")};

} // namespace

// Needed for QTest::addColumn and QFETCH to carry these types in data rows.
Q_DECLARE_METATYPE(EmployeeAct)
Q_DECLARE_METATYPE(Operators::Role)

class BaseDataTest : public QObject
{
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ households

    void newHouseholdIsAddedLastWithInitials()
    {
        // Saves two households through the form and checks three things. Both are stored in order
        // with their initials, the list ends with the latest, and the fields are emptied.
        Fixture fx;
        fx.saveHousehold(QStringLiteral("李四"), QStringLiteral("1-101"));
        fx.saveHousehold(QStringLiteral("张三"), QStringLiteral("3-201"));
        // A successful save raises no message at all.
        QCOMPARE(fx.dialogs.count(), 0);
        // Initials come from the save: 李四 gives "ls" and 温州 "wz". A number such as 1-101 is its
        // own initials. With no community chosen, both rows get 温州.
        QCOMPARE(fx.rows("hhb", kHouseholdColumns),
                 QStringList({QStringLiteral("温州|wz|李四|ls|1-101|1-101"), QStringLiteral("温州|wz|张三|zs|3-201|3-201")}));
        // The model's last row is the newest save, so it is added at the end.
        QCOMPARE(fx.listed(fx.tab->householdModel(), {"hm", "hh", "hmpy"}).last(), QStringLiteral("张三|3-201|zs"));
        QVERIFY(control<QLineEdit>(fx.f(), "Edit6")->text().isEmpty());
        QVERIFY(control<QLineEdit>(fx.f(), "Edit7")->text().isEmpty());
    }

    // An empty name stops the save before anything is stored.
    void emptyNameIsRefused()
    {
        Fixture fx;
        fx.saveHousehold(QString(), QStringLiteral("3-201"));
        // Exactly one message.
        QCOMPARE(fx.dialogs.texts(), QStringList{QStringLiteral("户名不能为空！")});
        // hhb stays empty.
        QVERIFY(fx.rows("hhb", {"hm"}).isEmpty());
        // What was typed stays for the operator to finish.
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit7")->text(), QStringLiteral("3-201"));
    }

    // A saved name updates every household of that name: the number with
    // its initials; the community only when one is given (without one each
    // row keeps its own, so typing a name never moves a household unseen).
    void existingNameUpdatesEveryRowOfIt()
    {
        // Two households named 王五 in different communities, and one 赵六 who must stay untouched.
        Fixture fx;
        fx.exec("insert into hhb (cmc, hm, hmpy, hh, hhpy) values ('鹿城', '王五', 'ww', '1-101', '1-101')");
        fx.exec("insert into hhb (cmc, hm, hmpy, hh, hhpy) values ('瓯海', '王五', 'ww', '1-102', '1-102')");
        fx.exec("insert into hhb (cmc, hm, hmpy, hh, hhpy) values ('鹿城', '赵六', 'zl', '9-9', '9-9')");
        // Saving 王五 with a new number updates both 王五 rows. Their communities stay 鹿城 and 瓯海
        // because none was chosen, and hhpy follows the new number.
        fx.saveHousehold(QStringLiteral("王五"), QStringLiteral("2-202"));
        QCOMPARE(fx.rows("hhb", {"cmc", "hm", "hh", "hhpy"}),
                 QStringList({"鹿城|王五|2-202|2-202", "瓯海|王五|2-202|2-202", "鹿城|赵六|9-9|9-9"}));
        // Still three rows in the list: the save updated rows and added none.
        QCOMPARE(fx.tab->householdModel()->rowCount(), 3);
        // Now a community is given, so the next save of 王五 moves both rows into it and fills cmcpy
        // with "ygxq".
        control<QComboBox>(fx.f(), "cCommunity")->setEditText(QStringLiteral("阳光小区"));
        fx.saveHousehold(QStringLiteral("王五"), QStringLiteral("2-202"));
        // 赵六 keeps an empty cmcpy: his row was inserted without one, and the save touched only 王五.
        QCOMPARE(fx.rows("hhb", {"cmc", "cmcpy", "hm"}),
                 QStringList({"阳光小区|ygxq|王五", "阳光小区|ygxq|王五", "鹿城||赵六"}));
    }

    void renamedPickAddsANewHousehold()
    {
        // Picking a row and saving under a changed name adds a household rather than renaming. The
        // save matches by name, and 张三丰 matches none.
        Fixture fx;
        fx.saveHousehold(QStringLiteral("张三"), QStringLiteral("3-201"));
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 0);
        // The grid's click handler copies the selected row into Edit6 and Edit7.
        fx.tab->DBGrid1CellClick();
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit6")->text(), QStringLiteral("张三"));
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit7")->text(), QStringLiteral("3-201"));
        control<QLineEdit>(fx.f(), "Edit6")->setText(QStringLiteral("张三丰"));
        control<QPushButton>(fx.f(), "SpeedButton11")->click();
        // Both rows exist afterwards, with the picked number shared.
        QCOMPARE(fx.rows("hhb", {"hm", "hh"}), QStringList({"张三|3-201", "张三丰|3-201"}));
    }

    // The community is chosen among the households' communities or typed
    // new; saving a household with another community moves it. Its receipts
    // keep the community they were issued under, and whatever looks for a
    // household's receipts (its counts, the readings the next receipt starts
    // from, the arrears of the household) finds them after the move.
    void movedHouseholdKeepsItsReceipts()
    {
        // 张三 in 温州 with stored readings 160 and 14, and 李四 already in 阳光小区.
        Fixture fx;
        fx.exec("insert into hhb (cmc, cmcpy, hm, hmpy, hh, hhpy, dd, dds) values ('温州', 'wz', '张三', 'zs', '1-101', '1-101', 160, 14)");
        fx.exec("insert into hhb (cmc, cmcpy, hm, hmpy, hh, hhpy) values ('阳光小区', 'ygxq', '李四', 'ls', '2-201', '2-201')");
        // One statement for both receipt tables: %1 picks the table, the binds fill the month, the
        // closing readings, the cost and the payment state.
        const QString receipt = QStringLiteral(
            "insert into %1 (sjxh, lbmc, bhmc, bhh, cmc, nf, yf, rq, sccjd, bccjd, sccjds, bccjds, cost, fkzt)"
            " values (:sjxh, '销售单', '张三', '1-101', '温州', '2026', :yf, '2026-09-30', 0, :e, 0, :w, :cost, :fkzt)");
        // A paid August receipt in P_ORDERDBAK.
        fx.exec(receipt.arg("P_ORDERDBAK"), {{"sjxh", "00000001"}, {"yf", "08"}, {"e", 100}, {"w", 10}, {"cost", 50}, {"fkzt", "已付款"}});
        // An unpaid September receipt of 42.5 in P_ORDERD, closing at 160 and 14.
        fx.exec(receipt.arg("P_ORDERD"), {{"sjxh", "00000002"}, {"yf", "09"}, {"e", 160}, {"w", 14}, {"cost", 42.5}, {"fkzt", "未付款"}});
        TestSql::adoptReceipts();
        // Reload so the community box offers the communities now in hhb.
        fx.tab->reload();
        auto *community = control<QComboBox>(fx.f(), "cCommunity");
        QStringList offered;
        for (int i = 0; i < community->count(); ++i)
            offered << community->itemText(i);
        // Each community once, 温州 then 阳光小区, though 温州 also appears on the receipts.
        QCOMPARE(offered, (QStringList{"温州", "阳光小区"}));

        // Snapshot of every receipt-side table, to prove that moving the household rewrites none
        // of them.
        const QString receiptsBefore = TestSql::snapshot({"P_ORDERD", "P_ORDERDBAK", "bciidb", "skjlb"});
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 0);
        // Picking 张三 sets the community box to his community, 温州.
        fx.tab->DBGrid1CellClick();
        QCOMPARE(community->currentText(), QStringLiteral("温州"));
        community->setEditText(QStringLiteral("阳光小区"));
        // Saving with 阳光小区 moves 张三. No message, and cmcpy becomes "ygxq" as for a new entry.
        control<QPushButton>(fx.f(), "SpeedButton11")->click();
        QCOMPARE(fx.dialogs.count(), 0);
        QCOMPARE(fx.rows("hhb", {"hm", "cmc", "cmcpy", "hh"}),
                 (QStringList{"张三|阳光小区|ygxq|1-101", "李四|阳光小区|ygxq|2-201"}));
        // The receipts still say 温州.
        QCOMPARE(TestSql::snapshot({"P_ORDERD", "P_ORDERDBAK", "bciidb", "skjlb"}), receiptsBefore);

        // Counts are found by household name: one current and one history receipt, 2 in all, after
        // the move.
        const Households::ReceiptCounts counts = Households::receiptCounts(DemoDM(), QStringLiteral("张三"));
        QCOMPARE(counts.current + counts.history, 2);
        // Readings for the October receipt. The expected 160 and 14 equal both the September
        // receipt's closing readings and the household's stored ones, so the move lost neither.
        const Households::Readings last =
            Households::previousReadings(DemoDM(), QStringLiteral("张三"), QStringLiteral("2026"), QStringLiteral("10"));
        QCOMPARE(last.electricity, 160.0);
        QCOMPARE(last.water, 14.0);
        Payments::ArrearsFilter byHousehold;
        byHousehold.household = QStringLiteral("张三");
        // Arrears by household: only the unpaid 42.5 receipt counts; the paid 50 does not.
        const Payments::Arrears arrears = Payments::arrears(DemoDM(), byHousehold);
        QCOMPARE(arrears.count, 1);
        // Listed under the community the household belongs to now, and found
        // by that community's filter; the receipt itself keeps 温州.
        QCOMPARE(arrears.lines.value(0).cmc, QStringLiteral("阳光小区"));
        // Filtering by the new community finds the receipt.
        Payments::ArrearsFilter byCommunity;
        byCommunity.cmc = QStringLiteral("阳光小区");
        QCOMPARE(Payments::arrears(DemoDM(), byCommunity).total, 42.5);
        // Filtering by 温州, the community written on the receipt, finds nothing.
        byCommunity.cmc = QStringLiteral("温州");
        QCOMPARE(Payments::arrears(DemoDM(), byCommunity).count, 0);
        QCOMPARE(arrears.total, 42.5);
        // Kept receipts keep the household too.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 0);
        // SpeedButton12 on 张三 is refused because receipts still name him, in both tables.
        control<QPushButton>(fx.f(), "SpeedButton12")->click();
        QCOMPARE(fx.dialogs.texts().last(),
                 QStringLiteral("户名为：张三的住户还有收据（当前单据1张，历史单据1张），不能删除！"));

        // A community typed new is a choice from then on.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 1);
        fx.tab->DBGrid1CellClick();
        community->setEditText(QStringLiteral("东区"));
        control<QPushButton>(fx.f(), "SpeedButton11")->click();
        // findText returns -1 when absent, so >= 0 means 东区 is now offered.
        QVERIFY(community->findText(QStringLiteral("东区")) >= 0);
        QCOMPARE(fx.rows("hhb", {"hm", "cmc"}), (QStringList{"张三|阳光小区", "李四|东区"}));
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 0);
        fx.tab->DBGrid1CellClick();
        // The popup is open only for the screenshot, which ShotIfAsked takes when one is
        // requested.
        community->showPopup();
        ShotIfAsked(fx.f(), QStringLiteral("basedata-household-community-readings"));
        community->hidePopup();
    }

    // The form shows and saves the readings the next receipt starts from,
    // the area, persons and phone. A changed reading is logged with who
    // changed it and the values before and after; an empty reading keeps
    // the stored one.
    void readingsAreaPersonsAndPhoneAreKept()
    {
        Fixture fx;
        // A stored electricity reading with a fraction, 1250.5, checks that the field shows it
        // unrounded.
        fx.exec("insert into hhb (cmc, cmcpy, hm, hmpy, hh, hhpy, dd, dds) values ('温州', 'wz', '张三', 'zs', '1-101', '1-101', 1250.5, 88)");
        fx.tab->reload();
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 0);
        fx.tab->DBGrid1CellClick();
        QCOMPARE(control<QLineEdit>(fx.f(), "cLastElectricity")->text(), QStringLiteral("1250.5"));
        QCOMPARE(control<QLineEdit>(fx.f(), "cLastWater")->text(), QStringLiteral("88"));
        // mj is NULL in the inserted row and shows as an empty field.
        QVERIFY(control<QLineEdit>(fx.f(), "cArea")->text().isEmpty());
        control<QLineEdit>(fx.f(), "cLastElectricity")->setText(QStringLiteral("1300"));
        control<QLineEdit>(fx.f(), "cArea")->setText(QStringLiteral("86.5"));
        control<QLineEdit>(fx.f(), "cPersons")->setText(QStringLiteral("3"));
        control<QLineEdit>(fx.f(), "cPhone")->setText(QStringLiteral("+86 577-8888 1234"));
        {
            // The save runs inside 小李's scope, so the log row carries 小李 as czy.
            AsOperator clerk(QStringLiteral("小李"));
            control<QPushButton>(fx.f(), "SpeedButton11")->click();
        }
        QCOMPARE(fx.dialogs.count(), 0);
        // Area 86.5 is read back through rows()' double formatting. The phone keeps its "+",
        // spaces and dashes.
        QCOMPARE(fx.rows("hhb", {"hm", "dd", "dds", "mj", "rk", "dh"}),
                 QStringList{"张三|1300|88|86.5|3|+86 577-8888 1234"});
        QCOMPARE(TestSql::column(QStringLiteral("select czy from czrzb where lx= :lx"), {{"lx", Households::kReadingsLogKind}}),
                 QVariantList{QStringLiteral("小李")});
        // One row with each reading as "before -> after". The unchanged water reading also
        // appears, as "88 -> 88".
        QCOMPARE(logged(Households::kReadingsLogKind, {"hm", "dd", "dds"}),
                 QStringList{"hm=张三 dd=1250.5 -> 1300 dds=88 -> 88"});
        // The new log row must keep the log's chain intact.
        QVERIFY(EventLog::checkChain(DemoDM()).ok);
        // Picking the household again shows that persons and phone were stored, not just left in
        // the fields.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 0);
        fx.tab->DBGrid1CellClick();
        QCOMPARE(control<QLineEdit>(fx.f(), "cPersons")->text(), QStringLiteral("3"));
        QCOMPARE(control<QLineEdit>(fx.f(), "cPhone")->text(), QStringLiteral("+86 577-8888 1234"));

        // Typed by name without the readings: they stay, nothing is logged.
        fx.tab->BitBtn3Click();
        fx.saveHousehold(QStringLiteral("张三"), QStringLiteral("1-101"));
        // Empty readings keep 1300 and 88, and the stored community stays 温州.
        QCOMPARE(fx.rows("hhb", {"hm", "cmc", "dd", "dds"}), QStringList{"张三|温州|1300|88"});
        // Still one readings row: the unchanged save logged nothing.
        QCOMPARE(logged(Households::kReadingsLogKind, {"hm"}).size(), 1);
        // A new household without readings starts at 0, in the program's
        // community when none is chosen.
        fx.saveHousehold(QStringLiteral("新户"), QStringLiteral("9-901"));
        QCOMPARE(fx.rows("hhb", {"hm", "cmc", "dd", "dds"}).last(), QStringLiteral("新户|温州|0|0"));
    }

    // What the fields cannot hold is refused, naming the field, with the
    // focus on it and the database as it was.
    void householdFieldsAreChecked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each row names the field to fill, the text to put in it, and the only message expected.
        // Readings and area take any number not below 0; persons take a whole number not below 0.
        QTest::newRow("negative reading") << "cLastElectricity" << "-1" << "上月电表应为不小于0的数字。";
        QTest::newRow("water reading no number") << "cLastWater" << "12a" << "上月水表应为不小于0的数字。";
        QTest::newRow("area no number") << "cArea" << "八十" << "面积应为不小于0的数字。";
        QTest::newRow("persons not whole") << "cPersons" << "2.5" << "人口应为不小于0的整数。";
        QTest::newRow("persons negative") << "cPersons" << "-2" << "人口应为不小于0的整数。";
        // Letters are refused even between allowed characters.
        QTest::newRow("phone with letters") << "cPhone" << "0577-abc" << "电话只能包含数字、“-”、“+”和空格。";
        // A tab counts as a control character, in the community as in the name.
        QTest::newRow("control character in the community") << "cCommunity" << QString("东\t区") << "社区中含有控制字符，请重新输入。";
        // The \x01 sits inside the name, so a check on the ends alone would not catch it.
        QTest::newRow("control character in the name") << "Edit6" << QString("张\x01三") << "户名中含有控制字符，请重新输入。";
    }
    void householdFieldsAreChecked()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture fx;
        // The window must be active for the focus check at the end.
        fx.showActive();
        fx.exec("insert into hhb (cmc, cmcpy, hm, hmpy, hh, hhpy, dd, dds) values ('温州', 'wz', '张三', 'zs', '1-101', '1-101', 7, 8)");
        // Includes czrzb, so a refused save that still wrote a log row would fail.
        const QString before = TestSql::snapshot({"hhb", "czrzb"});
        // A valid name, so the row's own field is the only thing wrong.
        control<QLineEdit>(fx.f(), "Edit6")->setText(QStringLiteral("张三"));
        // The row gives a widget name; the community is a combo box, the rest line edits.
        QWidget *w = control<QWidget>(fx.f(), field.toLatin1().constData());
        // A combo box takes the text as edit text, the way it is typed.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setEditText(text);
        else
            static_cast<QLineEdit *>(w)->setText(text);
        // One save click triggers the check.
        control<QPushButton>(fx.f(), "SpeedButton11")->click();
        QCOMPARE(fx.dialogs.texts(), QStringList{message});
        QCOMPARE(TestSql::snapshot({"hhb", "czrzb"}), before);
        // Focus is set by the refusal and may arrive only once the event loop runs, hence QTRY.
        QTRY_VERIFY(w->hasFocus());
    }

    void refillClearsFieldsAfterAPick()
    {
        Fixture fx;
        fx.saveHousehold(QStringLiteral("张三"), QStringLiteral("3-201"));
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 0);
        // A real mouse click on the cell's centre, so the grid's own click handling fills the
        // fields, unlike selectRow.
        QTest::mouseClick(control<QTableView>(fx.f(), "DBGrid1")->viewport(), Qt::LeftButton, {},
                          control<QTableView>(fx.f(), "DBGrid1")
                              ->visualRect(control<QTableView>(fx.f(), "DBGrid1")->model()->index(0, 0))
                              .center());
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit6")->text(), QStringLiteral("张三"));
        // BitBtn3 clears the fields but keeps the list and its row.
        control<QPushButton>(fx.f(), "BitBtn3")->click();
        QVERIFY(control<QLineEdit>(fx.f(), "Edit6")->text().isEmpty());
        QVERIFY(control<QLineEdit>(fx.f(), "Edit7")->text().isEmpty());
        QCOMPARE(fx.tab->householdModel()->rowCount(), 1);
    }

    void clickIntoEmptyListKeepsTheFields()
    {
        Fixture fx;
        // Unsaved text in the fields while the list is empty.
        control<QLineEdit>(fx.f(), "Edit6")->setText(QStringLiteral("未保存"));
        control<QLineEdit>(fx.f(), "Edit7")->setText(QStringLiteral("7-7"));
        // A click with no row to read leaves the typed text alone and raises nothing.
        fx.tab->DBGrid1CellClick();
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit6")->text(), QStringLiteral("未保存"));
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit7")->text(), QStringLiteral("7-7"));
        QCOMPARE(fx.dialogs.count(), 0);
    }

    void ctrlDeleteRemovesOnlyTheCurrentRow_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("left");
        // Deleting row 1 of 甲, 乙, 甲 leaves the two 甲 rows. The key removes one row, not every row
        // of a name.
        QTest::newRow("ok") << true << QStringList({"甲", "甲"});
        QTest::newRow("cancel") << false << QStringList({"甲", "乙", "甲"});
    }
    void ctrlDeleteRemovesOnlyTheCurrentRow()
    {
        QFETCH(bool, answer);
        QFETCH(QStringList, left);
        Fixture fx;
        // Three rows, two sharing a name, so a delete by name would be told apart from a delete by
        // row.
        for (const char *name : {"甲", "乙", "甲"})
            fx.exec("insert into hhb (cmc, hm, hh) values ('温州', :hm, '1')", {{"hm", QString::fromUtf8(name)}});
        fx.tab->reload();
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 1);
        // Answers the "Delete record?" question yes or no.
        fx.dialogs.answer(answer);
        // Ctrl+Delete on the grid itself, where the key is handled.
        QTest::keyClick(control<QTableView>(fx.f(), "DBGrid1"), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(fx.dialogs.texts(), QStringList{QStringLiteral("Delete record?")});
        QCOMPARE(fx.rows("hhb", {"hm"}), left);
        // The list follows the table: 2 rows after yes, 3 after no.
        QCOMPARE(fx.tab->householdModel()->rowCount(), left.size());
    }

    // "删除" asks first and refuses while receipts name the household.
    void deleteButton_data()
    {
        QTest::addColumn<QString>("receiptTable");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("firstBox");
        // firstBox is the only box the click raises. Without receipts it is the question, and the
        // answer decides.
        QTest::newRow("no receipts, yes") << QString() << true << true << QStringLiteral("您确定要删除户名为：张三记录吗？");
        QTest::newRow("no receipts, no") << QString() << false << false << QStringLiteral("您确定要删除户名为：张三记录吗？");
        // With receipts the refusal comes first and no question is asked, even with the answer set
        // to yes.
        QTest::newRow("current receipt") << QStringLiteral("P_ORDERD") << true << false
                                         << QStringLiteral("户名为：张三的住户还有收据（当前单据1张，历史单据0张），不能删除！");
        QTest::newRow("history receipt") << QStringLiteral("P_ORDERDBAK") << true << false
                                         << QStringLiteral("户名为：张三的住户还有收据（当前单据0张，历史单据1张），不能删除！");
    }
    void deleteButton()
    {
        QFETCH(QString, receiptTable);
        QFETCH(bool, answer);
        QFETCH(bool, removed);
        QFETCH(QString, firstBox);
        Fixture fx;
        fx.saveHousehold(QStringLiteral("李四"), QStringLiteral("1"));
        fx.saveHousehold(QStringLiteral("张三"), QStringLiteral("2"));
        // A minimal receipt row whose bhmc names 张三 is enough to block the removal.
        if (!receiptTable.isEmpty())
            fx.exec(QStringLiteral("insert into %1 (bhmc, sjxh, lbmc) values ('张三', '00000001', '销售单')").arg(receiptTable));
        // 张三 was saved second and added last, so he is row 1.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid1"), 1);
        fx.dialogs.answer(answer);
        control<QPushButton>(fx.f(), "SpeedButton12")->click();
        // Exactly one box in every case.
        QCOMPARE(fx.dialogs.count(), 1);
        QCOMPARE(fx.dialogs.last(), firstBox);
        QCOMPARE(fx.rows("hhb", {"hm"}), removed ? QStringList{"李四"} : QStringList({"李四", "张三"}));
    }

    void deleteButtonOnEmptyListAsksNothing()
    {
        Fixture fx;
        // Without a current row the button returns at once.
        control<QPushButton>(fx.f(), "SpeedButton12")->click();
        QCOMPARE(fx.dialogs.count(), 0);
    }

    // ------------------------------------------------------------- employees

    void employeeChecksInOrder_data()
    {
        QTest::addColumn<QStringList>("fields");   // name, code, type, password, confirmation
        QTest::addColumn<QString>("message");
        // Each row fills one more field than the one before, so each message shows that checks run
        // in this order and stop at the first failure.
        QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << QStringLiteral("员工姓名不能为空！");
        QTest::newRow("no code") << QStringList{"小王", "", "", "", ""} << QStringLiteral("员工编号不能为空！");
        QTest::newRow("no type") << QStringList{"小王", "w1", "", "", ""} << QStringLiteral("员工类型不能为空！");
        QTest::newRow("no password") << QStringList{"小王", "w1", "抄表人", "", ""} << QStringLiteral("登录密码不能为空！");
        QTest::newRow("no confirmation") << QStringList{"小王", "w1", "抄表人", "1", ""} << QStringLiteral("确认密码不能为空！");
        QTest::newRow("differ") << QStringList{"小王", "w1", "抄表人", "1", "2"}
                                << QStringLiteral("登密码和确认密码不相同，不能保存数据！");
        // abc and ABC count as different here, although the login accepts any letter case (see
        // enterChainSavesWithAHandTypedType).
        QTest::newRow("password case differs") << QStringList{"小王", "w1", "抄表人", "abc", "ABC"}
                                               << QStringLiteral("登密码和确认密码不相同，不能保存数据！");
    }
    void employeeChecksInOrder()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        Fixture fx;
        // Employee codes before the click, to show no row was added.
        const QStringList before = fx.rows("zgxxb", {"py"});
        fx.fillEmployee(fields[0], fields[1], fields[2], fields[3], fields[4]);
        control<QPushButton>(fx.f(), "SpeedButton17")->click();
        QCOMPARE(fx.dialogs.texts(), QStringList{message});
        QCOMPARE(fx.rows("zgxxb", {"py"}), before);
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit10")->text(), fields[0]);   // nothing cleared
    }

    void employeeCodesAreUnique_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("saved");
        // w1 is already used by 小王, whatever the name.
        QTest::newRow("same code, other name") << QStringLiteral("小李") << QStringLiteral("w1") << false;
        // W1 is refused too: codes are compared without letter case.
        QTest::newRow("same code in other case") << QStringLiteral("小李") << QStringLiteral("W1") << false;
        // The same name with a new code is a second employee, not a clash.
        QTest::newRow("same name, new code") << QStringLiteral("小王") << QStringLiteral("w2") << true;
    }
    void employeeCodesAreUnique()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(bool, saved);
        Fixture fx;
        // The first save must pass with no message, so any message later comes from the second
        // save.
        fx.fillEmployee(QStringLiteral("小王"), QStringLiteral("w1"), QStringLiteral("抄表人"), "1", "1");
        control<QPushButton>(fx.f(), "SpeedButton17")->click();
        QCOMPARE(fx.dialogs.count(), 0);
        // Count from the model after the first save, as the baseline.
        const int before = fx.tab->employeeModel()->rowCount();
        fx.fillEmployee(name, code, QStringLiteral("收款人"), "2", "2");
        control<QPushButton>(fx.f(), "SpeedButton17")->click();
        if (saved) {
            QCOMPARE(fx.dialogs.count(), 0);
            // The new row shows name, code and the type (bz) 收款人.
            QCOMPARE(fx.listed(fx.tab->employeeModel(), {"zgxm", "py", "bz"}).last(), name + "|" + code + "|收款人");
            // After a save the code and type fields are emptied.
            QVERIFY(control<QLineEdit>(fx.f(), "Edit11")->text().isEmpty());
            QVERIFY(control<QComboBox>(fx.f(), "ComboBox1")->currentText().isEmpty());
        } else {
            QCOMPARE(fx.dialogs.texts(), QStringList{QStringLiteral("员工编号相同，不能保存！")});
            // On refusal the clashing code stays typed for correction.
            QCOMPARE(control<QLineEdit>(fx.f(), "Edit11")->text(), code);
        }
        QCOMPARE(fx.tab->employeeModel()->rowCount(), before + (saved ? 1 : 0));
        // Table and model agree on the count.
        QCOMPARE(fx.rows("zgxxb", {"py"}).size(), before + (saved ? 1 : 0));
    }

    void deleteRemovesEveryEmployeeOfTheName_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteRemovesEveryEmployeeOfTheName()
    {
        QFETCH(bool, answer);
        Fixture fx;
        // Two employees named 小王, after the seeded rows.
        fx.exec("insert into zgxxb (zgxm, py, mm, bz) values ('小王', 'w1', '1', '抄表人')");
        fx.exec("insert into zgxxb (zgxm, py, mm, bz) values ('小王', 'w2', '1', '收款人')");
        fx.tab->reload();
        const QStringList before = fx.rows("zgxxb", {"py"});
        // Selects the last 小王 row; the removal still covers both rows of the name.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid4"), before.size() - 1);
        fx.dialogs.answer(answer);
        control<QPushButton>(fx.f(), "SpeedButton18")->click();
        // The question names the employee by name only.
        QCOMPARE(fx.dialogs.texts(), QStringList{QStringLiteral("您确定要删除员工姓名为：小王记录吗？")});
        // Yes drops the last two rows, both 小王; no keeps all.
        QCOMPARE(fx.rows("zgxxb", {"py"}), answer ? before.mid(0, before.size() - 2) : before);
        QCOMPARE(fx.tab->employeeModel()->rowCount(), answer ? before.size() - 2 : before.size());
    }

    void ctrlDeleteRemovesOneEmployee()
    {
        Fixture fx;
        fx.exec("insert into zgxxb (zgxm, py, mm, bz) values ('小王', 'w1', '1', '抄表人')");
        fx.exec("insert into zgxxb (zgxm, py, mm, bz) values ('小王', 'w2', '1', '收款人')");
        fx.tab->reload();
        const QStringList before = fx.rows("zgxxb", {"py"});
        // Selects the w1 row, next to last.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid4"), before.size() - 2);
        QTest::keyClick(control<QTableView>(fx.f(), "DBGrid4"), Qt::Key_Delete, Qt::ControlModifier);
        // Ctrl+Delete asks the generic question; the fixture's recorder answers it here.
        QCOMPARE(fx.dialogs.texts(), QStringList{QStringLiteral("Delete record?")});
        QStringList after = before;
        // Only w1 goes; w2, of the same name, stays.
        after.removeAt(before.size() - 2);
        QCOMPARE(fx.rows("zgxxb", {"py"}), after);
    }

    // 密码修改 is the logged-in employee's own, whichever row is selected.
    void changePasswordIsTheLoggedInEmployees_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void changePasswordIsTheLoggedInEmployees()
    {
        QFETCH(bool, answer);
        Fixture fx;
        fx.exec("insert into zgxxb (zgxm, py, mm, bz) values ('小王', 'w1', '1', '抄表人')");
        fx.tab->reload();
        // Selects 小王's row, yet the question and the code recorded belong to the logged-in
        // employee: name 管理员, code "admin".
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid4"), fx.tab->employeeModel()->rowCount() - 1);
        fx.dialogs.answer(answer);
        control<QPushButton>(fx.f(), "SpeedButton25")->click();
        QCOMPARE(fx.dialogs.texts(), QStringList{QStringLiteral("您确定要修改姓名为：管理员的密码吗？")});
        // The password dialog opens only after a yes.
        QCOMPARE(fx.passwordDialogs, answer ? QStringList{"admin"} : QStringList{});
    }

    // An administrator sets the selected employee's password from the
    // form's two password fields; the fields must agree; it is logged.
    void administratorResetsTheSelectedEmployeesPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("changed");
        // Matching fields and yes: the password changes and the operator is told.
        QTest::newRow("set") << "neu-1" << "neu-1" << true << "员工小王的登录密码已重设。" << true;
        // Same fields answered no: no message and no change.
        QTest::newRow("not confirmed") << "neu-1" << "neu-1" << false << "" << false;
        QTest::newRow("fields differ") << "neu-1" << "neu-2" << true << "登录密码和确认密码不相同，不能重设密码！" << false;
        // Empty fields ask for the new password and change nothing.
        QTest::newRow("no password") << "" << "" << true << "请在“登录密码”和“确认密码”中输入小王的新密码。" << false;
    }
    void administratorResetsTheSelectedEmployeesPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(bool, answer);
        QFETCH(QString, said);
        QFETCH(bool, changed);
        Fixture fx;
        // 小王 starts with the password "old", so both the new and the old password can be checked
        // afterwards.
        Employees::add(DemoDM(), {QStringLiteral("小王"), QStringLiteral("w1"), QStringLiteral("抄表人"), QStringLiteral("old"), Role::Clerk});
        fx.tab->reload();
        const QString before = employeeTables();
        // Selects 小王, the last row.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid4"), fx.tab->employeeModel()->rowCount() - 1);
        control<QLineEdit>(fx.f(), "Edit12")->setText(password);
        control<QLineEdit>(fx.f(), "Edit13")->setText(again);
        fx.dialogs.answer(answer);
        control<QPushButton>(fx.f(), "cResetPassword")->click();
        // Only message boxes count; the confirming question is left out.
        QCOMPARE(fx.dialogs.texts(Dialogs::Kind::Message), said.isEmpty() ? QStringList{} : QStringList{said});
        QCOMPARE(Employees::passwordMatches(DemoDM(), QStringLiteral("w1"), QStringLiteral("neu-1")), changed);
        QCOMPARE(Employees::passwordMatches(DemoDM(), QStringLiteral("w1"), QStringLiteral("old")), !changed);
        // The reset touches only the selected row: the seeded admin keeps the default password.
        QVERIFY(Employees::passwordMatches(DemoDM(), QStringLiteral("admin"), Schema::kDefaultPassword));
        if (changed)
            QCOMPARE(logged(EventLog::Kind::kEmployee, {"action", "code"}).last(), QStringLiteral("action=密码 code=w1"));
        else
            QCOMPARE(employeeTables(), before);
        // Resetting someone else's password never opens the own-password dialog.
        QVERIFY(fx.passwordDialogs.isEmpty());
    }

    void emptyEmployeeListAsksNothing()
    {
        Fixture fx;
        // Empties zgxxb, so the employee list has no current row.
        fx.exec("delete from zgxxb");
        fx.tab->reload();
        // Neither delete nor password change has a row to act on, so both stay silent.
        control<QPushButton>(fx.f(), "SpeedButton18")->click();
        control<QPushButton>(fx.f(), "SpeedButton25")->click();
        QCOMPARE(fx.dialogs.count(), 0);
        QVERIFY(fx.passwordDialogs.isEmpty());
    }

    // Enter walks name, code, password, confirmation, type and saves there;
    // a type typed by hand is stored as typed.
    void enterChainSavesWithAHandTypedType()
    {
        Fixture fx;
        fx.showActive();
        control<QLineEdit>(fx.f(), "Edit10")->setFocus();
        // Each step is the field expected to have focus, then the text typed into it before Enter.
        const QList<QPair<QWidget *, QString>> steps {{control<QLineEdit>(fx.f(), "Edit10"), "小张"},
                                                      {control<QLineEdit>(fx.f(), "Edit11"), "z9"},
                                                      {control<QLineEdit>(fx.f(), "Edit12"), "pw"},
                                                      {control<QLineEdit>(fx.f(), "Edit13"), "pw"}};
        for (int i = 0; i < steps.size(); ++i) {
            // Enter moves focus in the order listed; a wrong order fails at the step where it
            // happens.
            QCOMPARE(QApplication::focusWidget(), steps[i].first);
            typeText(steps[i].first, steps[i].second);
            QTest::keyClick(steps[i].first, Qt::Key_Return);
        }
        // After the confirmation, focus lands on the type box or on its inner line edit, depending
        // on which takes it.
        QWidget *typeField = QApplication::focusWidget();
        QVERIFY(typeField == control<QComboBox>(fx.f(), "ComboBox1")
                || typeField == control<QComboBox>(fx.f(), "ComboBox1")->lineEdit());
        // 会计 is not among the box's entries and is saved as typed.
        typeText(typeField, QStringLiteral("会计"));
        QTest::keyClick(typeField, Qt::Key_Return);
        QCOMPARE(fx.dialogs.count(), 0);
        // Enter on the type field saved the employee, with no message.
        QVERIFY(fx.rows("zgxxb", {"zgxm", "py", "bz"}).contains(QStringLiteral("小张|z9|会计")));
        // The password is kept hashed; the login takes it in any letter case.
        const QString stored = fx.rows("zgxxb", {"mm"}).last();
        // mm is not the typed "pw" but a hashed value.
        QVERIFY(Passwords::isHashed(stored));
        // "PW" matches a password typed as "pw".
        QVERIFY(Employees::passwordMatches(DemoDM(), QStringLiteral("z9"), QStringLiteral("PW")));
        // After the save, focus returns to the name field, now empty, ready for the next employee.
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(fx.f(), "Edit10"));
        QVERIFY(control<QLineEdit>(fx.f(), "Edit10")->text().isEmpty());
    }

    // Each field holds what its column keeps; a longer paste is refused whole
    // and the operator is told.
    void fieldsHoldTheirColumnsLength_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("limit");
        // Each row gives the field, the label its message uses, and its length.
        QTest::newRow("household name") << "Edit6" << "户名" << 100;
        QTest::newRow("household number") << "Edit7" << "户号" << 30;
        QTest::newRow("household phone") << "cPhone" << "电话" << 30;
        QTest::newRow("employee name") << "Edit10" << "员工姓名" << 20;
        QTest::newRow("employee code") << "Edit11" << "员工编号" << 20;
        QTest::newRow("password") << "Edit12" << "登录密码" << 64;
    }
    void fieldsHoldTheirColumnsLength()
    {
        QFETCH(QString, field);
        QFETCH(QString, label);
        QFETCH(int, limit);
        // Fields whose names begin "Edit1" (Edit10 to Edit12) belong to zgxxb and the rest to hhb.
        // Any limit here that drifts from the schema fails this line first.
        QCOMPARE(limit, Schema::textSize(field.startsWith("Edit1") ? "zgxxb" : "hhb",
                                         field == "Edit6" ? "hm" : field == "Edit7" ? "hh" : field == "cPhone" ? "dh"
                                                                   : field == "Edit10" ? "zgxm"
                                                                   : field == "Edit11" ? "py" : "mm"));
        Fixture fx;
        fx.showActive();
        // findChild rather than control<>() so a missing field fails QVERIFY instead of aborting.
        auto *edit = fx.tab->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // limit − 1 copies of one non-ASCII character, leaving room for one more: the limit counts
        // characters, not bytes.
        edit->insert(QString(limit - 1, QChar(0x6C34)));
        // A paste far over the limit: with limit 20, 19 characters held plus 100000 pasted.
        QApplication::clipboard()->setText(QString(100000, QLatin1Char('x')));
        edit->paste();
        // The paste is refused whole, with no truncated part taken in.
        QCOMPARE(edit->text(), QString(limit - 1, QChar(0x6C34)));      // nothing of the paste taken
        // The message may come after paste() returns, hence QTRY.
        QTRY_COMPARE(fx.dialogs.texts(), QStringList{TLengthLimit::message(label, limit)});
        // Up to the limit is taken whole; one more typed character is refused.
        QApplication::clipboard()->setText(QStringLiteral("y"));
        // One pasted character brings the field exactly to the limit, e.g. 19 + 1 = 20, and is
        // taken.
        edit->paste();
        QCOMPARE(edit->text().size(), limit);
        // A typed character at the limit is refused and raises a second message.
        typeText(edit, QStringLiteral("z"));
        QCOMPARE(edit->text().size(), limit);
        QTRY_COMPARE(fx.dialogs.count(), 2);
    }

    void longestNameIsSavedWhole()
    {
        Fixture fx;
        // Exactly the name's limit, 100 characters.
        const QString name = QString(100, QChar(0x6237));
        // The number at its limit of 30, stored with the name and nothing cut.
        fx.saveHousehold(name, QString(30, QLatin1Char('9')));
        QCOMPARE(fx.dialogs.count(), 0);
        QCOMPARE(fx.rows("hhb", {"hm", "hh"}), QStringList{name + "|" + QString(30, QLatin1Char('9'))});
    }

    void householdEnterMovesToNumber()
    {
        Fixture fx;
        fx.showActive();
        control<QLineEdit>(fx.f(), "Edit6")->setFocus();
        // Enter in the name field moves on to the number without saving.
        QTest::keyClick(control<QLineEdit>(fx.f(), "Edit6"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(fx.f(), "Edit7"));
    }

    // ---------------------------------------------------------- settings, reload

    void directPrintSwitchIsStoredAtOnce()
    {
        Fixture fx;
        // Sets and writes Y first, so the file holds strdyf=Y.
        Global().strdyf = QStringLiteral("Y");
        Global().WriteSettings();
        fx.tab->reload();
        // reload shows the setting on cbdy.
        QVERIFY(control<QCheckBox>(fx.f(), "cbdy")->isChecked());
        // One click turns the in-memory value to N at once.
        control<QCheckBox>(fx.f(), "cbdy")->click();
        QCOMPARE(Global().strdyf, QStringLiteral("N"));
        // The file keeps the former value until the settings are written.
        QFile file(Global().path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The file still says Y.
        QVERIFY(text.contains("strdyf=Y"));
        // A second click turns it back to Y.
        control<QCheckBox>(fx.f(), "cbdy")->click();
        QCOMPARE(Global().strdyf, QStringLiteral("Y"));
        // N set in memory only; reload still shows it, so the tab reads the settings object, not
        // the file.
        Global().strdyf = QStringLiteral("N");
        fx.tab->reload();
        QVERIFY(!control<QCheckBox>(fx.f(), "cbdy")->isChecked());
    }

    void reloadShowsChangesMadeElsewhere()
    {
        Fixture fx;
        // Employees the tab already lists (the seeded ones), the baseline for the count.
        const int employees = fx.tab->employeeModel()->rowCount();
        fx.exec("insert into hhb (cmc, hm, hh) values ('温州', '外来户', '5-5')");
        fx.exec("insert into zgxxb (zgxm, py, mm, bz) values ('新员工', 'n1', '1', '抄表人')");
        // The model does not see the outside insert yet.
        QCOMPARE(fx.tab->householdModel()->rowCount(), 0);
        fx.tab->reload();
        // After reload both lists show the new rows.
        QCOMPARE(fx.listed(fx.tab->householdModel(), {"hm", "hh"}), QStringList{"外来户|5-5"});
        QCOMPARE(fx.tab->employeeModel()->rowCount(), employees + 1);
        QCOMPARE(fx.listed(fx.tab->employeeModel(), {"zgxm"}).last(), QStringLiteral("新员工"));
    }

    // Through the main window: bringing the tab to the front shows what was
    // changed elsewhere, and the direct-print switch follows the setting.
    void tabChangeReloadsTheLists()
    {
        TestDatabase db;
        TGlobal global(db.dir.file("mtrfee.ini"));
        RecordingDialogs dialogs;
        // The full main window, whose page change reloads the tab.
        TOrderForm window;
        window.FormShow();
        auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        QVERIFY(pages);
        TBaseDataTab *tab = window.baseDataTab();
        // Page 1 is the base-data tab. It is visited once to take the count, then left, so coming
        // back is a real page change.
        pages->setCurrentIndex(1);
        const int employees = tab->employeeModel()->rowCount();
        QVERIFY(employees > 0);
        pages->setCurrentIndex(0);

        // Writes through the shared query qup, past the tab.
        TNamedQuery &q = DemoDM().qup;
        q.setSql(QStringLiteral("insert into hhb (cmc, hm, hh) values ('温州', '外来户', '5-5')"));
        q.exec();
        q.setSql(QStringLiteral("insert into zgxxb (zgxm, py, mm, bz) values ('新员工', 'n1', '1', '抄表人')"));
        q.exec();
        // The setting is changed in memory only, not written.
        Global().strdyf = QStringLiteral("Y");
        // Returning to page 1 reloads the lists and re-reads the switch.
        pages->setCurrentIndex(1);
        QCOMPARE(tab->householdModel()->rowCount(), 1);
        QCOMPARE(tab->householdModel()->fieldValue(0, QStringLiteral("hm")).toString(), QStringLiteral("外来户"));
        QCOMPARE(tab->employeeModel()->rowCount(), employees + 1);
        QVERIFY(control<QCheckBox>(tab, "cbdy")->isChecked());
    }

    // ---------------------------------------------------------- roles and prices

    // The last administrator can be neither removed nor given another role,
    // whichever way; with a second administrator the same act goes through.
    void keepsAnAdministrator_data()
    {
        QTest::addColumn<EmployeeAct>("act");
        // Each act is tried twice: first with the seeded employee as the only administrator, then
        // with a second one.
        QTest::newRow("remove by name") << EmployeeAct([](TDemoDM &dm) { Employees::removeByName(dm, Schema::kFirstEmployeeName); });
        QTest::newRow("remove the row") << EmployeeAct([](TDemoDM &dm) {
            // Removal by row id, the iid of the seeded employee's code.
            Employees::remove(dm, TestSql::value(QStringLiteral("select iid from zgxxb where py= :py"),
                                                 {{"py", Schema::kFirstEmployeeCode}}).toLongLong());
        });
        QTest::newRow("made a clerk") << EmployeeAct([](TDemoDM &dm) { Employees::setRole(dm, Schema::kFirstEmployeeCode, Role::Clerk); });
        QTest::newRow("made finance") << EmployeeAct([](TDemoDM &dm) { Employees::setRole(dm, Schema::kFirstEmployeeCode, Role::Finance); });
    }
    void keepsAnAdministrator()
    {
        QFETCH(EmployeeAct, act);
        TestDatabase db;
        // The acting administrator is not an employee, so removing or demoting the seeded one is
        // not a self-removal.
        AsOperator boss(QStringLiteral("boss"), Role::Admin);   // not among the employees
        // 甲 starts as a clerk, so the seeded employee is the only administrator.
        Employees::add(DemoDM(), {QStringLiteral("甲"), QStringLiteral("jia"), QStringLiteral("收款人"), QStringLiteral("1"), Role::Clerk});
        const QString before = employeeTables();
        // Refused with the rule's text, and nothing changed.
        QVERIFY(refusalOf([&] { act(DemoDM()); }).contains(QStringLiteral("至少要有一名管理员")));
        QCOMPARE(employeeTables(), before);

        // Promoting 甲 makes a second administrator.
        Employees::setRole(DemoDM(), QStringLiteral("jia"), Role::Admin);
        // The same act now goes through.
        QCOMPARE(refusalOf([&] { act(DemoDM()); }), QString());
        // One administrator is left, 甲; js holds the role as text.
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from zgxxb where js= '管理员'")).toInt(), 1);
    }

    // A table without an administrator (every row removed by other means)
    // takes an administrator first.
    void firstEmployeeIsAnAdministrator()
    {
        TestDatabase db;
        // Deletes every employee, administrator included.
        TestSql::exec(QStringLiteral("delete from zgxxb"));
        const QString before = employeeTables();
        // A clerk cannot be the first row: the refusal names 管理员.
        QVERIFY(refusalOf([] {
                    Employees::add(DemoDM(), {QStringLiteral("甲"), QStringLiteral("jia"), QStringLiteral("收款人"), QStringLiteral("1"), Role::Clerk});
                }).contains(QStringLiteral("管理员")));
        QCOMPARE(employeeTables(), before);
        // An administrator is accepted and roleOf reads the role back.
        Employees::add(DemoDM(), {QStringLiteral("乙"), QStringLiteral("yi"), QStringLiteral("收款人"), QStringLiteral("1"), Role::Admin});
        QCOMPARE(Employees::roleOf(DemoDM(), QStringLiteral("yi")), std::optional<Role>(Role::Admin));
    }

    // The employee who is logged in does not remove himself.
    void operatorDoesNotRemoveHimself()
    {
        TestDatabase db;
        Employees::add(DemoDM(), {QStringLiteral("乙"), QStringLiteral("yi"), QStringLiteral("收款人"), QStringLiteral("1"), Role::Admin});
        // 乙 is the logged-in operator for the rest of the test.
        Operators::Scope as(*Operators::load(DemoDM(), QStringLiteral("yi")));
        const QString before = employeeTables();
        // Removing himself is refused with a text naming 当前登录.
        QVERIFY(refusalOf([] { Employees::removeByName(DemoDM(), QStringLiteral("乙")); }).contains(QStringLiteral("当前登录")));
        QCOMPARE(employeeTables(), before);
        // He may remove the seeded administrator because he is one too, so an administrator
        // remains.
        Employees::removeByName(DemoDM(), Schema::kFirstEmployeeName);   // another administrator: fine
        // Only yi is left.
        QCOMPARE(Employees::codes(DemoDM()), QStringList{QStringLiteral("yi")});
    }

    // Every change of the employees is in the log, in the chain, without
    // the password; a password is one's own unless one manages employees.
    void employeeChangesAreLogged()
    {
        TestDatabase db;
        Employees::add(DemoDM(), {QStringLiteral("甲"), QStringLiteral("jia"), QStringLiteral("收款人"), QStringLiteral("secret1"), Role::Clerk});
        Employees::setRole(DemoDM(), QStringLiteral("jia"), Role::Finance);
        // Same role again: no change and no log row, as the expected list shows.
        Employees::setRole(DemoDM(), QStringLiteral("jia"), Role::Finance);   // no change, no row
        // Set by the default operator, who manages employees.
        Employees::setPassword(DemoDM(), QStringLiteral("jia"), QStringLiteral("secret2"));
        {
            Operators::Scope as(*Operators::load(DemoDM(), QStringLiteral("jia")));
            // A code in other letter case still counts as his own. The log keeps the code as
            // typed, "JIA".
            Employees::setPassword(DemoDM(), QStringLiteral("JIA"), QStringLiteral("secret3"));   // his own
            const QString before = employeeTables();
            // Someone else's password is refused by role.
            QVERIFY(refusalOf([] { Employees::setPassword(DemoDM(), Schema::kFirstEmployeeCode, QStringLiteral("x")); })
                        .contains(QStringLiteral("您的角色")));
            QCOMPARE(employeeTables(), before);
        }
        // The removal's row leaves code empty and names the removed employee in its employees
        // field, as the last check reads.
        Employees::removeByName(DemoDM(), QStringLiteral("甲"));
        QCOMPARE(logged(EventLog::Kind::kEmployee, {"action", "code", "role", "from", "to"}),
                 (QStringList{"action=新增 code=jia role=收费员 from= to=", "action=角色 code=jia role= from=收费员 to=财务",
                              "action=密码 code=jia role= from= to=", "action=密码 code=JIA role= from= to=",
                              "action=删除 code= role= from= to="}));
        // Code, name, type and role of the removed employee.
        QVERIFY(logged(EventLog::Kind::kEmployee, {"employees"}).last().contains(QStringLiteral("jia 甲 收款人 财务")));
        // Checked first so the loop below cannot pass on an empty log.
        QVERIFY(!TestSql::column(QStringLiteral("select nr from czrzb")).isEmpty());
        // No row holds any of the secret passwords used.
        for (const QVariant &nr : TestSql::column(QStringLiteral("select nr from czrzb")))
            QVERIFY(!nr.toString().contains(QStringLiteral("secret")));
        // Every row written here keeps the chain intact.
        QVERIFY(EventLog::checkChain(DemoDM()).ok);
    }

    // The unit prices are the administrators'; a change is logged with the
    // prices before and after, an unchanged save logs nothing.
    void unitPricesNeedTheRightAndAreLogged()
    {
        Fixture fx;
        // Starting prices 0.5 and 2, written to the file so its bytes can be compared later.
        Global().str_dj = QStringLiteral("0.5");
        Global().str_djs = QStringLiteral("2");
        Global().WriteSettings();
        // The file's bytes before the refused changes.
        const QByteArray fileBefore = [] {
            QFile file(Global().path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Employees, log and dwszb together, so a refusal that wrote any of them fails.
        const QString before = employeeTables() + TestSql::snapshot({QStringLiteral("dwszb")});
        {
            AsOperator clerk(QStringLiteral("甲"), Role::Clerk);
            // A clerk is refused by role before the price is looked at.
            QVERIFY(refusalOf([] { UnitPrices::change(DemoDM(), Global(), {QStringLiteral("0.6"), QStringLiteral("2")}); })
                        .contains(QStringLiteral("您的角色（收费员）不能修改单价")));
        }
        // A negative electricity price is refused, naming 电费单价, even for an administrator.
        QVERIFY(refusalOf([] { UnitPrices::change(DemoDM(), Global(), {QStringLiteral("-1"), QStringLiteral("2")}); })
                    .contains(QStringLiteral("电费单价")));
        QCOMPARE(employeeTables() + TestSql::snapshot({QStringLiteral("dwszb")}), before);
        // The refusals left the in-memory price as well.
        QCOMPARE(Global().str_dj, QStringLiteral("0.5"));
        {
            QFile file(Global().path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The file too is unchanged.
            QCOMPARE(file.readAll(), fileBefore);
        }

        // The same prices again: change returns false and logs nothing.
        QVERIFY(!UnitPrices::change(DemoDM(), Global(), {QStringLiteral("0.5"), QStringLiteral("2")}));
        QCOMPARE(employeeTables() + TestSql::snapshot({QStringLiteral("dwszb")}), before);
        // Through the tab's fields, as an administrator.
        fx.tab->reload();
        // reload shows the current price in cPrice.
        QCOMPARE(control<QLineEdit>(fx.f(), "cPrice")->text(), QStringLiteral("0.5"));
        control<QLineEdit>(fx.f(), "cPrice")->setText(QStringLiteral("0.62"));
        control<QPushButton>(fx.f(), "cSavePrices")->click();
        // The save updates the in-memory setting.
        QCOMPARE(Global().str_dj, QStringLiteral("0.62"));
        // Only electricity changed: water logs an empty value.
        QCOMPARE(logged(EventLog::Kind::kPrice, {"electricity", "water"}), QStringList{"electricity=0.5 -> 0.62 water="});
        // dwszb keeps each price as one row by name, read back as text.
        QCOMPARE(TestSql::value(QStringLiteral("select z from dwszb where mc = '电价'")).toString(), QStringLiteral("0.62"));
        QCOMPARE(TestSql::value(QStringLiteral("select z from dwszb where mc = '水价'")).toString(), QStringLiteral("2"));
        ShotIfAsked(fx.f(), QStringLiteral("basedata-office-prices"));
        QFile file(Global().path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The save also writes the file.
        QVERIFY(file.readAll().contains("str_dj=0.62"));
    }

    // The receipt title's hidden save stores the office's title, for the
    // roles that may change the office's settings; the others change
    // nothing.
    void receiptTitleIsStoredForTheOffice_data()
    {
        // Role passes as an int, the column type this data uses.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("stored");
        QTest::newRow("管理员") << int(Role::Admin) << true;
        QTest::newRow("收费员") << int(Role::Clerk) << false;
        QTest::newRow("财务") << int(Role::Finance) << false;
    }
    void receiptTitleIsStoredForTheOffice()
    {
        QFETCH(int, role);
        QFETCH(bool, stored);
        Fixture fx;
        // A title kept on this machine only, shown by reload in Edit14.
        Global().str_bt = QStringLiteral("本机标题");
        fx.tab->reload();
        QCOMPARE(control<QLineEdit>(fx.f(), "Edit14")->text(), QStringLiteral("本机标题"));
        AsOperator op(QStringLiteral("甲"), Role(role));
        control<QLineEdit>(fx.f(), "Edit14")->setText(QStringLiteral("阳光物业收据"));
        // SpeedButton19 saves the title whatever the role.
        control<QPushButton>(fx.f(), "SpeedButton19")->click();
        QCOMPARE(TestSql::column(QStringLiteral("select z from dwszb where mc = '收据标题'")),
                 stored ? QVariantList{QStringLiteral("阳光物业收据")} : QVariantList{});
        QCOMPARE(Global().str_bt, stored ? QStringLiteral("阳光物业收据") : QStringLiteral("本机标题"));
        // Refused roles get exactly one message.
        QCOMPARE(fx.dialogs.count(), stored ? 0 : 1);
    }

    // A new employee gets the role chosen; the list shows it, and 设置角色
    // changes the current row's.
    void roleIsChosenAndShown()
    {
        Fixture fx;
        fx.fillEmployee(QStringLiteral("小会计"), QStringLiteral("kj"), QStringLiteral("收款人"), QStringLiteral("p"), QStringLiteral("p"));
        // 财务 is picked from cRole before the save.
        control<QComboBox>(fx.f(), "cRole")->setCurrentText(QStringLiteral("财务"));
        control<QPushButton>(fx.f(), "SpeedButton17")->click();
        // js stores the role picked.
        QCOMPARE(fx.rows("zgxxb", {"py", "js"}).last(), QStringLiteral("kj|财务"));
        QCOMPARE(fx.listed(fx.tab->employeeModel(), {"py", "js"}).last(), QStringLiteral("kj|财务"));
        // The box keeps 财务 after the save.
        QCOMPARE(control<QComboBox>(fx.f(), "cRole")->currentText(), QStringLiteral("财务"));

        // The new employee is the list's last row.
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid4"), fx.tab->employeeModel()->rowCount() - 1);
        control<QComboBox>(fx.f(), "cRole")->setCurrentText(QStringLiteral("收费员"));
        // cSetRole asks first; yes lets the change through.
        fx.dialogs.answer(true);
        control<QPushButton>(fx.f(), "cSetRole")->click();
        QCOMPARE(fx.rows("zgxxb", {"py", "js"}).last(), QStringLiteral("kj|收费员"));
        // The list shows the new role straight away.
        QCOMPARE(fx.listed(fx.tab->employeeModel(), {"py", "js"}).last(), QStringLiteral("kj|收费员"));
        ShotIfAsked(fx.f(), QStringLiteral("basedata-roles"));
    }

    // The accountant who reaches the household store anyway is refused, and
    // nothing changes; a clerk may keep the households.
    void householdStoreRefusesTheAccountant()
    {
        TestDatabase db;
        // One household straight into hhb.
        TestSql::exec(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('1-101','张三','温州',10,1)"));
        const qint64 iid = TestSql::value("select iid from hhb").toLongLong();
        // Includes czrzb, so a refused change that still logged would fail.
        const auto before = TestSql::snapshot({"hhb", "czrzb"});
        {
            AsOperator finance(QStringLiteral("钱会计"), Role::Finance);
            // The store refuses the accountant on its own, with no tab involved.
            QVERIFY_THROWS_EXCEPTION(AppError, Households::save(DemoDM(), QStringLiteral("1-102"), QStringLiteral("张三"),
                                                                QStringLiteral("东区")));
            // Removal is refused the same way.
            QVERIFY_THROWS_EXCEPTION(AppError, Households::remove(DemoDM(), iid));
            QCOMPARE(TestSql::snapshot({"hhb", "czrzb"}), before);
        }
        AsOperator clerk(QStringLiteral("小李"), Role::Clerk);
        // The clerk's save of 张三 with another community moves him.
        Households::save(DemoDM(), QStringLiteral("1-102"), QStringLiteral("张三"), QStringLiteral("东区"));
        QCOMPARE(TestSql::value("select cmc from hhb where hm='张三'").toString(), QStringLiteral("东区"));
    }

    // The employees', the prices' and the households' controls follow the
    // operator's role: as the tab is made, and when another employee logs
    // in. 密码修改 stays for everyone; the households' data (their readings
    // decide the next bill) is not the accountant's.
    void controlsFollowTheRole_data()
    {
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("employees");
        QTest::addColumn<bool>("prices");
        QTest::addColumn<bool>("households");
        QTest::newRow("administrator") << Role::Admin << true << true << true;
        QTest::newRow("clerk") << Role::Clerk << false << false << true;
        QTest::newRow("finance") << Role::Finance << false << false << false;
    }
    void controlsFollowTheRole()
    {
        QFETCH(Role, role);
        QFETCH(bool, employees);
        QFETCH(bool, prices);
        QFETCH(bool, households);
        // Everything that changes employees; ManageEmployees is the action whose refusal text the
        // tooltips carry.
        const char *const employeeControls[] = {"Edit10", "Edit11", "ComboBox1", "Edit12", "Edit13", "cRole",
                                                "SpeedButton17", "SpeedButton18", "cSetRole", "cResetPassword"};
        const char *const priceControls[] = {"cPrice", "cWaterPrice", "cSavePrices"};
        const char *const householdControls[] = {"SpeedButton11", "SpeedButton12", "Edit6",    "Edit7", "cCommunity",
                                                 "cLastElectricity", "cLastWater", "cArea", "cPersons", "cPhone"};
        // Enabled for every role.
        const char *const everyone[] = {"SpeedButton25", "cbdy"};
        // For Role::Admin everything is enabled whatever the row says; for another role the row's
        // flags apply.
        const auto check = [&](QWidget *tab, Role as) {
            const bool mayEmployees = as == Role::Admin ? true : employees;
            const bool mayPrices = as == Role::Admin ? true : prices;
            const bool mayHouseholds = as == Role::Admin ? true : households;
            for (const char *name : employeeControls) {
                QWidget *c = control<QWidget>(tab, name);
                QVERIFY2(c->isEnabled() == mayEmployees, name);
                // A disabled control carries the refusal text as its tooltip, so the operator can
                // see why.
                if (!mayEmployees)
                    QCOMPARE(c->toolTip(), Operators::refusalText(as, Operators::Action::ManageEmployees));
            }
            for (const char *name : priceControls) {
                QWidget *c = control<QWidget>(tab, name);
                QVERIFY2(c->isEnabled() == mayPrices, name);
                if (!mayPrices)
                    QCOMPARE(c->toolTip(), Operators::refusalText(as, Operators::Action::ChangePrices));
            }
            for (const char *name : householdControls) {
                QWidget *c = control<QWidget>(tab, name);
                QVERIFY2(c->isEnabled() == mayHouseholds, name);
                if (!mayHouseholds)
                    QCOMPARE(c->toolTip(), Operators::refusalText(as, Operators::Action::EditHouseholds));
            }
            for (const char *name : everyone)
                QVERIFY2(control<QWidget>(tab, name)->isEnabled(), name);
        };
        TestDatabase db;
        TGlobal global(db.dir.file("mtrfee.ini"));
        {
            // The tab is built under this role: its controls are set up for the role as it is
            // made.
            AsOperator as(QStringLiteral("某人"), role);
            TBaseDataTab tab;
            check(&tab, role);
        }
        // Made for an administrator; then this role logs in, then an
        // administrator again.
        TBaseDataTab tab;
        check(&tab, Role::Admin);
        {
            AsOperator as(QStringLiteral("某人"), role);
            // Only the signal makes the open tab re-apply the rules for the new operator.
            emit DataEvents().operatorChanged();
            check(&tab, role);
        }
        // Once the scope ends the operator is the administrator again; the signal restores every
        // control.
        emit DataEvents().operatorChanged();
        check(&tab, Role::Admin);
    }

    // A clerk who reaches the employee list anyway (Ctrl+Delete) is told he
    // may not, without a question; 密码修改 opens for himself whichever row
    // is selected.
    void employeeListRefusesAClerk_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("ctrlDelete");
        QTest::addColumn<bool>("dialogOpened");
        // Row 1 is w1, inserted after the seeded row 0.
        QTest::newRow("Ctrl+Delete of his own row") << 1 << true << false;
        QTest::newRow("Ctrl+Delete of another's row") << 0 << true << false;
        QTest::newRow("password on his own row") << 1 << false << true;
        QTest::newRow("password on another's row") << 0 << false << true;
    }
    void employeeListRefusesAClerk()
    {
        QFETCH(int, row);
        QFETCH(bool, ctrlDelete);
        QFETCH(bool, dialogOpened);
        Fixture fx;
        // A clerk employee, w1, with js 收费员.
        fx.exec("insert into zgxxb (zgxm, py, mm, bz, js) values ('小王', 'w1', '1', '抄表人', '收费员')");
        fx.tab->reload();
        const QString before = employeeTables();
        // w1 becomes the logged-in operator after the tab was built.
        Operators::Scope clerk(*Operators::load(DemoDM(), QStringLiteral("w1")));
        fx.selectRow(control<QTableView>(fx.f(), "DBGrid4"), row);
        // A yes is ready, so a question raised here would lead to a change the final check would
        // catch.
        fx.dialogs.answer(true);
        if (ctrlDelete)
            fx.tab->deleteEmployeeRow();
        else
            control<QPushButton>(fx.f(), "SpeedButton25")->click();
        // Neither path changes an employee or writes to the log.
        QCOMPARE(employeeTables(), before);
        // The password dialog opens for w1, whichever row is selected.
        QCOMPARE(fx.passwordDialogs, dialogOpened ? QStringList{"w1"} : QStringList{});
        if (!dialogOpened) {
            // The clerk sees only the refusal, no question first.
            QCOMPARE(fx.dialogs.texts(), QStringList{Operators::refusalText(Role::Clerk, Operators::Action::ManageEmployees)});
        }
    }
};

QTEST_MAIN(BaseDataTest)
#include "test_basedata.moc"
