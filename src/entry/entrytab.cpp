/*
 * Holds the receipt entry form and the arithmetic behind it. Each reading, loss, price and fee
 * field gets a change handler that first writes "0" into the empty fields of its group and then
 * writes a usage, an amount or the total, so one edit sets off nested handlers run through
 * TFieldEvents. An event filter on the heading and reading chains turns focus changes into the
 * fields' enter and exit handlers, moves along a chain on Enter, and passes typed and committed
 * text through the numeric filter. The household picker searches on Enter and writes the picked
 * name and number. The public methods reset the form, check and remember it before a save, show a
 * stored receipt, and switch between the new, loaded and loaded-paid modes, which decide the
 * read-only fields and the enabled buttons.
 */
#include "entry/entrytab.h"
#include "ui_entrytab.h"

#include "settings/global.h"
#include "entry/brdateform.h"
#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/rolegate.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/operators.h"
#include "data/householdlookup.h"
#include "data/community.h"
#include "data/receiptchecks.h"
#include "data/receiptcolumns.h"
#include "data/receiptfieldtable.h"
#include "data/receiptterms.h"
#include "data/householdstore.h"
#include "data/receiptcalc.h"
#include "data/serials.h"
#include "entry/entryfield.h"
#include "entry/receiptfields.h"
#include "common/lengthlimit.h"
#include "common/screenkeys.h"
#include "common/zozudexcombobox.h"
#include "text/capital.h"
#include "text/datetext.h"
#include "text/keyfilter.h"
#include "text/numtext.h"
#include "text/textlimits.h"


#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <memory>

namespace {

// The text written into empty reading, loss, fee and amount fields before anything is computed
// from them.
const QString kZero = QStringLiteral("0");
// Shown by cbyfExit when the billing month typed is not exactly two characters.
const QString kMonthLengthMessage = QStringLiteral("电费月份格式不对长度应为2位比如01");

} // namespace

TEntryTab::TEntryTab(QWidget *parent) : QWidget(parent), ui(new Ui::TEntryTab)
{
    ui->setupUi(this);
    // The hidden category and payment-state fields list the receipt terms.
    ui->cblb->addItem(ReceiptTerms::kCategory);
    ui->cbfk->addItems({ReceiptTerms::kPaid, ReceiptTerms::kUnpaid});
    // The field table must exist before wireFields, which looks every widget, caption and limit up
    // through it.
    m_fields = std::make_unique<TReceiptFields>(this);
    wireFields();
    wirePicker();

    QTableView *grid = ui->OrderDDbg;
    grid->verticalHeader()->hide();
    // Rows are 6 pixels taller than a line of the tab's font.
    grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->setToolTip(QStringLiteral("双击一条记录可以显示收据明细"));

    // The buttons whose work is done elsewhere say so.
    connect(ui->SpeedButton9, &QPushButton::clicked, this, &TEntryTab::previewRequested);
    connect(ui->BitBtn13, &QPushButton::clicked, this, &TEntryTab::printRequested);
    connect(ui->SpeedButton20, &QPushButton::clicked, this, &TEntryTab::archiveRequested);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TEntryTab::saveNewClicked);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TEntryTab::saveChangesClicked);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TEntryTab::deleteClicked);
    connect(ui->SpeedButton10, &QPushButton::clicked, this, &TEntryTab::newReceiptClicked);
    connect(ui->btnReverse, &QPushButton::clicked, this, &TEntryTab::reverseClicked);

    // What the employee who logged in may do decides which actions are on.
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &TEntryTab::applyEnabling);
    // A household moved to another community shows it at once.
    connect(&DataEvents(), &TDataEvents::householdsChanged, this, &TEntryTab::showCommunity);
    // The office's receipt title, when it was changed at this desk.
    connect(&DataEvents(), &TDataEvents::officeSettingsChanged, this, [this] {
        if (const TGlobal *g = TGlobal::instance())
            ui->Edit14->setText(g->str_bt);
    });
    // Run once here so the buttons match the operator already logged in, before any
    // operatorChanged arrives.
    applyEnabling();
}

ShownReceipt TEntryTab::shownReceipt() const
{
    return m_fields->shown();
}

void TEntryTab::resetFields(const TReceiptFields::StartValues &values)
{
    // With the picker marked inactive, a row the picker still delivers during the reset is ignored
    // by runPick.
    m_householdPickerActive = false;
    m_fields->reset(values);
}

void TEntryTab::resetStartFields(const QString &title)
{
    Ui::TEntryTab *f = ui;
    // The unit prices come at the end of the start-up: until then they
    // start as "0", as every other amount.
    m_fields->reset({});
    f->Edit9->clear();
    f->edit41->setCompleter(nullptr);
    f->edit2->setCompleter(nullptr);

    f->Edit14->setText(title);
}

void TEntryTab::setCategory(const QString &category)
{
    ui->cblb->setCurrentText(category);
}

void TEntryTab::showNextSerial(const QString &category)
{
    ui->Edit3->setFieldText(Serials::NextReceiptSerial(DemoDM(), category));
}

void TEntryTab::setPaymentState(const QString &state)
{
    ui->cbfk->setCurrentText(state);
}

namespace {

// Empties the combo (text and items) and lists the names; filling the list
// does not change the text, which is set afterwards.
void fillNames(QComboBox *combo, const QStringList &names)
{
    {
        // The blocker keeps clear and addItems from sending text changes, so cbskrChange never
        // sees the half-filled list.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(names);
        combo->setCurrentIndex(-1);
    }
    // Outside the blocker, so one change signal reaches cbskrChange; it ignores the empty text.
    combo->setEditText(QString());
}

} // namespace

void TEntryTab::setEmployees(const QStringList &payees, const QStringList &readers,
                             const QString &payee, const QString &reader)
{
    fillNames(ui->cbskr, payees);
    fillNames(ui->cbcbr, readers);
    ui->cbcbr->setEditText(reader);
    // Setting the payee runs cbskrChange, which also stores it as the remembered payee when it can
    // be held.
    ui->cbskr->setEditText(payee);
}

void TEntryTab::setReceiptDate(const QDate &date)
{
    ui->Edit1->setFieldText(DateText::fromDate(date));
}

void TEntryTab::clearPickers()
{
    ui->edit2->clear();
    ui->edit2->setEditText(QString());
    ui->edit41->clear();
    ui->edit41->setEditText(QString());
    ui->Edit9->clear();
}

void TEntryTab::setUnitPrices(const QString &electricity, const QString &water)
{
    // setFieldText runs the two prices' change handlers, which fill empty readings and losses with
    // "0" and recompute the electricity and water amounts.
    ui->Edit28->setFieldText(electricity);
    ui->Edit33->setFieldText(water);
}

void TEntryTab::followOfficePrices()
{
    TGlobal *g = TGlobal::instance();
    // Nothing is followed without the settings object or the database.
    if (!g || !TDemoDM::instance())
        return;
    try {
        m_officePrices.follow(DemoDM(), *g);
    } catch (const AppError &) {
        // The form still starts from the prices this desk last had; the
        // next operation on the database says what is wrong with it.
    }
}

void TEntryTab::setBillingPeriod(int year, int month)
{
    ui->Edit4->setFieldText(QString::number(year));
    // The month is padded to two digits (3 becomes "03"), the length cbyfExit requires.
    ui->cbyf->setEditText(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
}

QString TEntryTab::receiptCommunity() const
{
    // A loaded receipt keeps the community it was stored with while the household name is
    // unchanged. An empty name gives kCommunity; otherwise the household's community is looked up,
    // falling back to kCommunity when there is none.
    const QString name = ui->edit41->currentText();
    if (m_loaded && !m_loadedCommunity.isEmpty() && name == m_loadedName)
        return m_loadedCommunity;
    if (name.isEmpty())
        return kCommunity;
    return Households::communityOf(DemoDM(), name).value_or(kCommunity);
}

void TEntryTab::fillCommunity()
{
    ui->edit2->setEditText(receiptCommunity());
}

void TEntryTab::showCommunity()
{
    // Left empty when there is no database or the lookup fails.
    QString shown;
    try {
        if (TDemoDM::instance())
            shown = QStringLiteral("社区：") + receiptCommunity();
    } catch (const AppError &) {
        // Said by the save that needs it; the note stays empty.
    }
    ui->lbCommunity->setText(shown);
}

QStringList TEntryTab::changeableTexts() const
{
    // The community and the capital numerals are left out: both are written by code, not typed, so
    // they cannot show an edit of the loaded receipt.
    QStringList texts;
    for (const TReceiptFields::Field &field : m_fields->fields())
        if (field.widget != ui->edit2 && field.widget != ui->Edit9)
            texts << TReceiptFields::shownText(field.widget);
    return texts;
}

bool TEntryTab::hasUnsavedInput() const
{
    // A loaded receipt has unsaved input when its fields differ from the snapshot setLoadedMode
    // took; a paid one never has, since its fields are read-only.
    if (m_loaded)
        return !m_loadedPaid && changeableTexts() != m_loadedTexts;
    // A new receipt: what the operator types starts empty or at 0; the
    // date, number, prices, payee and reader are start values.
    using Start = ReceiptFieldTable::Start;
    for (const TReceiptFields::Field &field : m_fields->fields()) {
        if (field.widget == ui->edit2 || field.widget == ui->Edit9)
            continue;
        // Fields that start with a value (date, number, prices, payee, reader) are skipped.
        if (field.start != Start::Empty && field.start != Start::Zero)
            continue;
        const QString text = TReceiptFields::shownText(field.widget).trimmed();
        if (text.isEmpty())
            continue;
        // A number field holding a zero in any spelling ("0", "0.0") counts as untouched; "12", or
        // any text in a field that is not a number field, means input.
        bool number = false;
        const double value = QLocale::c().toDouble(text, &number);
        if (field.kind != TReceiptFields::Kind::Number || !number || value != 0)
            return true;
    }
    return false;
}

void TEntryTab::focusField(const QString &name)
{
    // A name with no widget in the field table moves no focus.
    if (QWidget *w = m_fields->widget(name))
        w->setFocus();
}

void TEntryTab::afterPrinting(const ShownReceipt &printed, const ReceiptPrintResult &result)
{
    // Only a print whose checks passed remembers the payee and reader and leaves the picker
    // inactive; the focus always goes to the field the result names.
    if (result.checksPassed) {
        // A loaded receipt shows the payee it was stored with: printing it
        // again does not make that the payee of the receipts to come.
        if (!m_loaded)
            Global().str_skr = printed.row.skr;
        Global().str_cbr = printed.row.cbr;
    }
    focusField(result.focus);
    if (result.checksPassed)
        setHouseholdPickerActive(false);
}

// ---------------------------------------------------------------- saves

void TEntryTab::prepareSave()
{
    // The category is forced to the single receipt term and the community filled from the
    // household, so the checks and the save see both.
    TReceiptFields::setComboText(ui->cblb, ReceiptTerms::kCategory);
    fillCommunity();
    Global().strsjlx = ui->cblb->currentText();
}

bool TEntryTab::checkForSave(bool newReceipt)
{
    // Runs the named checks on the shown receipt; a failure shows its message, when there is one,
    // and focuses the field it names.
    auto passes = [this](const QList<ReceiptCheckName> &names) {
        const ReceiptCheck check = RunReceiptChecks(names, shownReceipt());
        if (check.passed)
            return true;
        if (!check.message.isEmpty())
            Dialogs::message(check.message);
        focusField(check.focusName());
        return false;
    };
    // The date is checked first; only then is an empty rent turned into "0", so the save checks of
    // a new receipt see a number there.
    if (!passes({ReceiptCheckName::DateGiven}))
        return false;
    if (newReceipt && ui->Edit37->text().isEmpty())
        ui->Edit37->setFieldText(kZero);
    if (!passes(SaveChecks(newReceipt)))
        return false;
    // A new receipt with zero rent is saved only when the clerk answers yes; a changed receipt
    // skips the question.
    return !newReceipt || ui->Edit37->value() != 0
        || Dialogs::question(QStringLiteral("房租为零，您确定要保存吗？"), Dialogs::kAskCaption);
}

void TEntryTab::rememberForSave(bool newReceipt)
{
    TGlobal &g = Global();
    // The reader is remembered for every save.
    g.str_cbr = ui->cbcbr->currentText();
    // A changed receipt shows the payee it was stored with; a payee the
    // clerk picked on it was remembered as it was picked.
    if (!newReceipt)
        return;
    g.str_skr = ui->cbskr->currentText();
    // The unit price typed becomes the one remembered for the next receipts
    // and the billing run only for a role that may change prices.
    if (Operators::allows(Operators::current().role, Operators::Action::ChangePrices))
        g.str_dj = ui->Edit28->text();
    g.WriteSettings();
}

void TEntryTab::zeroEmptyFees()
{
    // Each fee set here runs its change handler, which recomputes the total.
    for (TEntryField *fee : {ui->Edit36, ui->Edit37})
        if (fee->text().isEmpty())
            fee->setFieldText(kZero);
}

ShownReceipt TEntryTab::computedReceipt()
{
    // The compute runs first so the returned receipt carries current amounts. An error in it is
    // shown and swallowed when this is the outermost operation, and the receipt is read as it then
    // stands.
    BitBtn2Click();
    return shownReceipt();
}

QString TEntryTab::shownSerial() const
{
    return ui->Edit3->text();
}

void TEntryTab::showSerial(const QString &serial)
{
    ui->Edit3->setFieldText(serial);
}

void TEntryTab::startLoading(const QString &paymentState)
{
    Ui::TEntryTab *f = ui;
    // The flag is on while the fields are emptied and restored on return, so cbskrChange keeps the
    // remembered payee when the payee is cleared.
    const QScopedValueRollback loading(m_showingStored, true);
    m_householdPickerActive = false;
    f->edit2->setEditText(QString());
    f->edit41->setEditText(QString());
    f->Edit9->clear();
    // clearField runs the water price's change handler even when the price was already empty.
    f->Edit33->clearField();
    f->cbskr->setEditText(QString());
    TReceiptFields::setComboText(f->cblb, ReceiptTerms::kCategory);
    TReceiptFields::setComboText(f->cbfk, paymentState);
}

void TEntryTab::showStoredReceipt(const ReceiptRow &row)
{
    const QScopedValueRollback loading(m_showingStored, true);
    // Kept so receiptCommunity returns the stored community while the name stays the same.
    m_loadedName = row.bhmc;
    m_loadedCommunity = row.cmc;
    // The fields are written from the row, and the compute runs through the callback with
    // m_showingStored still on, so the old water price is not remembered.
    m_fields->write(row, [this] { BitBtn2Click(); });
}

void TEntryTab::showAsStored(const ReceiptRow &row)
{
    // Written without their change handlers, which would compute again.
    auto show = [](TEntryField *field, const QString &text) {
        const QSignalBlocker block(field);
        field->setText(text);
    };
    // Every number field tied to a column gets the row's stored value, not a recomputed one.
    for (const TReceiptFields::Field &field : m_fields->fields())
        if (field.kind == TReceiptFields::Kind::Number && field.column)
            show(static_cast<TEntryField *>(field.widget), FloatToText(ReceiptColumns::value(row, *field.column).toDouble()));
    // The three money fields are then rewritten in money form from what the first loop wrote.
    for (TEntryField *money : {ui->Edit29, ui->Edit34, ui->Edit35})
        show(money, FormatMoney(money->value()));
    // The capital numerals follow the stored total.
    ui->Edit9->setText(AmountToCapital(ui->Edit35->text()));
}

QTableView *TEntryTab::receiptList() const
{
    return ui->OrderDDbg;
}

void TEntryTab::setListTotal(const QString &total)
{
    ui->OrderDDbgFooter->setText(total);
}

void TEntryTab::setLoadedMode(bool loaded)
{
    m_loaded = loaded;
    // The snapshot that hasUnsavedInput compares with is taken here, so loaded mode must be set
    // after the stored receipt is on the form.
    m_loadedTexts = loaded ? changeableTexts() : QStringList();
    if (!loaded) {
        m_loadedName.clear();
        m_loadedCommunity.clear();
    }
    showCommunity();
    // setLoadedPaid(false) makes the fields typable again and runs applyEnabling itself, so there
    // is nothing left to do.
    if (!loaded && m_loadedPaid) {
        setLoadedPaid(false);
        return;
    }
    applyEnabling();
}

void TEntryTab::setLoadedPaid(bool paid)
{
    m_loadedPaid = paid;
    // The fields change before applyEnabling, which switches the modify and reverse buttons for
    // the paid state.
    setFieldsReadOnly(paid);
    ui->lbPaidNote->setVisible(paid);
    applyEnabling();
}

void TEntryTab::setFieldsReadOnly(bool readOnly)
{
    for (const TReceiptFields::Field &field : m_fields->fields()) {
        // The category and the payment state are never typed.
        if (field.widget == ui->cblb || field.widget == ui->cbfk)
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(field.widget)) {
            // A field the form never lets be typed (the number, the total,
            // the capital numerals) stays so when a paid receipt is left.
            static const char *const kDesigned = "designedReadOnly";
            // The state at the first call is the designed one and is kept in a property; later
            // calls combine it with the request. For example, the number field, designed
            // read-only, stays read-only when a paid receipt is left.
            if (!line->property(kDesigned).isValid())
                line->setProperty(kDesigned, line->isReadOnly());
            line->setReadOnly(readOnly || line->property(kDesigned).toBool());
        } else {
            // Combos and other non-line-edit fields cannot be read-only, so they are disabled
            // instead.
            field.widget->setEnabled(!readOnly);
        }
    }
    ui->BitBtn1->setEnabled(!readOnly);   // the date picker writes the date
    ui->BitBtn2->setEnabled(!readOnly);   // 计算 would compute a paid receipt's amounts anew
}

void TEntryTab::applyEnabling()
{
    using Operators::Action;
    const Operators::Role role = Operators::current().role;
    // RoleGate handles a control the role may not use, with the refusal text. An allowed control
    // is enabled by mode: when loaded and paid, modify is off and reverse is on; when new, only
    // save-new of the two saves is on.
    auto gate = [role](QWidget *control, Action action, bool forMode) {
        const bool allowed = Operators::allows(role, action);
        RoleGate::gate(control, allowed, Operators::refusalText(role, action));
        if (allowed)
            control->setEnabled(forMode);
    };
    gate(ui->SpeedButton1, Action::EnterReceipt, !m_loaded);
    gate(ui->SpeedButton4, Action::ModifyReceipt, m_loaded && !m_loadedPaid);
    gate(ui->SpeedButton3, Action::VoidOwnReceipt, true);
    gate(ui->btnReverse, Action::Reverse, m_loaded && m_loadedPaid);
    gate(ui->SpeedButton20, Action::ArchiveReceipts, true);
    gate(ui->OrderDDbgCollectButton, Action::TakePayment, true);
}

void TEntryTab::selectListedReceipt(int row)
{
    // A negative row selects nothing; the list still takes the focus.
    if (row >= 0)
        ui->OrderDDbg->setCurrentIndex(ui->OrderDDbg->model()->index(row, 0));
    ui->OrderDDbg->setFocus();
}

TEntryTab::~TEntryTab()
{
    // The controls go first, while the form that names them still exists:
    // a control being destroyed still sends events (focus out, hide) to the
    // filters watching it, and those look the control up in the form.
    m_current = nullptr;
    // Every descendant, not only direct children, since the watched fields sit inside layouts and
    // group boxes.
    for (QWidget *w : findChildren<QWidget *>())
        w->removeEventFilter(this);
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete ui;
    ui = nullptr;
}

// ---------------------------------------------------------------- wiring

void TEntryTab::wireFields()
{
    namespace Table = ReceiptFieldTable;
    Ui::TEntryTab *f = ui;
    // Collects the entry fields of the given zero-fill groups in table order.
    auto entryFields = [this](std::initializer_list<Table::ZeroFill> groups) {
        QList<TEntryField *> out;
        for (const Table::Field *field : Table::zeroFillSet(groups))
            out << m_fields->widget<TEntryField>(field->name);
        return out;
    };
    // Readings only; readings and losses; readings, losses and fees. The handlers fill one of
    // these before computing.
    m_setR = entryFields({Table::ZeroFill::Readings});
    m_setRL = entryFields({Table::ZeroFill::Readings, Table::ZeroFill::Losses});
    m_setRLF = entryFields({Table::ZeroFill::Readings, Table::ZeroFill::Losses, Table::ZeroFill::Fees});

    // Change handlers: the bodies run inside the field mechanism, which
    // runs them nested when one handler sets another field.
    auto usage = [this](TEntryField *use, TEntryField *now, TEntryField *before, const QList<TEntryField *> *set) {
        return [=, this] { doZeroFill(*set); usageFromReadings(use, now, before); };
    };
    auto usageLoss = [this](TEntryField *use, TEntryField *now, TEntryField *before, TEntryField *loss) {
        return [=, this] { doZeroFill(m_setRL); usageWithLoss(use, now, before, loss); };
    };
    auto amount = [this](TEntryField *amt, TEntryField *price, TEntryField *use, const QList<TEntryField *> *set) {
        return [=, this] { doZeroFill(*set); amountOf(amt, price, use); };
    };
    // Electricity: this month Edit21, last month Edit22, loss Edit8, usage Edit27, price Edit28,
    // amount Edit29. A reading change writes the plain difference; a loss change writes the usage
    // with the loss, rounded.
    m_bodies.insert(f->Edit21, usage(f->Edit27, f->Edit21, f->Edit22, &m_setRL));
    m_bodies.insert(f->Edit22, usage(f->Edit27, f->Edit21, f->Edit22, &m_setRL));
    // Example: this month 150 and last month 100 write usage 50; Edit27's handler then writes
    // Edit29 from the price, and Edit29's handler writes the total, each nested in the one before.
    m_bodies.insert(f->Edit8, usageLoss(f->Edit27, f->Edit21, f->Edit22, f->Edit8));
    m_bodies.insert(f->Edit27, amount(f->Edit29, f->Edit28, f->Edit27, &m_setRL));
    m_bodies.insert(f->Edit28, amount(f->Edit29, f->Edit28, f->Edit27, &m_setRL));
    // Water, laid out the same way: Edit30, Edit31, loss Edit24, usage Edit32, price Edit33,
    // amount Edit34.
    m_bodies.insert(f->Edit30, usage(f->Edit32, f->Edit30, f->Edit31, &m_setR));
    m_bodies.insert(f->Edit31, usage(f->Edit32, f->Edit30, f->Edit31, &m_setR));
    m_bodies.insert(f->Edit24, usageLoss(f->Edit32, f->Edit30, f->Edit31, f->Edit24));
    m_bodies.insert(f->Edit32, amount(f->Edit34, f->Edit33, f->Edit32, &m_setR));
    m_bodies.insert(f->Edit33, amount(f->Edit34, f->Edit33, f->Edit32, &m_setRL));
    // Both computed amounts and both fees feed the total.
    for (TEntryField *amt : {f->Edit29, f->Edit34, f->Edit36, f->Edit37})
        m_bodies.insert(amt, [this] { doZeroFill(m_setRLF); totalOfAmounts(); });
    // An empty total is left alone, so clearing the form does not write capital numerals.
    m_bodies.insert(f->Edit35, [this] {
        if (ui->Edit35->text().isEmpty())
            return;
        ui->Edit9->setText(AmountToCapital(ui->Edit35->text()));
        // Writing the total in money form runs this handler once more. That time the text is
        // already in money form, so setting it changes nothing and the chain stops.
        ui->Edit35->setFieldText(FormatMoney(ui->Edit35->value()));
    });
    for (auto it = m_bodies.cbegin(); it != m_bodies.cend(); ++it)
        it.key()->setChangeHandler(it.value());
    connect(f->cbskr, &QComboBox::currentTextChanged, this, [this] { cbskrChange(); });
    connect(f->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(f->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Captions, the numeric key filter, the yellow of the entered field and
    // the length limits, as the field table gives them.
    for (const TReceiptFields::Field &field : m_fields->fields()) {
        const Table::Field &row = *field.row;
        if (auto *entry = qobject_cast<TEntryField *>(field.widget); entry && !row.caption.isEmpty())
            entry->setCaption(row.caption);
        if (row.numeric)
            m_filtered << field.widget;
        if (row.highlight)
            m_highlight->add(field.widget);
        if (const int length = row.maxLength(); length > 0) {
            auto *combo = qobject_cast<QComboBox *>(field.widget);
            // A combo's length limit goes on its line edit.
            TLengthLimit::apply(combo ? combo->lineEdit() : static_cast<QLineEdit *>(field.widget), length, row.caption);
        }
    }

    // Enter moves along the chains; the readings end at the compute button.
    QList<QWidget *> watched;
    // Only the fields of these two chains get the event filter, so only they have focus handlers,
    // Enter moving and numeric filtering.
    for (const Table::Chain which : {Table::Chain::Heading, Table::Chain::Readings}) {
        QList<QWidget *> chain;
        for (const Table::Field *field : Table::chain(which))
            chain << m_fields->widget(*field);
        watched += chain;
        // The compute button is added after the watched list is taken: Enter on the last reading
        // reaches it, but the button itself is not filtered.
        if (which == Table::Chain::Readings)
            chain << f->BitBtn2;
        m_enterChain.add(chain);
    }
    for (QWidget *w : watched)
        w->installEventFilter(this);
}

void TEntryTab::wirePicker()
{
    Ui::TEntryTab *f = ui;
    TZozudExComboBox *picker = f->edit41;
    picker->setDataGridWidth(300);
    picker->setDataGridHeight(300);
    picker->setColumns({{QStringLiteral("hh"), QStringLiteral("户号"), 100}, {QStringLiteral("hm"), QStringLiteral("户名"), 80}});
    // The lookup of typed text searches these columns.
    picker->setSelectField(QStringLiteral("hmpy"));

    TZozudExComboBox *community = f->edit2;
    community->setDataGridWidth(300);
    community->setDataGridHeight(300);
    community->setColumns({{QStringLiteral("cmc"), QStringLiteral("社区名"), 160}});
    community->setSelectField(QStringLiteral("cmcpy"));

    // Without the database at construction, doHouseholdSearch attaches the source later.
    if (TDemoDM *dm = TDemoDM::instance()) {
        picker->setDataSource(dm->ADOQuery2.model());
        community->setDataSource(dm->ADOQuery1.model());
    }
    connect(picker, &TZozudExComboBox::rowPicked, this, &TEntryTab::runPick);
    // The community note follows the name while it is typed.
    connect(picker, &QComboBox::editTextChanged, this, [this] { showCommunity(); });
    connect(picker, &TZozudExComboBox::closedUp, this, [this] { afterPickerClosed(); });
}

bool TEntryTab::isFiltered(QWidget *field) const
{
    return m_filtered.contains(field);
}

// ---------------------------------------------------------------- events

bool TEntryTab::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Events of objects that are not widgets are not handled here.
    if (!w)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A window coming back or a pop-up closing returns the focus to the
        // field that had it: that is no new entering.
        if (w == m_current)
            break;
        if (m_current)
            fieldExited(m_current);
        fieldEntered(w);
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Losing the focus to a pop-up or another window is not leaving the field; it pairs with
        // the FocusIn check above.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        // Focus-out of a field that is not current was already handled, so each exit runs once.
        if (w != m_current)
            break;
        fieldExited(w);
        break;
    }
    case QEvent::KeyPress:
        // The result says whether the key was consumed.
        return fieldKeyPress(w, static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod:
        // Only numeric fields filter input-method text.
        return isFiltered(w) && filterCommittedText(w, static_cast<QInputMethodEvent *>(event));
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TEntryTab::fieldEntered(QWidget *field)
{
    // The field becomes current before its handler runs; the named handlers mark the highlight
    // themselves.
    m_current = field;
    Ui::TEntryTab *f = ui;
    if (field == f->Edit1)
        Edit1Enter();
    else if (field == f->edit41)
        edit41Enter();
    else if (field == f->Edit20)
        Edit20Enter();
    else if (field == f->Edit29)
        Edit29Enter();
    else if (field == f->Edit30)
        Edit30Enter();
    else
        m_highlight->mark(field, true);
}

void TEntryTab::fieldExited(QWidget *field)
{
    if (m_current == field)
        m_current = nullptr;
    Ui::TEntryTab *f = ui;
    if (field == f->Edit1)
        Edit1Exit();
    else if (field == f->cbyf)
        cbyfExit();
    else if (field == f->edit41)
        edit41Exit();
    else if (field == f->Edit27)
        Edit27Exit();
    else if (field == f->Edit32)
        Edit32Exit();
    else
        m_highlight->mark(field, false);
}

bool TEntryTab::fieldKeyPress(QWidget *field, QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = ScreenKeys::isEnter(event);
    if (field == ui->edit41) {
        // In the household picker only Enter is handled (it searches); other keys go to the combo.
        if (!enter)
            return false;
        QChar c(13);
        edit41KeyPress(c);
        return true;
    }
    if (enter) {
        m_enterChain.advance(field);
        if (isFiltered(field)) {
            QChar c(13);
            FilterNumericKey(c);   // swallows Enter with a beep
        }
        return true;
    }
    if (!isFiltered(field))
        return false;
    // Shortcuts (copy, paste, select all) and focus keys are no typing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    const QString text = event->text();
    if (IsEditingKeyText(text))
        return false;   // Delete, Escape, arrows: editing, not typing
    // FilterNumericKey nulls a rejected character, and a null character means the key is consumed.
    QChar c = text.at(0);
    FilterNumericKey(c);
    return c.isNull();
}

// Text an input method commits is typed text too: it goes through the
// numeric filter. What passes is committed in its place.
bool TEntryTab::filterCommittedText(QWidget *field, QInputMethodEvent *event)
{
    const QString committed = event->commitString();
    if (committed.isEmpty())
        return false;
    const QString kept = FilterNumericText(committed);
    // Text that passes unchanged is left to the normal event.
    if (kept == committed)
        return false;
    QInputMethodEvent replacement(event->preeditString(), event->attributes());
    replacement.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QCoreApplication::sendEvent(field, &replacement);
    return true;
}

// ---------------------------------------------------------------- computations

void TEntryTab::doZeroFill(const QList<TEntryField *> &set)
{
    // Each "0" runs that field's change handler, nested in the caller's.
    for (TEntryField *field : set)
        if (field->text().isEmpty())
            field->setFieldText(kZero);
}

void TEntryTab::usageFromReadings(TEntryField *usage, TEntryField *thisMonth, TEntryField *lastMonth)
{
    // The plain difference, without the loss.
    usage->setValue(thisMonth->value() - lastMonth->value());
}

void TEntryTab::usageWithLoss(TEntryField *usage, TEntryField *thisMonth, TEntryField *lastMonth, TEntryField *loss)
{
    // The usage is written twice: first as computed, then rounded to tenths from its own text;
    // each write runs the usage's handler when the text changes.
    usage->setValue(ReceiptCalc::usageWithLoss(thisMonth->value(), lastMonth->value(), loss->value()));
    usage->setValue(ReceiptCalc::roundToTenth(usage->value()));
}

void TEntryTab::amountOf(TEntryField *amount, TEntryField *price, TEntryField *usage)
{
    amount->setValue(ReceiptCalc::amountOf(price->value(), usage->value()));
    amount->setValue(ReceiptCalc::roundToTenth(amount->value()));
}

void TEntryTab::totalOfAmounts()
{
    Ui::TEntryTab *f = ui;
    // The total's handler then writes the capital numerals.
    f->Edit35->setValue(ReceiptCalc::totalOf(f->Edit29->value(), f->Edit34->value(), f->Edit36->value(), f->Edit37->value()));
}

void TEntryTab::doTotalComputation()
{
    Ui::TEntryTab *f = ui;
    // Order: readings, usages with loss, amounts, fees, then the total, and only then the money
    // form of the three amounts, so the total is built from the unformatted amounts.
    doZeroFill(m_setR);
    usageWithLoss(f->Edit27, f->Edit21, f->Edit22, f->Edit8);
    usageWithLoss(f->Edit32, f->Edit30, f->Edit31, f->Edit24);
    amountOf(f->Edit29, f->Edit28, f->Edit27);
    amountOf(f->Edit34, f->Edit33, f->Edit32);
    if (f->Edit36->text().isEmpty())
        f->Edit36->setFieldText(kZero);
    if (f->Edit37->text().isEmpty())
        f->Edit37->setFieldText(kZero);
    totalOfAmounts();
    f->Edit35->setFieldText(FormatMoney(f->Edit35->value()));
    f->Edit29->setFieldText(FormatMoney(f->Edit29->value()));
    f->Edit34->setFieldText(FormatMoney(f->Edit34->value()));
    // The water price typed is remembered when the clerk computes; showing a
    // stored receipt computes too, and its old price is not the one in force.
    if (TGlobal *g = TGlobal::instance();
        g && !m_showingStored && Operators::allows(Operators::current().role, Operators::Action::ChangePrices))
        g->str_djs = f->Edit33->text();
}

void TEntryTab::cbskrChange()
{
    // A payee the settings file cannot hold is not taken; the save says why.
    if (m_showingStored)
        return;
    const QString text = ui->cbskr->currentText();
    // Empty text and text with characters outside GBK leave the remembered payee as it was.
    if (!text.isEmpty() && CharactersOutsideGbk(text).isEmpty())
        if (TGlobal *g = TGlobal::instance())
            g->str_skr = text;
}

void TEntryTab::BitBtn2Click()
{
    // As the outermost operation, a failed compute shows its error and leaves the fields already
    // rewritten.
    TFieldEvents::run([this] { doTotalComputation(); });
}

// ---------------------------------------------------------------- focus handlers

void TEntryTab::Edit1Enter()
{
    m_highlight->mark(ui->Edit1, true);
    // The date picker button shows only while the date field has the focus.
    ui->BitBtn1->show();
}

void TEntryTab::Edit1Exit()
{
    m_highlight->mark(ui->Edit1, false);
    // A click on the button moves the focus there; the button must stay shown for the click to
    // land.
    if (QApplication::focusWidget() != ui->BitBtn1)
        ui->BitBtn1->hide();
}

void TEntryTab::BitBtn1Click()
{
    TFieldEvents::run([this] {
        // Made for this use and released afterwards.
        // The calendar opens on today's date, whatever the field holds.
        auto dialog = std::make_unique<TBrDateForm>(this);
        dialog->setDate(DateText::today());
        const bool ok = dialog->exec() == QDialog::Accepted;
        const QDate chosen = dialog->date();
        // The dialog is gone before the date is written, so the date's change handler runs without
        // it.
        dialog.reset();
        ui->BitBtn1->hide();
        if (ok)
            ui->Edit1->setFieldText(DateText::fromDate(chosen));
    });
    // Hidden again outside run, so the button goes even when run showed an error.
    ui->BitBtn1->hide();
}

void TEntryTab::edit41Enter()
{
    m_highlight->mark(ui->edit41, true);
    // Only while the picker is active do runPick and afterPickerClosed act.
    m_householdPickerActive = true;
}

void TEntryTab::edit41Exit()
{
    m_highlight->mark(ui->edit41, false);
    // Leaving the picker loads the household's remembered fees.
    TFieldEvents::run([this] { doRememberedFees(); });
}

void TEntryTab::doRememberedFees()
{
    const QString name = ui->edit41->currentText();
    if (name.isEmpty())
        return;
    const std::optional<Households::Fees> fees = Households::rememberedFees(DemoDM(), name);
    // A household with no remembered fees keeps the fees shown.
    if (!fees)
        return;
    // Other fees, then rent; each write recomputes the total.
    ui->Edit36->setFieldText(FloatToText(fees->other));
    ui->Edit37->setFieldText(FloatToText(fees->rent));
}

void TEntryTab::Edit20Enter()
{
    m_highlight->mark(ui->Edit20, true);
    // Entering the household number loads the readings of the previous period.
    TFieldEvents::run([this] { doPreviousReadings(); });
}

void TEntryTab::doPreviousReadings()
{
    const QString name = ui->edit41->currentText();
    if (name.isEmpty())
        return;
    // The year and the month are passed as shown on the form.
    const Households::Readings last =
        Households::previousReadings(DemoDM(), name, ui->Edit4->text(), ui->cbyf->currentText());
    const QString electricity = FloatToText(last.electricity);
    const QString water = FloatToText(last.water);
    // Writing last month's readings runs the usage handlers for both meters.
    ui->Edit22->setFieldText(electricity);
    ui->Edit31->setFieldText(water);
}

void TEntryTab::cbyfExit()
{
    m_highlight->mark(ui->cbyf, false);
    const QString month = ui->cbyf->currentText();
    // An empty month is allowed; "3" puts the focus back on the month and shows the message.
    if (!month.isEmpty() && month.size() != 2) {
        ui->cbyf->setFocus(Qt::OtherFocusReason);
        Dialogs::message(kMonthLengthMessage);
    }
}

void TEntryTab::Edit27Exit()
{
    m_highlight->mark(ui->Edit27, false);
    // The full compute writes usage from the readings and the loss, so a usage typed here is
    // replaced.
    BitBtn2Click();
}

void TEntryTab::Edit32Exit()
{
    m_highlight->mark(ui->Edit32, false);
    BitBtn2Click();
}

void TEntryTab::Edit29Enter()
{
    m_highlight->mark(ui->Edit29, true);
    // An empty field gets "0" on entering, which runs its change handler.
    if (ui->Edit29->text().isEmpty())
        TFieldEvents::run([this] { ui->Edit29->setFieldText(kZero); });
}

void TEntryTab::Edit30Enter()
{
    m_highlight->mark(ui->Edit30, true);
    if (ui->Edit30->text().isEmpty())
        TFieldEvents::run([this] { ui->Edit30->setFieldText(kZero); });
}

// ---------------------------------------------------------------- household picker

void TEntryTab::edit41KeyPress(QChar &key)
{
    // Only Enter (13) searches; the key is nulled to say it was consumed.
    if (key.unicode() != 13)
        return;
    key = QChar(0);
    HouseholdSearch();
}

void TEntryTab::HouseholdSearch()
{
    TFieldEvents::run([this] { doHouseholdSearch(); });
}

void TEntryTab::doHouseholdSearch()
{
    TZozudExComboBox *picker = ui->edit41;
    TNamedQuery &q = DemoDM().ADOQuery2;
    // Reattached when another model was set, for example when there was no database at
    // construction.
    if (picker->dataSource() != q.model())
        picker->setDataSource(q.model());
    HouseholdLookup::open(q, picker->selectField(), picker->currentText());
    // Matches open the list; no match moves on to the household number.
    if (!q.isEmpty())
        picker->showPopup();
    else
        ui->Edit20->setFocus(Qt::TabFocusReason);
}

void TEntryTab::runPick(int row)
{
    // A row delivered while the picker is not the entered field is ignored.
    if (!m_householdPickerActive)
        return;
    // A row that cannot be read picks nothing; the list still closes.
    try {
        TNamedQuery &q = DemoDM().ADOQuery2;
        const QString name = q.value(row, QStringLiteral("hm")).toString();
        const QString number = q.value(row, QStringLiteral("hh")).toString();
        ui->edit41->setEditText(name);
        ui->Edit20->setFieldText(number);
    } catch (const AppError &) {
    }
}

void TEntryTab::afterPickerClosed()
{
    // Moving on selects the household number, so typing replaces it.
    if (m_householdPickerActive)
        ui->Edit20->setFocus(Qt::TabFocusReason);
}

void TEntryTab::ReopenPickerLists()
{
    // Both lists are opened again; an error is shown in the error box.
    TFieldEvents::run([] {
        Households::openAll(DemoDM().ADOQuery2);
        Households::openCommunities(DemoDM().ADOQuery1);
    });
}
