/*
 * Runs the base-data tab: household and employee lists in two grids over TGridModel, entry fields
 * for a household and an employee, role changes, password resets, and the electricity and water
 * unit prices. Every button handler wraps its work in Operation::run. Household changes are
 * announced with householdsChanged, which the tab answers itself by reading its list again while
 * in front. Employee changes reload the employee list directly. The lists are first read by
 * reload, and read again after reconnected only if they had been read before. applyRole enables
 * the controls for the current role and runs again on every operatorChanged.
 */
#include "basedata/basedatatab.h"
#include "ui_basedatatab.h"

#include "settings/global.h"
#include "basedata/householdform.h"
#include "basedata/unitprices.h"
#include "data/officesettings.h"
#include "common/dialogs.h"
#include "common/gridmodel.h"
#include "common/lengthlimit.h"
#include "common/frontpage.h"
#include "common/operation.h"
#include "common/rolegate.h"
#include "common/screenkeys.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/householdstore.h"
#include "data/operators.h"
#include "data/schema.h"
#include "login/formmmxg.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

TBaseDataTab::TBaseDataTab(QWidget *parent) : QWidget(parent), ui(new Ui::TBaseDataTab)
{
    ui->setupUi(this);
    if (parent && !parent->layout()) {
        auto *layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(this);
    }

    // The communities of the households to choose from; a new one is typed.
    ui->cCommunity->setCompleter(nullptr);
    // No community is preselected: the index is cleared and the edit text emptied, so the field
    // starts blank.
    ui->cCommunity->setCurrentIndex(-1);
    ui->cCommunity->setEditText(QString());
    // The receipt title cannot be changed here.
    ui->Label38->hide();
    ui->Edit14->hide();
    ui->SpeedButton19->hide();

    m_households = new TGridModel(this);
    // Each column gives the list's field name, the header text and the width in pixels.
    m_households->setColumns({
        {QStringLiteral("hm"), QStringLiteral("户名"), 140, {}},
        {QStringLiteral("hh"), QStringLiteral("户号"), 80, {}},
        {QStringLiteral("cmc"), QStringLiteral("社区"), 100, {}},
        {QStringLiteral("dd"), QStringLiteral("上月电表"), 80, {}},
        {QStringLiteral("dds"), QStringLiteral("上月水表"), 80, {}},
        {QStringLiteral("mj"), QStringLiteral("面积"), 60, {}},
        {QStringLiteral("rk"), QStringLiteral("人口"), 50, {}},
        {QStringLiteral("dh"), QStringLiteral("电话"), 110, {}},
        {QStringLiteral("hmpy"), QStringLiteral("户名拼音助记符"), 120, {}},
    });
    m_households->showIn(ui->DBGrid1);
    m_employees = new TGridModel(this);
    m_employees->setColumns({
        {QStringLiteral("zgxm"), QStringLiteral("姓名"), 120, {}},
        {QStringLiteral("py"), QStringLiteral("编号"), 100, {}},
        {QStringLiteral("bz"), QStringLiteral("类型"), 100, {}},
        {QStringLiteral("js"), QStringLiteral("角色"), 80, {}},
    });
    m_employees->showIn(ui->DBGrid4);
    for (QTableView *grid : {ui->DBGrid1, ui->DBGrid4})
        grid->verticalHeader()->hide();
    // Ctrl+Delete on a grid deletes its current row through the row-delete handlers.
    ScreenKeys::onCtrlDelete(ui->DBGrid1, this, [this] { deleteHouseholdRow(); });
    ScreenKeys::onCtrlDelete(ui->DBGrid4, this, [this] { deleteEmployeeRow(); });
    // The household list follows every change of the households while the
    // tab is in front (in the back it reads them when it comes to the
    // front); the lists come back after the connection was opened again,
    // once the tab has shown them.
    connect(&DataEvents(), &TDataEvents::householdsChanged, this, [this] {
        if (IsPageInFront(this))
            Operation::run([this] { reloadHouseholds(); });
    });
    connect(&DataEvents(), &TDataEvents::reconnected, this, [this] {
        // A model that is already set shows that the tab has read its lists. Before the first
        // reload, reconnected reads nothing.
        if (m_households->sourceModel())
            reload();
    });

    // Each field holds what its column keeps.
    const struct
    {
        QLineEdit *edit;
        const char *table;
        const char *column;
        QString field;
    } limits[] = {
        {ui->cCommunity->lineEdit(), "hhb", "cmc", QStringLiteral("社区")},
        {ui->Edit6, "hhb", "hm", QStringLiteral("户名")},
        {ui->Edit7, "hhb", "hh", QStringLiteral("户号")},
        {ui->cPhone, "hhb", "dh", QStringLiteral("电话")},
        {ui->Edit10, "zgxxb", "zgxm", QStringLiteral("员工姓名")},
        {ui->Edit11, "zgxxb", "py", QStringLiteral("员工编号")},
        {ui->ComboBox1->lineEdit(), "zgxxb", "bz", QStringLiteral("员工类型")},
        {ui->Edit12, "zgxxb", "mm", QStringLiteral("登录密码")},
        {ui->Edit13, "zgxxb", "mm", QStringLiteral("确认密码")},
    };
    // Each field is limited to its column's text size from the schema. Both password fields take
    // the size of zgxxb.mm.
    for (const auto &l : limits)
        TLengthLimit::apply(l.edit, Schema::textSize(QLatin1String(l.table), QLatin1String(l.column)), l.field);

    // New employees are clerks unless another role is chosen.
    ui->cRole->addItems(Operators::roleTexts());
    ui->cRole->setCurrentText(Operators::roleText(Operators::Role::Clerk));

    ui->ComboBox1->setMinimumWidth(110);
    ui->ComboBox1->setCompleter(nullptr);
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(QString());

    // Entry fields turn yellow while they have the focus; Enter moves along
    // them (on the type field it saves).
    auto *highlight = new TFocusHighlight(this);
    const QList<QWidget *> householdChain{ui->cCommunity, ui->Edit6,  ui->Edit7,    ui->cLastElectricity,
                                          ui->cLastWater, ui->cArea, ui->cPersons, ui->cPhone};
    // The filter catches Enter in every field, and the highlight colours the field that has the
    // focus.
    for (QWidget *w : householdChain + QList<QWidget *>{ui->Edit10, ui->Edit11, ui->Edit12, ui->Edit13, ui->ComboBox1}) {
        w->installEventFilter(this);
        highlight->watch(w);
    }
    // An editable combo box receives its keys in its line edit, so the filter is put there too.
    // eventFilter maps that line edit back to the combo box.
    ui->cCommunity->lineEdit()->installEventFilter(this);
    m_enterChain.add(householdChain);
    m_enterChain.add({ui->Edit10, ui->Edit11, ui->Edit12, ui->Edit13, ui->ComboBox1});
    if (ui->ComboBox1->lineEdit())
        ui->ComboBox1->lineEdit()->installEventFilter(this);

    connect(ui->SpeedButton11, &QPushButton::clicked, this, &TBaseDataTab::SpeedButton11Click);
    connect(ui->SpeedButton12, &QPushButton::clicked, this, &TBaseDataTab::SpeedButton12Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TBaseDataTab::BitBtn3Click);
    connect(ui->DBGrid1, &QTableView::clicked, this, [this](const QModelIndex &) { DBGrid1CellClick(); });
    connect(ui->SpeedButton17, &QPushButton::clicked, this, &TBaseDataTab::SpeedButton17Click);
    connect(ui->SpeedButton18, &QPushButton::clicked, this, &TBaseDataTab::SpeedButton18Click);
    connect(ui->SpeedButton25, &QPushButton::clicked, this, &TBaseDataTab::SpeedButton25Click);
    connect(ui->cResetPassword, &QPushButton::clicked, this, &TBaseDataTab::resetPasswordClick);
    connect(ui->cbdy, &QCheckBox::clicked, this, &TBaseDataTab::cbdyClick);
    connect(ui->cSetRole, &QPushButton::clicked, this, &TBaseDataTab::setRoleClick);
    connect(ui->cSavePrices, &QPushButton::clicked, this, &TBaseDataTab::savePricesClick);
    connect(ui->SpeedButton19, &QPushButton::clicked, this, &TBaseDataTab::saveTitleClick);
    // A picked employee shows his role.
    connect(ui->DBGrid4, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // An unknown role text gives no role, and cRole keeps what it showed.
        if (const auto role = Operators::roleOf(m_employees->fieldValue(index.row(), QStringLiteral("js")).toString()))
            ui->cRole->setCurrentText(Operators::roleText(*role));
    });

    m_services = TBaseDataServices::defaults(this);
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &TBaseDataTab::applyRole);
    connect(&DataEvents(), &TDataEvents::officeSettingsChanged, this, [this] { Operation::run([this] { showPrices(); }); });
    // Gates the controls once for the operator at construction. Later changes arrive through
    // operatorChanged.
    applyRole();
}

void TBaseDataTab::applyRole()
{
    const Operators::Role role = Operators::current().role;
    const auto gate = [role](std::initializer_list<QWidget *> controls, Operators::Action action) {
        for (QWidget *c : controls)
            RoleGate::gate(c, Operators::allows(role, action), Operators::refusalText(role, action));
    };
    // 密码修改 stays: everyone changes his own password.
    gate({ui->Edit10, ui->Edit11, ui->ComboBox1, ui->Edit12, ui->Edit13, ui->cRole, ui->SpeedButton17,
          ui->SpeedButton18, ui->cSetRole, ui->cResetPassword},
         Operators::Action::ManageEmployees);
    // Each group of controls is gated by one action, with the refusal text for the current role as
    // the reason.
    gate({ui->cPrice, ui->cWaterPrice, ui->cSavePrices}, Operators::Action::ChangePrices);
    gate({ui->cCommunity, ui->Edit6, ui->Edit7, ui->cLastElectricity, ui->cLastWater, ui->cArea, ui->cPersons, ui->cPhone,
          ui->SpeedButton11, ui->SpeedButton12},
         Operators::Action::EditHouseholds);
}

TBaseDataServices TBaseDataServices::defaults(QWidget *parent)
{
    TBaseDataServices s;
    // Reuses the dialog that Formmmxg() returns when it returns one. Otherwise a new dialog is
    // made on the tab's window, owned by own, and freed after exec.
    s.openPasswordDialog = [parent](const QString &code) {
        TFormmmxg *dialog = Formmmxg();
        std::unique_ptr<TFormmmxg> own;
        if (!dialog) {
            own = std::make_unique<TFormmmxg>(parent->window());
            dialog = own.get();
        }
        dialog->setEmployeeCode(code);
        dialog->exec();
    };
    return s;
}

TBaseDataTab::~TBaseDataTab()
{
    delete ui;
}

// ------------------------------------------------------------------ lists

void TBaseDataTab::reloadHouseholds()
{
    // The list is replaced by a freshly opened one. The community choices are then rebuilt from
    // the households.
    m_households->setSourceModel(Households::openList(DemoDM()));
    // The choice follows the communities; what is typed stays.
    const QString typed = ui->cCommunity->currentText();
    {
        // The blocker keeps clear and addItems from sending change signals. The text typed before
        // is put back after the block.
        const QSignalBlocker block(ui->cCommunity);
        ui->cCommunity->clear();
        ui->cCommunity->addItems(Households::communities(DemoDM()));
        ui->cCommunity->setCurrentIndex(-1);
    }
    ui->cCommunity->setEditText(typed);
}

void TBaseDataTab::reloadEmployees()
{
    m_employees->setSourceModel(Employees::openList(DemoDM()));
}

void TBaseDataTab::reload()
{
    Operation::run([this] {
        reloadHouseholds();
        reloadEmployees();
        Households::openOtherLists(DemoDM());
        showPrices();
    });
    // The check box follows Global().strdyf ("Y" means checked). This step runs outside
    // Operation::run.
    ui->cbdy->setChecked(Global().strdyf == QLatin1String("Y"));
}

void TBaseDataTab::showPrices()
{
    const UnitPrices::Prices prices = UnitPrices::current(DemoDM(), Global());
    ui->cPrice->setText(prices.electricity);
    ui->cWaterPrice->setText(prices.water);
    ui->Edit14->setText(OfficeSettings::receiptTitle(DemoDM(), Global()));
}

int TBaseDataTab::householdRow() const
{
    // Returns -1 for an empty list. With rows but no current index it takes row 0, the first
    // household.
    if (m_households->rowCount() == 0)
        return -1;
    const QModelIndex i = ui->DBGrid1->currentIndex();
    return i.isValid() ? i.row() : 0;
}

int TBaseDataTab::employeeRow() const
{
    if (m_employees->rowCount() == 0)
        return -1;
    const QModelIndex i = ui->DBGrid4->currentIndex();
    return i.isValid() ? i.row() : 0;
}

bool TBaseDataTab::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the type field, or in its line edit, clicks save. In any other field it moves along
    // the chain. Keys that are not handled go to the base class.
    if (event->type() == QEvent::KeyPress && ScreenKeys::isEnter(static_cast<QKeyEvent *>(event))) {
        if (watched == ui->ComboBox1 || watched == ui->ComboBox1->lineEdit()) {
            ui->SpeedButton17->click();
            return true;
        }
        // The chain holds the community combo box, not its line edit, so the line edit is mapped
        // back before advancing.
        QWidget *field = watched == ui->cCommunity->lineEdit() ? ui->cCommunity : qobject_cast<QWidget *>(watched);
        if (m_enterChain.advance(field))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------- households

void TBaseDataTab::SpeedButton11Click()
{
    Operation::run([this] { doSaveHousehold(); });
}

HouseholdForm::Texts TBaseDataTab::householdTexts() const
{
    return {ui->cCommunity->currentText(), ui->Edit6->text(),  ui->Edit7->text(),    ui->cLastElectricity->text(),
            ui->cLastWater->text(),         ui->cArea->text(), ui->cPersons->text(), ui->cPhone->text()};
}

void TBaseDataTab::showHouseholdTexts(const HouseholdForm::Texts &t)
{
    ui->cCommunity->setEditText(t.community);
    ui->Edit6->setText(t.name);
    ui->Edit7->setText(t.number);
    ui->cLastElectricity->setText(t.electricity);
    ui->cLastWater->setText(t.water);
    ui->cArea->setText(t.area);
    ui->cPersons->setText(t.persons);
    ui->cPhone->setText(t.phone);
}

void TBaseDataTab::doSaveHousehold()
{
    // When parse refuses, form.field names the first bad entry and the focus goes to its widget.
    const HouseholdForm::Result form = HouseholdForm::parse(householdTexts());
    if (!form.household) {
        Dialogs::message(form.refusal);
        using F = HouseholdForm::Field;
        QWidget *const fields[] = {ui->cCommunity, ui->Edit6,    ui->Edit7,    ui->cLastElectricity,
                                   ui->cLastWater, ui->cArea,    ui->cPersons, ui->cPhone};
        // The assertion ties the array to HouseholdForm::Field: Phone must be 7, the eighth and
        // last entry.
        static_assert(int(F::Phone) == 7, "one widget per field, in the order of HouseholdForm::Field");
        fields[int(form.field)]->setFocus();
        return;
    }
    TDemoDM &dm = DemoDM();
    {
        // commit is reached only if save returns without throwing.
        DbTransaction tx(dm);
        Households::save(dm, *form.household);
        tx.commit();
    }
    emit DataEvents().householdsChanged();   // this list and the others read them again
    // The fields are emptied and the focus goes to the name field, ready for the next household.
    showHouseholdTexts({});
    ui->Edit6->setFocus();
}

void TBaseDataTab::BitBtn3Click()
{
    showHouseholdTexts({});
    ui->Edit6->setFocus();
}

void TBaseDataTab::DBGrid1CellClick()
{
    const int row = householdRow();
    if (row < 0)
        return;
    const auto text = [&](const char *column) { return m_households->fieldValue(row, QLatin1String(column)); };
    // An empty database value stays an empty optional, so a blank reading shows blank rather than
    // 0.
    const auto number = [&](const char *column) {
        const QVariant v = text(column);
        return v.isNull() ? std::optional<double>() : std::optional<double>(v.toDouble());
    };
    const QVariant persons = text("rk");
    showHouseholdTexts(HouseholdForm::show(
        {text("hh").toString(), text("hm").toString(), text("cmc").toString(), number("dd"), number("dds"),
         number("mj"), persons.isNull() ? std::optional<int>() : std::optional<int>(persons.toInt()),
         text("dh").toString()}));
}

void TBaseDataTab::SpeedButton12Click()
{
    Operation::run([this] { doDeleteHousehold(); });
}

void TBaseDataTab::doDeleteHousehold()
{
    const int row = householdRow();
    if (row < 0)
        return;
    // A household is refused while any receipt names it. For example, 2 current and 0 history
    // receipts give a total of 2, so the message is shown and nothing is deleted.
    const QString name = m_households->fieldValue(row, QStringLiteral("hm")).toString();
    // Receipts name their household; it stays while any of them is kept.
    const Households::ReceiptCounts receipts = Households::receiptCounts(DemoDM(), name);
    if (receipts.current + receipts.history > 0) {
        Dialogs::message(QStringLiteral("户名为：%1的住户还有收据（当前单据%2张，历史单据%3张），不能删除！")
                             .arg(name)
                             .arg(receipts.current)
                             .arg(receipts.history));
        return;
    }
    if (!Dialogs::question(QStringLiteral("您确定要删除户名为：") + name + QStringLiteral("记录吗？")))
        return;
    deleteRowOf(&Households::remove, m_households, row);
}

// The key iid is read from the row before the remove, because the list changes afterwards. The
// selection then moves to the same row number, clamped: deleting row 4 of 5 selects row 3 of the 4
// left.
void TBaseDataTab::deleteRowOf(void (*remove)(TDemoDM &, qint64), TGridModel *model, int row)
{
    const qint64 iid = model->fieldValue(row, QStringLiteral("iid")).toLongLong();
    TDemoDM &dm = DemoDM();
    {
        DbTransaction tx(dm);
        remove(dm, iid);
        tx.commit();
    }
    QTableView *grid = model == m_households ? ui->DBGrid1 : ui->DBGrid4;
    // Households are announced to every list, whereas employees are only reloaded here.
    if (model == m_households)
        emit DataEvents().householdsChanged();   // this list and the others read them again
    else
        reloadEmployees();
    if (model->rowCount() > 0)
        grid->setCurrentIndex(model->index(qMin(row, model->rowCount() - 1), 0));
}

void TBaseDataTab::deleteHouseholdRow()
{
    Operation::run([this] {
        const int row = householdRow();
        // confirmDeleteRow gets the row number, which is -1 for an empty list.
        if (!ScreenKeys::confirmDeleteRow(row))
            return;
        deleteRowOf(&Households::remove, m_households, row);
    });
}

// -------------------------------------------------------------- employees

void TBaseDataTab::SpeedButton17Click()
{
    Operation::run([this] { doSaveEmployee(); });
}

void TBaseDataTab::doSaveEmployee()
{
    const QString name = ui->Edit10->text();
    const QString code = ui->Edit11->text();
    const QString type = ui->ComboBox1->currentText();
    const QString password = ui->Edit12->text();
    const QString again = ui->Edit13->text();
    // The fields are checked in order and the first empty one stops the save. The type check moves
    // no focus.
    if (name.isEmpty()) {
        Dialogs::message(QStringLiteral("员工姓名不能为空！"));
        ui->Edit10->setFocus();
        return;
    }
    if (code.isEmpty()) {
        Dialogs::message(QStringLiteral("员工编号不能为空！"));
        ui->Edit11->setFocus();
        return;
    }
    if (type.isEmpty()) {
        Dialogs::message(QStringLiteral("员工类型不能为空！"));
        return;
    }
    if (password.isEmpty()) {
        Dialogs::message(QStringLiteral("登录密码不能为空！"));
        ui->Edit12->setFocus();
        return;
    }
    if (again.isEmpty()) {
        Dialogs::message(QStringLiteral("确认密码不能为空！"));
        ui->Edit13->setFocus();
        return;
    }
    if (password != again) {
        Dialogs::message(QStringLiteral("登密码和确认密码不相同，不能保存数据！"));
        return;
    }
    TDemoDM &dm = DemoDM();
    {
        // The code check and the add run inside one transaction. Returning on a duplicate code
        // leaves without commit.
        DbTransaction tx(dm);
        // Employee codes are the login codes: unique.
        if (Employees::codeExists(dm, code)) {
            Dialogs::message(QStringLiteral("员工编号相同，不能保存！"));
            return;
        }
        Employees::add(dm, {name, code, type, password,
                            Operators::roleOf(ui->cRole->currentText()).value_or(Operators::Role::Clerk)});
        tx.commit();
    }
    reloadEmployees();
    ui->Edit10->clear();
    ui->Edit11->clear();
    // The type combo is cleared the same way as at construction: no index and empty text.
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(QString());
    ui->Edit12->clear();
    ui->Edit13->clear();
    ui->Edit10->setFocus();
}

void TBaseDataTab::SpeedButton18Click()
{
    Operation::run([this] { doDeleteEmployee(); });
}

void TBaseDataTab::doDeleteEmployee()
{
    const int row = employeeRow();
    // Nothing happens when the employee list is not open or has no rows.
    if (!Employees::listIsOpen(DemoDM()) || row < 0)
        return;
    const QString name = m_employees->fieldValue(row, QStringLiteral("zgxm")).toString();
    if (!Dialogs::question(QStringLiteral("您确定要删除员工姓名为：") + name + QStringLiteral("记录吗？")))
        return;
    TDemoDM &dm = DemoDM();
    {
        DbTransaction tx(dm);
        // The delete is by the name read from the selected row.
        Employees::removeByName(dm, name);
        tx.commit();
    }
    reloadEmployees();
}

void TBaseDataTab::deleteEmployeeRow()
{
    Operation::run([this] {
        // The list takes the key whatever the role; the store would refuse
        // after the question, so the question is not asked.
        if (const Operators::Operator &op = Operators::current();
            !Operators::allows(op.role, Operators::Action::ManageEmployees)) {
            Dialogs::message(Operators::refusalText(op.role, Operators::Action::ManageEmployees));
            return;
        }
        const int row = employeeRow();
        if (!ScreenKeys::confirmDeleteRow(row))
            return;
        deleteRowOf(&Employees::remove, m_employees, row);
    });
}

void TBaseDataTab::SpeedButton25Click()
{
    Operation::run([this] { doChangePassword(); });
}

std::optional<TBaseDataTab::EmployeeRow> TBaseDataTab::currentEmployee() const
{
    const int row = employeeRow();
    if (!Employees::listIsOpen(DemoDM()) || row < 0)
        return std::nullopt;
    return EmployeeRow{m_employees->fieldValue(row, QStringLiteral("zgxm")).toString(),
                       m_employees->fieldValue(row, QStringLiteral("py")).toString()};
}

void TBaseDataTab::doChangePassword()
{
    // The employee who logged in changes his own password, whoever is
    // selected in the list; an administrator sets another's password with
    // 重设所选员工密码.
    const Operators::Operator &op = Operators::current();
    // An operator whose code is not among the employees gets no question and no dialog.
    if (!Employees::codeExists(DemoDM(), op.code))
        return;
    if (!Dialogs::question(QStringLiteral("您确定要修改姓名为：") + op.name + QStringLiteral("的密码吗？")))
        return;
    if (m_services.openPasswordDialog)
        m_services.openPasswordDialog(op.code);
}

void TBaseDataTab::resetPasswordClick()
{
    Operation::run([this] { doResetPassword(); });
}

void TBaseDataTab::doResetPassword()
{
    // currentEmployee gives nothing when the list is closed or empty, and then the reset stops
    // here without a message.
    const std::optional<EmployeeRow> employee = currentEmployee();
    if (!employee)
        return;
    const auto &[name, code] = *employee;
    // The new password comes from the same two fields that are used when adding an employee.
    const QString password = ui->Edit12->text();
    if (password.isEmpty()) {
        Dialogs::message(QStringLiteral("请在“登录密码”和“确认密码”中输入%1的新密码。").arg(name));
        ui->Edit12->setFocus();
        return;
    }
    if (password != ui->Edit13->text()) {
        Dialogs::message(QStringLiteral("登录密码和确认密码不相同，不能重设密码！"));
        ui->Edit13->setFocus();
        return;
    }
    if (!Dialogs::question(QStringLiteral("您确定要把员工%1（%2）的登录密码重设为输入的新密码吗？").arg(name, code)))
        return;
    TDemoDM &dm = DemoDM();
    {
        DbTransaction tx(dm);
        Employees::setPassword(dm, code, password);
        tx.commit();
    }
    ui->Edit12->clear();
    ui->Edit13->clear();
    Dialogs::message(QStringLiteral("员工%1的登录密码已重设。").arg(name));
}

void TBaseDataTab::setRoleClick()
{
    Operation::run([this] { doSetRole(); });
}

void TBaseDataTab::doSetRole()
{
    const std::optional<EmployeeRow> employee = currentEmployee();
    if (!employee)
        return;
    const auto &[name, code] = *employee;
    const std::optional<Operators::Role> role = Operators::roleOf(ui->cRole->currentText());
    // A role text that roleOf does not know stops here without a message.
    if (!role)
        return;
    if (!Dialogs::question(QStringLiteral("您确定要把员工%1（%2）的角色改为%3吗？").arg(name, code, Operators::roleText(*role))))
        return;
    TDemoDM &dm = DemoDM();
    Employees::setRole(dm, code, *role);
    reloadEmployees();
    // The operator's own role changed: the screens follow it at once.
    if (code.compare(Operators::current().code, Qt::CaseInsensitive) == 0) {
        if (const auto op = Operators::load(dm, code)) {
            Operators::setCurrent(*op);
            emit DataEvents().operatorChanged();
        }
    }
}

// ---------------------------------------------------------- direct printing

void TBaseDataTab::cbdyClick()
{
    // Only the setting in Global changes here. Nothing in this handler writes it to the database.
    Global().strdyf = ui->cbdy->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
}

// ----------------------------------------------------------- receipt title

// The title's field and button stay hidden: nothing on screen changes it.
void TBaseDataTab::saveTitleClick()
{
    Operation::run([this] { OfficeSettings::changeReceiptTitle(DemoDM(), Global(), ui->Edit14->text()); });
}

// ------------------------------------------------------------- unit prices

void TBaseDataTab::savePricesClick()
{
    Operation::run([this] {
        // The message appears only when change returns true. It shows the prices as Global holds
        // them after the change.
        if (UnitPrices::change(DemoDM(), Global(), {ui->cPrice->text(), ui->cWaterPrice->text()}))
            Dialogs::message(QStringLiteral("单价已保存：电费%1，水费%2。").arg(Global().str_dj, Global().str_djs));
    });
}
