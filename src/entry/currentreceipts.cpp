#include "entry/currentreceipts.h"

#include "settings/global.h"
#include "common/dialogs.h"
#include "common/gridmodel.h"
#include "common/operation.h"
#include "common/screenkeys.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/paymentstore.h"
#include "data/receiptbook.h"
#include "data/receiptcolumns.h"
#include "data/receiptfieldtable.h"
#include "data/receiptsave.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "entry/receiptfields.h"
#include "print/receiptprint.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

namespace {

QString moneyText(const QVariant &v)
{
    return FormatMoney(v.toDouble());
}

QString numberText(const QVariant &v)
{
    return FloatToText(v.toDouble());
}

QString dateText(const QVariant &v)
{
    return TReceiptFields::shownDate(v.toString());
}

// A stored receipt as the form's print takes it: every number as stored,
// in its short form.
ShownReceipt asShown(const ReceiptRow &row)
{
    ShownReceipt shown{row, {}};
    for (const ReceiptFieldTable::Field &field : ReceiptFieldTable::all())
        if (const ReceiptColumns::Column *column = field.columnOf(); column && field.kind == ReceiptFieldTable::Kind::Number)
            shown.numbers.insert(column->name, FloatToText(ReceiptColumns::value(row, *column).toDouble()));
    return shown;
}

// The method of a receipt paid at the desk, 现金 offered first.
std::optional<QString> askPaymentMethod(const ShownReceipt &receipt)
{
    const QStringList &methods = Payments::methods();
    const int chosen = Dialogs::choose(
        QStringLiteral("收款金额 %1 元，请选择收款方式：").arg(receipt.text(QStringLiteral("Edit35"))), methods,
        QStringLiteral("收款方式"));
    if (chosen < 0 || chosen >= methods.size())
        return std::nullopt;
    return methods.at(chosen);
}

QDateTime now()
{
    return QDateTime(DateText::today(), QTime::currentTime());
}

} // namespace

TCurrentReceipts::TCurrentReceipts(TEntryTab *tab, QObject *parent)
    : QObject(parent), m_tab(tab), m_list(new TGridModel(this))
{
    auto num = [](const QString &f, const QString &t, int w) {
        return TGridModel::Column{f, t, w, numberText};
    };
    m_list->setColumns({
        {QStringLiteral("pxxh"), QStringLiteral("序号"), 36, {}},
        {QStringLiteral("sjxh"), QStringLiteral("收据序号"), 80, {}}, // eight digits need a little more than 69 in this font
        {QStringLiteral("rq"), QStringLiteral("日期"), 83, dateText},
        {QStringLiteral("bhh"), QStringLiteral("户号"), 103, {}},
        {QStringLiteral("bhmc"), QStringLiteral("户名"), 93, {}},
        {QStringLiteral("cost"), QStringLiteral("总金额"), 151, moneyText},
        {QStringLiteral("fkzt"), QStringLiteral("付款状态"), 64, {}},
        num(QStringLiteral("sccjd"), QStringLiteral("上月电费抄表数"), 113),
        num(QStringLiteral("bccjd"), QStringLiteral("本月电费抄表数"), 107),
        num(QStringLiteral("cjdl"), QStringLiteral("本月用电量"), 94),
        num(QStringLiteral("dj"), QStringLiteral("电费单价"), 68),
        num(QStringLiteral("jed"), QStringLiteral("用电金额"), 73),
        num(QStringLiteral("sccjds"), QStringLiteral("上月抄水量"), 84),
        num(QStringLiteral("bccjds"), QStringLiteral("本月抄水量"), 83),
        num(QStringLiteral("cjdls"), QStringLiteral("本月水用量"), 83),
        num(QStringLiteral("djs"), QStringLiteral("水费单价"), 60),
        num(QStringLiteral("jes"), QStringLiteral("本月水费"), 83),
        {QStringLiteral("yf"), QStringLiteral("月份"), 40, {}},
    });

    QTableView *grid = tab->receiptList();
    m_list->setRowMark(QStringLiteral("fkzt"), ReceiptTerms::kUnpaid);
    m_list->showIn(grid);
    m_grid = grid;
    grid->installEventFilter(this);
    ScreenKeys::onCtrlDelete(grid, this, [this] { deleteSelectedRow(); });
    QAction *collect = ScreenKeys::addGridAction(grid, QStringLiteral("收款"), QStringLiteral("OrderDDbgCollect"), this, [this] {
        if (const int row = selectedRow(); row >= 0)
            emit collectRequested(m_list->fieldValue(row, QStringLiteral("sjxh")).toString(),
                                  m_list->fieldValue(row, QStringLiteral("lbmc")).toString());
        else
            Dialogs::message(ScreenKeys::kSelectToCollect);
    });
    if (auto *button = tab->findChild<QPushButton *>(QStringLiteral("OrderDDbgCollectButton")))
        connect(button, &QPushButton::clicked, collect, &QAction::trigger);

    connect(grid, &QTableView::doubleClicked, this, [this] { OrderDDbgDblClick(); });
    connect(tab, &TEntryTab::saveNewClicked, this, &TCurrentReceipts::SpeedButton1Click);
    connect(tab, &TEntryTab::saveChangesClicked, this, &TCurrentReceipts::SpeedButton4Click);
    connect(tab, &TEntryTab::deleteClicked, this, &TCurrentReceipts::SpeedButton3Click);
    connect(tab, &TEntryTab::newReceiptClicked, this, &TCurrentReceipts::SpeedButton10Click);
    connect(tab, &TEntryTab::reverseClicked, this, &TCurrentReceipts::reverseClick);
    setLoadedMode(false);
    subscribe();
}

// The list of current receipts and the tab's pickers follow the data,
// whoever changed it (this tab's saves, the bills, a payment, the history,
// a restored backup). A refresh that fails is shown and goes no further:
// the change that was announced is committed, and the other screens still
// hear of it.
void TCurrentReceipts::subscribe()
{
    TDataEvents &events = DataEvents();
    auto refresh = [](const std::function<void()> &work) {
        Operation::run([&work] { TFieldEvents::run(work); });
    };
    connect(&events, &TDataEvents::receiptsChanged, this, [this, refresh] {
        refresh([this] {
            OpenCurrentReceipts();
            offerFreeSerial();
        });
    });
    // A receipt loaded unpaid and paid meanwhile is shown paid: it can no
    // longer be changed.
    connect(&events, &TDataEvents::paymentsChanged, this, [this, refresh] {
        refresh([this] {
            OpenCurrentReceipts();
            showLoadedPaid();
        });
    });
    connect(&events, &TDataEvents::householdsChanged, this, [this, refresh] { refresh([this] { m_tab->ReopenPickerLists(); }); });
    // A backup or restore closed the connection and every list with it.
    connect(&events, &TDataEvents::reconnected, this, [this, refresh] {
        refresh([this] {
            m_tab->ReopenPickerLists();
            OpenCurrentReceipts();
        });
    });
    // The tab goes first when the window closes: nothing is refreshed on it afterwards.
    connect(m_tab, &QObject::destroyed, this, [this] { DataEvents().disconnect(this); });
}

// A new receipt on the form whose number has been given to another receipt
// meanwhile (this save's, the month's bills) is offered the next free one;
// a number the clerk typed that is still free stays.
void TCurrentReceipts::offerFreeSerial()
{
    if (m_loaded)
        return;
    const QString shown = m_tab->shownSerial();
    if (shown.isEmpty() || Serials::IsSerialIssued(DemoDM(), shown, ReceiptTerms::kCategory))
        m_tab->showNextSerial(ReceiptTerms::kCategory);
}

TCurrentReceipts::~TCurrentReceipts()
{
    if (m_grid)
        m_grid->removeEventFilter(this);
}

void TCurrentReceipts::setLoadedMode(bool loaded)
{
    m_loaded = loaded;
    m_tab->setLoadedMode(loaded);
}

int TCurrentReceipts::selectedRow() const
{
    const QModelIndex i = m_tab->receiptList()->currentIndex();
    if (i.isValid())
        return i.row();
    return m_list->rowCount() > 0 ? 0 : -1;
}

// ------------------------------------------------------------------ list

void TCurrentReceipts::OpenCurrentReceipts()
{
    TNamedQuery &q = DemoDM().P_OrderDADS;
    Receipts::openList(q);
    if (m_list->sourceModel() != q.model())
        m_list->setSourceModel(q.model());
    if (m_list->rowCount() > 0)
        m_tab->receiptList()->setCurrentIndex(m_list->index(0, 0));
    updateFooter();
}

void TCurrentReceipts::updateFooter()
{
    m_tab->setListTotal(FormatMoney(Receipts::currentTotal(DemoDM())));
}

bool TCurrentReceipts::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the pointer kept here: the grid sends events while it
    // is destroyed, when the form that names it may be gone already.
    if (watched == m_grid.data() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (ScreenKeys::isEnter(key)) {
            OrderDDbgDblClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TCurrentReceipts::deleteSelectedRow()
{
    TFieldEvents::run([this] { doVoid(); });
}

// ------------------------------------------------------------ helpers

// The form after a save: no household, every amount back to "0", the
// payee and the unit prices last used (the office's, once they changed).
void TCurrentReceipts::resetAfterSave(bool reopenPickers)
{
    m_tab->followOfficePrices();
    TGlobal &g = Global();
    m_tab->resetFields({g.str_dj, g.str_djs, std::nullopt, g.str_skr, ReceiptTerms::kCategory});
    if (reopenPickers)
        m_tab->ReopenPickerLists();
}

// The form after a 作废 and for a new receipt: no household, every amount
// back to "0", the unit prices last used (and today's date). After a loaded
// receipt, the payee is the one remembered again, not the receipt's.
void TCurrentReceipts::resetForm(bool dateToday, bool payeeBack)
{
    m_tab->followOfficePrices();
    TGlobal &g = Global();
    std::optional<QString> today;
    if (dateToday)
        today = DateText::fromDate(DateText::today());
    std::optional<QString> payee;
    if (payeeBack)
        payee = g.str_skr;
    m_tab->resetFields({g.str_dj, g.str_djs, today, payee, std::nullopt});
}

// The print a new save runs when direct printing is on; what the form
// does after a print follows it.
bool TCurrentReceipts::printOnSave(const ShownReceipt &receipt)
{
    if (!m_services.printReceipt)
        return false;
    const ReceiptPrintResult result = m_services.printReceipt(receipt);
    m_tab->afterPrinting(receipt, result);
    return result.done;
}

// ------------------------------------------------------------ new save

void TCurrentReceipts::SpeedButton1Click()
{
    TFieldEvents::run([this] { doSaveNew(); });
}

void TCurrentReceipts::doSaveNew()
{
    TDemoDM &dm = DemoDM();
    m_tab->prepareSave();
    if (!m_tab->checkForSave(true))
        return;
    // Past the last eight-digit number there is none to offer.
    if (m_tab->shownSerial().isEmpty()) {
        Dialogs::message(Serials::kSerialsUsedUp);
        return;
    }
    m_tab->rememberForSave(true);
    m_tab->zeroEmptyFees();

    ReceiptSave::Steps steps;
    steps.compute = [this] { return m_tab->computedReceipt(); };
    steps.paymentMethod = askPaymentMethod;
    if (Global().strdyf == QStringLiteral("Y"))
        steps.print = [this](const ShownReceipt &receipt) { return printOnSave(receipt); };
    const ShownReceipt receipt = m_tab->shownReceipt();
    const ReceiptSave::Outcome outcome = ReceiptSave::saveNew(dm, receipt, steps);
    switch (outcome.result) {
    case ReceiptSave::Outcome::Result::Refused:
        Dialogs::message(outcome.message);
        return;   // the form keeps what was typed, its number too
    case ReceiptSave::Outcome::Result::Cancelled:
        return;
    case ReceiptSave::Outcome::Result::NotPrinted:
        Dialogs::message(outcome.message);   // stored: the clerk prints it again from the list
        break;
    case ReceiptSave::Outcome::Result::Stored:
        if (!outcome.message.isEmpty())   // stored after all, found once the server answered again
            Dialogs::message(outcome.message);
        break;
    }
    // The list has read the receipt and the form shows the next number (DataEvents).
    resetAfterSave(true);
}

// ------------------------------------------------------ modification

void TCurrentReceipts::SpeedButton4Click()
{
    TFieldEvents::run([this] { doSaveLoaded(); });
}

void TCurrentReceipts::doSaveLoaded()
{
    m_tab->prepareSave();
    if (!m_tab->checkForSave(false))
        return;
    m_tab->rememberForSave(false);
    m_tab->zeroEmptyFees();

    ReceiptSave::Steps steps;
    steps.compute = [this] { return m_tab->computedReceipt(); };
    const ReceiptSave::Outcome outcome = ReceiptSave::saveChanges(DemoDM(), m_tab->shownReceipt(), steps);
    if (outcome.result == ReceiptSave::Outcome::Result::Refused) {
        Dialogs::message(outcome.message);
        return;
    }
    // Only now, with the change committed (and the list read again through
    // DataEvents), does the form move on (to a new receipt with the next number).
    resetAfterSave(false);
    doNewReceipt();
}

// ----------------------------------------------------------------- 作废

void TCurrentReceipts::SpeedButton3Click()
{
    TFieldEvents::run([this] { doVoid(); });
}

// The receipt of the selected row (not the one on the form) is voided: a
// refusal is said before anything is asked; else the reason is asked, and
// without one nothing happens.
void TCurrentReceipts::doVoid()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString sjxh = m_list->fieldValue(row, QStringLiteral("sjxh")).toString();
    const QString lbmc = m_list->fieldValue(row, QStringLiteral("lbmc")).toString();
    TDemoDM &dm = DemoDM();
    if (const QString refusal = ReceiptBook::voidRefusal(dm, Receipts::Table::Current, sjxh, lbmc); !refusal.isEmpty()) {
        Dialogs::message(refusal);
        return;
    }
    const std::optional<QString> reason = Dialogs::askText(
        QStringLiteral("您确定要作废单据号为：") + sjxh + QStringLiteral("的数据吗？请填写作废原因："), Dialogs::kAskCaption);
    if (!reason)
        return;
    ReceiptBook::voidReceipt(dm, Receipts::Table::Current, sjxh, lbmc, *reason);
    // The list has read it again (DataEvents).

    const bool wasLoaded = m_loaded;
    setLoadedMode(false);
    resetForm(false, wasLoaded);
    doNewReceipt();
}

// ----------------------------------------------------------------- 红冲

void TCurrentReceipts::reverseClick()
{
    TFieldEvents::run([this] { doReverse(); });
}

// The paid receipt on the form is reversed by a 红冲单 under the next
// number; the form then starts a new receipt (the corrected one, if any),
// and the 红冲单 can be printed at once.
void TCurrentReceipts::doReverse()
{
    if (!m_loaded)
        return;
    const QString sjxh = m_loadedSjxh;
    const QString lbmc = m_loadedLbmc;
    TDemoDM &dm = DemoDM();
    if (const QString refusal = ReceiptBook::reverseRefusal(dm, sjxh, lbmc); !refusal.isEmpty()) {
        Dialogs::message(refusal);
        return;
    }
    const std::optional<QString> reason = Dialogs::askText(
        QStringLiteral("红冲单据号为：%1的收据：将开一张金额为负的红冲单，原收据保留并标为已红冲。请填写红冲原因：").arg(sjxh),
        Dialogs::kAskCaption);
    if (!reason)
        return;
    const ReceiptRow reversing = ReceiptBook::reverse(dm, sjxh, lbmc, *reason, now());
    doNewReceipt();
    if (!Dialogs::question(QStringLiteral("收据 %1 已红冲，红冲单的单据号为：%2。现在打印红冲单吗？").arg(sjxh, reversing.sjxh),
                           Dialogs::kAskCaption))
        return;
    if (!m_services.printReceipt || !m_services.printReceipt(asShown(reversing)).done)
        Dialogs::message(QStringLiteral("红冲单 %1 已保存，但没有打印出来。请在列表中选中它重新打印。").arg(reversing.sjxh));
}

// --------------------------------------------------------- new receipt

void TCurrentReceipts::SpeedButton10Click()
{
    TFieldEvents::run([this] { doNewReceipt(); });
}

void TCurrentReceipts::doNewReceipt()
{
    const bool wasLoaded = m_loaded;
    setLoadedMode(false);
    m_tab->showSerial(Serials::NextReceiptSerial(DemoDM(), m_tab->shownReceipt().row.lbmc));
    resetForm(true, wasLoaded);
    m_tab->fields().widget<QComboBox>(QStringLiteral("cbyf"))
        ->setEditText(QStringLiteral("%1").arg(DateText::today().month(), 2, 10, QLatin1Char('0')));
}

// -------------------------------------------------------------- loading

void TCurrentReceipts::OrderDDbgDblClick()
{
    TFieldEvents::run([this] { doLoad(); });
}

void TCurrentReceipts::doLoad()
{
    const int selected = selectedRow();
    if (selected < 0)
        return;
    const QString sjxh = m_list->fieldValue(selected, QStringLiteral("sjxh")).toString();
    const QString lbmc = m_list->fieldValue(selected, QStringLiteral("lbmc")).toString();
    const QString paid = m_list->fieldValue(selected, QStringLiteral("fkzt")).toString();

    // A receipt shown before, paid, opens its fields for the next one.
    m_tab->setLoadedPaid(false);
    m_tab->startLoading(paid);
    // Read the whole row first: the field handlers run statements of their own.
    const std::optional<ReceiptRow> row = Receipts::load(DemoDM(), sjxh, lbmc);
    if (!row)
        return;
    m_tab->showStoredReceipt(*row);
    m_loadedSjxh = row->sjxh;
    m_loadedLbmc = row->lbmc;
    setLoadedMode(true);
    showLoadedPaid();
}

// A paid receipt never changes: loaded (or paid while it is shown), it
// shows what was stored, and its fields are read-only.
void TCurrentReceipts::showLoadedPaid()
{
    if (!m_loaded)
        return;
    const std::optional<ReceiptRow> row = Receipts::load(DemoDM(), m_loadedSjxh, m_loadedLbmc);
    const bool paid = row && ReceiptBook::isPaid(DemoDM(), *row);
    if (paid)
        m_tab->showAsStored(*row);
    m_tab->setLoadedPaid(paid);
}
