/*
 * Runs a cashier desk for one household at a time. find() or pick() loads an Accounts::Account
 * through showHousehold(), fillBills() lists its bills with a tick each, and updateSums() works
 * out what is due and the change whenever a tick, the amount typed or the method changes. order()
 * turns what is shown into an Accounts::PayOrder; updateSums() previews it with Accounts::plan and
 * confirm() records it with Accounts::pay. The rows of m_bills are kept in the same order as
 * m_account.bills, so a row number also indexes the bill. m_loaded gates the actions on an
 * account, and the key filter chains household, amount, method and the pay button so the clerk can
 * work with Enter and digit keys.
 */
#include "collection/deskpage.h"
#include "ui_deskpage.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/operation.h"
#include "common/rolegate.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/householdlookup.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "print/accountstatement.h"
#include "settings/global.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>

namespace {

const QString kCaption = QStringLiteral("收费台");

// Formats cents with two decimals and no grouping, e.g. 12345 → "123.45", 5 → "0.05", -250 →
// "-2.50".
QString yuan(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// "123", "123.4", "123.45" as cents; anything else is not an amount.
std::optional<qint64> parseCents(const QString &text)
{
    // Leading and trailing blanks are ignored; an empty or blank text is no amount.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    // Without a dot the whole text is the yuan part; "12." gives whole "12" and an empty part,
    // which parses as 1200.
    const QString part = dot < 0 ? QString() : t.mid(dot + 1);
    bool ok1 = true;
    bool ok2 = true;
    // A lone "." has neither part and is rejected, while ".5" is read as 0 yuan 50 cents.
    if (whole.isEmpty() && part.isEmpty())
        return std::nullopt;
    const qint64 w = whole.isEmpty() ? 0 : whole.toLongLong(&ok1);
    // The sign checks reject "+5" and "-5" even where toLongLong would accept them; more than two
    // decimals ("1.234") is rejected rather than rounded.
    if (!ok1 || w < 0 || part.size() > 2 || whole.startsWith(QLatin1Char('+')) || whole.startsWith(QLatin1Char('-')))
        return std::nullopt;
    // One decimal is padded to two, so "3.4" gives f = 40 and the result 340.
    const qint64 f = part.isEmpty() ? 0 : part.leftJustified(2, QLatin1Char('0')).toLongLong(&ok2);
    // Yuan above 100000000 are refused, so "100000000.99" is the largest amount accepted.
    if (!ok2 || part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-')) || w > 100000000)
        return std::nullopt;
    return w * 100 + f;
}

// Asks for an amount; nullopt when the clerk cancelled or typed something
// that is no amount (then he is told so).
std::optional<qint64> askCents(const QString &question, const QString &caption)
{
    // A cancelled dialog returns nullopt silently; only text that fails parseCents is reported.
    const auto amount = Dialogs::askText(question, caption);
    if (!amount)
        return std::nullopt;
    const std::optional<qint64> cents = parseCents(*amount);
    if (!cents)
        Dialogs::message(QStringLiteral("“%1”不是有效的金额。").arg(*amount), caption);
    return cents;
}

// Column order of the bills list; Tick holds the check box and the bill key that order() reads.
enum Column { Tick, Month, Number, Billed, Paid, Owed, LateFee, State, Where, ColumnCount };

} // namespace

TDeskPage::TDeskPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TDeskPage)
    , m_bills(new QStandardItemModel(0, ColumnCount, this))
{
    ui->setupUi(this);
    m_bills->setHorizontalHeaderLabels({QStringLiteral("收"), QStringLiteral("月份"), QStringLiteral("收据号"),
                                        QStringLiteral("金额"), QStringLiteral("已付"), QStringLiteral("欠款"),
                                        QStringLiteral("滞纳金"), QStringLiteral("状态"), QStringLiteral("所在")});
    ui->cDeskBills->setModel(m_bills);
    ui->cDeskBills->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One width per Column, in the same order as the header labels.
    const QList<int> widths{32, 90, 90, 80, 80, 80, 70, 70, 60};
    for (int c = 0; c < widths.size(); ++c)
        ui->cDeskBills->setColumnWidth(c, widths[c]);
    // The method index chosen here is what updateSums() and the digit keys in eventFilter() use,
    // so the order of Payments::methods() decides which key picks which method.
    ui->cDeskMethod->addItems(Payments::methods());

    TZozudExComboBox *picker = ui->cDeskHousehold;
    picker->setColumns({{QStringLiteral("hh"), QStringLiteral("户号"), 100}, {QStringLiteral("hm"), QStringLiteral("户名"), 100},
                        {QStringLiteral("cmc"), QStringLiteral("社区"), 120}});
    picker->setSelectField(QStringLiteral("hmpy"));
    picker->setDataGridWidth(340);
    // When find() opens the popup because several households answered, the clerk's choice comes
    // back here as the row of DemoDM().qt.
    connect(picker, &TZozudExComboBox::rowPicked, this, [this](int row) { pick(row); });
    // Both the combo and its line edit are watched, as the key press reaches either depending on
    // focus.
    picker->installEventFilter(this);
    picker->lineEdit()->installEventFilter(this);
    ui->cDeskTendered->installEventFilter(this);
    ui->cDeskMethod->installEventFilter(this);
    ui->cDeskPay->installEventFilter(this);

    connect(ui->cDeskQuery, &QPushButton::clicked, this, &TDeskPage::find);
    connect(ui->cDeskPay, &QPushButton::clicked, this, &TDeskPage::confirm);
    connect(ui->cDeskClear, &QPushButton::clicked, this, &TDeskPage::clear);
    connect(ui->cDeskStatement, &QPushButton::clicked, this, &TDeskPage::showStatement);
    connect(ui->cDeskWaive, &QPushButton::clicked, this, &TDeskPage::waiveLateFee);
    connect(ui->cDeskRefund, &QPushButton::clicked, this, &TDeskPage::refundBalance);
    connect(ui->cDeskRule, &QPushButton::clicked, this, &TDeskPage::editRule);
    connect(ui->cDeskPrinting, &QPushButton::clicked, this, &TDeskPage::editPrinting);
    connect(ui->cDeskTendered, &QLineEdit::textChanged, this, [this] { updateSums(); });
    connect(ui->cDeskKeepChange, &QCheckBox::toggled, this, [this] { updateSums(); });
    connect(ui->cDeskMethod, &QComboBox::currentIndexChanged, this, [this] { updateSums(); });
    // Only the clerk's ticking recomputes the sums; item changes while fillBills() rebuilds the
    // list are ignored, and its callers call updateSums() once afterwards.
    connect(m_bills, &QStandardItemModel::itemChanged, this, [this] {
        if (!m_filling)
            updateSums();
    });
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, [this] { applyRole(); });
    // After the connection is made anew the shown account is dropped.
    connect(&DataEvents(), &TDataEvents::reconnected, this, [this] { clear(); });
    applyRole();
    updateSums();
}

TDeskPage::~TDeskPage()
{
    delete ui;
}

void TDeskPage::applyRole()
{
    // Pay, waive and refund need both the role's permission and a loaded account, so this is
    // called again after each load and clear; the rule button depends on the role only.
    const Operators::Role role = Operators::current().role;
    const auto gate = [role](QWidget *w, Operators::Action a, bool also) {
        RoleGate::gate(w, Operators::allows(role, a) && also, Operators::refusalText(role, a));
    };
    gate(ui->cDeskPay, Operators::Action::TakePayment, m_loaded);
    gate(ui->cDeskWaive, Operators::Action::WaiveLateFee, m_loaded);
    gate(ui->cDeskRefund, Operators::Action::RefundBalance, m_loaded);
    gate(ui->cDeskRule, Operators::Action::ChangePrices, true);
    ui->cDeskStatement->setEnabled(m_loaded);
}

bool TDeskPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Return and the keypad Enter count alike.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if ((watched == ui->cDeskHousehold || watched == ui->cDeskHousehold->lineEdit()) && enter
        && !ui->cDeskHousehold->isDroppedDown()) {
        find();
        return true;
    }
    if (watched == ui->cDeskTendered && enter) {
        // Enter alone: exactly what is due.
        if (ui->cDeskTendered->text().trimmed().isEmpty() && m_loaded)
            ui->cDeskTendered->setText(yuan(Accounts::plan(m_account, order()).dueCents));
        ui->cDeskMethod->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == ui->cDeskMethod) {
        // Key 1 selects the first method, 2 the second and so on; e.g. pressing 3 sets index 2 and
        // moves to the pay button. Keys that give an index outside the list fall through.
        const int digit = key->key() - Qt::Key_1;
        if (digit >= 0 && digit < ui->cDeskMethod->count()) {
            ui->cDeskMethod->setCurrentIndex(digit);
            ui->cDeskPay->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (enter) {
            ui->cDeskPay->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (watched == ui->cDeskPay && enter) {
        confirm();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDeskPage::find()
{
    // The search text may be a name, a household number or pinyin initials; HouseholdLookup::open
    // searches by the picker's select field.
    Operation::run([this] {
        const QString text = ui->cDeskHousehold->currentText().trimmed();
        if (text.isEmpty()) {
            say(QStringLiteral("请输入户名、户号或拼音首字母。"));
            return;
        }
        TNamedQuery &q = DemoDM().qt;
        TZozudExComboBox *picker = ui->cDeskHousehold;
        // The picker shows the rows of DemoDM().qt, so it is pointed at that model once, before
        // the query fills it.
        if (picker->dataSource() != q.model())
            picker->setDataSource(q.model());
        HouseholdLookup::open(q, picker->selectField(), text);
        // An empty query counts as no match without fetching.
        const int found = q.isEmpty() ? 0 : q.fetchAll();
        if (found == 1) {
            pick(0);
        } else if (found > 1) {
            picker->showPopup();
        } else {
            // A household kept only on its receipts has an account too.
            showHousehold(text);
            if (m_account.bills.isEmpty() && m_account.balanceCents == 0)
                say(QStringLiteral("没有找到住户“%1”，也没有它的欠费或预存。").arg(text));
        }
    });
}

void TDeskPage::pick(int row)
{
    Operation::run([this, row] {
        // The name is taken from the hm column of the lookup's result, and it is what the account
        // is loaded by.
        const QString name = DemoDM().qt.value(row, QStringLiteral("hm")).toString();
        ui->cDeskHousehold->setEditText(name);
        showHousehold(name);
    });
}

void TDeskPage::showHousehold(const QString &hm)
{
    // The account is loaded as of today's date, which Accounts uses for the late fees shown.
    m_account = Accounts::load(DemoDM(), hm, DateText::today());
    m_loaded = true;
    ui->cDeskHouseholdInfo->setText(QStringLiteral("户号 %1　社区 %2").arg(m_account.hh, m_account.cmc));
    fillBills();
    // A new household starts with an empty amount and change not kept, so nothing from the last
    // one carries over into the order.
    ui->cDeskTendered->clear();
    ui->cDeskKeepChange->setChecked(false);
    applyRole();
    updateSums();
    say(m_account.bills.isEmpty() ? QStringLiteral("%1 没有欠费；输入金额可以预存。").arg(hm)
                                  : QStringLiteral("%1 欠 %2 笔，按回车收应交金额，或输入实收金额。")
                                        .arg(hm)
                                        .arg(m_account.bills.size()));
    // The cursor goes to the amount field, where Enter alone fills in the due.
    ui->cDeskTendered->setFocus(Qt::TabFocusReason);
}

void TDeskPage::reload()
{
    // Nothing is read when no household is shown.
    if (m_loaded)
        Operation::run([this] { showHousehold(m_account.hm); });
}

void TDeskPage::fillBills()
{
    // Rebuilding the list would otherwise send itemChanged for the ticks.
    m_filling = true;
    m_bills->removeRows(0, m_bills->rowCount());
    for (const Accounts::Bill &b : std::as_const(m_account.bills)) {
        QList<QStandardItem *> row;
        auto *tick = new QStandardItem;
        tick->setCheckable(true);
        // Every bill starts ticked, so the default order pays all that is owed.
        tick->setCheckState(Qt::Checked);
        // The key stored here is what order() sends to Accounts to name the bills to pay.
        tick->setData(b.key(), Qt::UserRole);
        row << tick << new QStandardItem(DateText::monthText(b.nf, b.yf)) << new QStandardItem(b.sjxh);
        for (qint64 c : {b.costCents, b.paidCents, b.owedCents, b.lateFeeCents}) {
            auto *item = new QStandardItem(yuan(c));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row << item;
        }
        row << new QStandardItem(b.fkzt) << new QStandardItem(b.archived ? QStringLiteral("历史") : QStringLiteral("当前"));
        m_bills->appendRow(row);
    }
    m_filling = false;
}

Accounts::PayOrder TDeskPage::order() const
{
    Accounts::PayOrder o;
    o.hm = m_account.hm;
    for (int r = 0; r < m_bills->rowCount(); ++r)
        if (m_bills->item(r, Tick)->checkState() == Qt::Checked)
            o.keys << m_bills->item(r, Tick)->data(Qt::UserRole).toString();
    // An amount that is not valid counts as 0 here; confirm() refuses it before ordering.
    o.tenderedCents = tenderedCents();
    o.method = ui->cDeskMethod->currentText();
    o.keepChange = ui->cDeskKeepChange->isChecked();
    // The time of the act combines DateText::today() with the clock's current time.
    o.when = QDateTime(DateText::today(), QTime::currentTime());
    return o;
}

qint64 TDeskPage::tenderedCents(bool *valid) const
{
    const QString text = ui->cDeskTendered->text();
    const std::optional<qint64> c = parseCents(text);
    // An empty field is valid and means 0; text that is no amount is invalid and also gives 0.
    if (valid)
        *valid = c.has_value() || text.trimmed().isEmpty();
    return c.value_or(0);
}

void TDeskPage::updateSums()
{
    qint64 owed = 0;
    qint64 fees = 0;
    // Both bounds hold the loop to rows that have a bill at the same index.
    for (int r = 0; r < m_bills->rowCount() && r < m_account.bills.size(); ++r)
        if (m_bills->item(r, Tick)->checkState() == Qt::Checked) {
            owed += m_account.bills[r].owedCents;
            fees += m_account.bills[r].lateFeeCents;
        }
    ui->cDeskOwed->setText(yuan(owed));
    ui->cDeskLateFee->setText(yuan(fees));
    ui->cDeskBalance->setText(yuan(m_account.balanceCents));
    bool valid = true;
    tenderedCents(&valid);
    // Keeping the change is offered only with the first method of the list.
    ui->cDeskKeepChange->setEnabled(ui->cDeskMethod->currentIndex() == 0);
    if (!m_loaded || !valid) {
        // Without a valid order the due is estimated as ticked debt plus late fees minus balance,
        // never below 0; e.g. 150.00 owed, 5.00 fees and 200.00 balance show 0.00, with 100.00
        // balance 55.00.
        ui->cDeskDue->setText(yuan(m_loaded ? std::max<qint64>(0, owed + fees - m_account.balanceCents) : 0));
        ui->cDeskChange->setText(valid ? yuan(0) : QStringLiteral("金额有误"));
        return;
    }
    // Accounts::plan may refuse the order with an AppError, whose message goes to the status line
    // instead of the change.
    try {
        const Accounts::Plan p = Accounts::plan(m_account, order());
        ui->cDeskDue->setText(yuan(p.dueCents));
        ui->cDeskChange->setText(yuan(p.changeCents));
        if (p.toBalanceCents > 0)
            say(QStringLiteral("%1 元存入预存（%2）。").arg(yuan(p.toBalanceCents), p.toBalanceKind));
        else if (p.stillOwedCents > 0 && order().tenderedCents > 0)
            say(QStringLiteral("部分付款：收后仍欠 %1 元。").arg(yuan(p.stillOwedCents)));
    } catch (const AppError &e) {
        ui->cDeskChange->setText(QString());
        say(e.message());
    }
}

void TDeskPage::confirm()
{
    if (!m_loaded)
        return;
    // The amount is checked first so that a mistyped amount is reported instead of being recorded
    // as 0.
    bool valid = true;
    tenderedCents(&valid);
    if (!valid) {
        Dialogs::message(QStringLiteral("实收金额“%1”不是有效的金额。").arg(ui->cDeskTendered->text()), kCaption);
        ui->cDeskTendered->setFocus();
        return;
    }
    // A failure before the commit records nothing; the prints come after it.
    Operation::run([this] {
        const Accounts::PayOrder o = order();
        const Accounts::Outcome done = Accounts::pay(DemoDM(), o);
        // Other views of the payments are told once the payment is recorded, before anything is
        // printed.
        emit DataEvents().paymentsChanged();
        // The summary is built from the order and outcome before clear() empties the page.
        QString text = QStringLiteral("%1：收 %2 元（%3），找零 %4 元").arg(o.hm, yuan(o.tenderedCents), o.method,
                                                                         yuan(done.plan.changeCents));
        if (done.plan.toBalanceCents > 0)
            text += QStringLiteral("，%1 元存入预存").arg(yuan(done.plan.toBalanceCents));
        if (done.plan.stillOwedCents > 0)
            text += QStringLiteral("，仍欠 %1 元").arg(yuan(done.plan.stillOwedCents));
        text += QStringLiteral("。");
        const QString method = o.method;
        clear();
        // Said after clear(), which would otherwise put its own prompt in the status line.
        say(text);
        // One receipt for each bill the act paid in full or in part, as
        // this desk's setting for the method says.
        if (!m_services.printReceipt || done.payments.isEmpty())
            return;
        const TGlobal *settings = TGlobal::instance();
        // The desk's setting for the method decides Print, Ask or Skip; with no global settings an
        // empty setting string is passed.
        const TGlobal::AfterPayment choice = TGlobal::afterPayment(settings ? settings->str_skdy : QString(), method);
        if (choice == TGlobal::AfterPayment::Skip
            || (choice == TGlobal::AfterPayment::Ask
                && !Dialogs::question(QStringLiteral("收款已记录。要打印 %1 张收据吗？").arg(done.payments.size()), kCaption)))
            return;
        QStringList printed;
        for (const Payments::Payment &p : done.payments) {
            // A receipt number that occurs in several payments is printed only once.
            if (printed.contains(p.sjxh))
                continue;
            printed << p.sjxh;
            const std::optional<ReceiptRow> row = Receipts::load(DemoDM(), p.sjxh, p.lbmc);
            // A receipt that cannot be loaded or printed is reported and the loop goes on with the
            // rest; the payment stays recorded.
            if (!row || !m_services.printReceipt(*row))
                Dialogs::message(QStringLiteral("收据 NO.%1 的收款已记录，收据没有打印出来，可以稍后在收据列表中重新打印。").arg(p.sjxh),
                                 kCaption);
        }
    });
}

void TDeskPage::clear()
{
    // An empty account and m_loaded false make applyRole() disable the account actions and
    // updateSums() show zeros.
    m_account = Accounts::Account{};
    m_loaded = false;
    fillBills();
    ui->cDeskHousehold->setEditText(QString());
    ui->cDeskHouseholdInfo->clear();
    ui->cDeskTendered->clear();
    ui->cDeskKeepChange->setChecked(false);
    applyRole();
    updateSums();
    say(QStringLiteral("输入户名、户号或拼音首字母后按回车。"));
    ui->cDeskHousehold->setFocus(Qt::OtherFocusReason);
}

void TDeskPage::showStatement()
{
    if (!m_loaded)
        return;
    Operation::run([this] {
        // The period: "2024-01-01 2024-06-30", one date (from it on), or
        // nothing (the whole account).
        const auto asked = Dialogs::askText(QStringLiteral("对账单的起止日期（例如 2024-01-01 2024-06-30；不填为全部）："),
                                            QStringLiteral("对账单"), false);
        if (!asked)
            return;
        // "2024-01-01 2024-06-30" gives both dates, "2024-01-01" only the start with an invalid
        // end, and an empty answer two invalid dates, which Accounts::statement receives as they
        // are.
        const QStringList parts = asked->simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QDate from;
        QDate to;
        if (!parts.isEmpty())
            from = QDate::fromString(parts.value(0), QStringLiteral("yyyy-MM-dd"));
        if (parts.size() > 1)
            to = QDate::fromString(parts.value(1), QStringLiteral("yyyy-MM-dd"));
        // Three or more dates, or any that is not yyyy-MM-dd, are refused before anything is
        // printed.
        if (parts.size() > 2 || (!parts.isEmpty() && !from.isValid()) || (parts.size() > 1 && !to.isValid())) {
            Dialogs::message(QStringLiteral("“%1”不是有效的起止日期。").arg(*asked), QStringLiteral("对账单"));
            return;
        }
        const Accounts::Statement s = Accounts::statement(DemoDM(), m_account.hm, from, to);
        // The job number returned by the print is shown to the clerk.
        const int job = AccountStatement::print(m_account.hm, from, to, s);
        say(QStringLiteral("%1 的对账单（%2 行，期初 %3，期末 %4）已发送打印（作业 %5）。")
                .arg(m_account.hm)
                .arg(s.lines.size())
                .arg(yuan(s.openingCents), yuan(s.closingCents))
                .arg(job));
    });
}

void TDeskPage::waiveLateFee()
{
    if (!m_loaded)
        return;
    Operation::run([this] {
        const int row = ui->cDeskBills->currentIndex().row();
        // The bill is found by the selected row, which matches m_account.bills because fillBills()
        // keeps their order.
        if (row < 0 || row >= m_account.bills.size() || m_account.bills[row].lateFeeCents == 0) {
            Dialogs::message(QStringLiteral("请先在列表中选中一笔有滞纳金的账单。"), kCaption);
            return;
        }
        // Copied, since showHousehold() below replaces m_account.bills while the message still
        // needs the bill.
        const Accounts::Bill b = m_account.bills[row];
        const std::optional<qint64> cents = askCents(
            QStringLiteral("收据 %1 的滞纳金 %2 元，减免多少元？").arg(b.sjxh, yuan(b.lateFeeCents)), QStringLiteral("减免滞纳金"));
        if (!cents)
            return;
        const auto reason = Dialogs::askText(QStringLiteral("减免原因："), QStringLiteral("减免滞纳金"));
        if (!reason)
            return;
        // Cancelling the amount or the reason returns before this, so nothing is waived.
        Accounts::waive(DemoDM(), m_account.hm, b.sjxh, b.lbmc, *cents, *reason,
                        QDateTime(DateText::today(), QTime::currentTime()));
        // Reloaded so the list shows the reduced late fee; said afterwards because showHousehold()
        // writes its own status.
        showHousehold(m_account.hm);
        say(QStringLiteral("已减免收据 %1 的滞纳金 %2 元。").arg(b.sjxh, yuan(*cents)));
    });
}

void TDeskPage::refundBalance()
{
    if (!m_loaded)
        return;
    Operation::run([this] {
        const std::optional<qint64> cents = askCents(
            QStringLiteral("%1 的预存余额 %2 元，退多少元？").arg(m_account.hm, yuan(m_account.balanceCents)), QStringLiteral("退款"));
        if (!cents)
            return;
        // choose() returns the index into Payments::methods(), or less than 0 when cancelled.
        const int method = Dialogs::choose(QStringLiteral("退款方式："), Payments::methods(), QStringLiteral("退款"));
        if (method < 0)
            return;
        const auto reason = Dialogs::askText(QStringLiteral("退款原因："), QStringLiteral("退款"));
        if (!reason)
            return;
        Accounts::refund(DemoDM(), m_account.hm, *cents, Payments::methods()[method], *reason,
                         QDateTime(DateText::today(), QTime::currentTime()));
        // The refund is announced as a change to the payments, then the balance is read again.
        emit DataEvents().paymentsChanged();
        showHousehold(m_account.hm);
        say(QStringLiteral("已退 %1 元。").arg(yuan(*cents)));
    });
}

void TDeskPage::editRule()
{
    Operation::run([this] {
        AccountCalc::LateFeeRule rule = Accounts::lateFeeRule(DemoDM());
        // The index of each text is the LateFeeRule::Kind it stands for, so this list must follow
        // the order of the enum.
        const QStringList kinds{QStringLiteral("不收滞纳金"), QStringLiteral("固定金额"), QStringLiteral("按日计收（万分之几）")};
        const int kind = Dialogs::choose(QStringLiteral("滞纳金的收法（现在：%1）：").arg(kinds.at(int(rule.kind))), kinds,
                                         QStringLiteral("收费设置"));
        if (kind < 0)
            return;
        rule.kind = AccountCalc::LateFeeRule::Kind(kind);
        // With the fee off, start day, amount and cap are not asked and keep their stored values.
        if (rule.kind != AccountCalc::LateFeeRule::Kind::Off) {
            const auto day = Dialogs::askText(QStringLiteral("从账单月份的下一个月几号起计（现在 %1 号）：").arg(rule.fromDay),
                                              QStringLiteral("收费设置"));
            if (!day)
                return;
            // Text that is no number gives 0 here.
            rule.fromDay = day->trimmed().toInt();
            const bool fixed = rule.kind == AccountCalc::LateFeeRule::Kind::Fixed;
            const auto value = Dialogs::askText(fixed ? QStringLiteral("每笔账单的滞纳金（元）：")
                                                      : QStringLiteral("每天按欠款的万分之几："),
                                                QStringLiteral("收费设置"));
            if (!value)
                return;
            if (fixed) {
                const auto c = parseCents(*value);
                if (!c)
                    throw AppError(QStringLiteral("“%1”不是有效的金额。").arg(*value));
                rule.fixedCents = *c;
            } else {
                // Text that is no number gives 0 here.
                rule.perTenThousandPerDay = value->trimmed().toLongLong();
            }
            const auto cap = Dialogs::askText(QStringLiteral("每笔账单的滞纳金最多多少元（0 为不限）："), QStringLiteral("收费设置"));
            if (!cap)
                return;
            const auto c = parseCents(*cap);
            if (!c)
                throw AppError(QStringLiteral("“%1”不是有效的金额。").arg(*cap));
            // A cap of 0 stands for no limit, as the question says.
            rule.capCents = *c;
        }
        const bool fromBalance = Accounts::billsFromBalance(DemoDM());
        // Asked whatever the late fee kind; the answer is stored only when it differs from the
        // current one.
        const bool wantFromBalance = Dialogs::question(
            QStringLiteral("出账时，用住户的预存余额自动抵扣新账单吗？（现在：%1）").arg(fromBalance ? QStringLiteral("是") : QStringLiteral("否")),
            QStringLiteral("收费设置"));
        Accounts::storeLateFeeRule(DemoDM(), rule);
        if (wantFromBalance != fromBalance)
            Accounts::storeBillsFromBalance(DemoDM(), wantFromBalance);
        // Reloaded so the shown late fees follow the new rule.
        reload();
        say(QStringLiteral("收费设置已保存。"));
    });
}

void TDeskPage::editPrinting()
{
    Operation::run([this] {
        // The index of each text is the TGlobal::AfterPayment value it stands for, in both
        // directions of the casts below.
        const QStringList texts{QStringLiteral("打印收据"), QStringLiteral("询问是否打印"), QStringLiteral("不打印收据")};
        QStringList methods;
        for (const QString &m : Payments::methods())
            methods << QStringLiteral("%1（现在：%2）").arg(m, texts.at(int(Global().afterPayment(m))));
        const int method = Dialogs::choose(QStringLiteral("收款后是否打印收据，按收款方式设置（只对这台电脑）。选择收款方式："),
                                           methods, QStringLiteral("收据打印"));
        if (method < 0)
            return;
        const QString name = Payments::methods().at(method);
        const int choice = Dialogs::choose(QStringLiteral("用%1收款后：").arg(name), texts, QStringLiteral("收据打印"));
        if (choice < 0)
            return;
        Global().setAfterPayment(name, TGlobal::AfterPayment(choice));
        // The choice is written to this computer's settings at once.
        Global().WriteSettings();
        say(QStringLiteral("已设置：用%1收款后%2。").arg(name, texts.at(choice)));
    });
}

void TDeskPage::say(const QString &text)
{
    ui->cDeskStatus->setText(text);
}
