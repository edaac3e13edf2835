/*
 * Lists either the history receipts or the deleted (voided) ones, filtered by name prefix, serial,
 * date range, year and month, and shows their count and money total in the status bar. From the
 * selected row it can void, reverse, restore, collect, batch print and export to a spreadsheet.
 * Queries run through HistoryQuery::openList on DemoDM().qlshz. The history result reaches the
 * grid through m_rows, and the deleted result through the query's own model, both behind m_list.
 * Every button's work runs inside Operation::run. Data events reopen the list, and an operator
 * change re-gates the buttons. The date picker, save dialog, workbook writer and printing come
 * from m_services.
 */
#include "history/historytab.h"
#include "ui_historytab.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/gridmodel.h"
#include "common/operation.h"
#include "common/rolegate.h"
#include "common/screenkeys.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/historyrows.h"
#include "data/operators.h"
#include "data/receiptbook.h"
#include "data/receiptterms.h"
#include "entry/brdateform.h"
#include "history/exportwriter.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <memory>

namespace {

// The value is converted to a double and shown with FloatToText; if the conversion fails the raw
// text is shown, so "12.5" becomes FloatToText(12.5) and "abc" stays "abc".
QString numberText(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? FloatToText(d) : v.toString();
}

// A parsable date is reformatted to the display form; anything else is shown as stored.
QString dateText(const QVariant &v)
{
    QDateTime dt;
    if (DateText::tryToDateTime(v.toString(), &dt))
        return DateText::fromDateTime(dt);
    return v.toString();
}

// A voided receipt is kept for good: the list of the deleted receipts
// removes nothing.
const QString kVoidedKept = QStringLiteral("作废的收据永久保留，不能删除。要作废历史收据，请先选择“历史数据”。");

// The columns of the list: every receipt column the operator needs, a few
// kept hidden, and the number's state in the register; the deleted
// receipts also show who voided the receipt, when and why.
QList<TGridModel::Column> listColumns(bool deleted)
{
    // Number columns format their cells with numberText, text columns have no formatter, and
    // hidden() returns a copy with hidden set.
    auto num = [](const char *field, const char *title, int width) {
        return TGridModel::Column{QString::fromUtf8(field), QString::fromUtf8(title), width, numberText};
    };
    auto txt = [](const char *field, const char *title, int width) {
        return TGridModel::Column{QString::fromUtf8(field), QString::fromUtf8(title), width, {}};
    };
    auto hidden = [](TGridModel::Column c) {
        c.hidden = true;
        return c;
    };
    QList<TGridModel::Column> columns{
        num("pxxh", "序号", 44),
        txt("sjxh", "单据编号", 80),
        txt("nf", "年份", 44),
        txt("yf", "月份", 40),
        txt("bhmc", "户名", 100),
        txt("bhh", "户号", 70),
        // What the clerk looks for first: how much, and whether it is paid.
        num("cost", "总金额", 72),
        txt("fkzt", "付款状态", 64),
    };
    // The register state follows the payment state, so both states sit together in the list.
    columns << TGridModel::Column{HistoryQuery::kRegisterState, QStringLiteral("状态"), 50, {}};
    // Only the deleted list adds the three void columns, placed between the state and the meter
    // columns.
    if (deleted) {
        columns << TGridModel::Column{HistoryQuery::kVoidReason, QStringLiteral("作废原因"), 120, {}, false, {}, true}
                << TGridModel::Column{HistoryQuery::kVoidOperator, QStringLiteral("作废人"), 64, {}}
                << TGridModel::Column{HistoryQuery::kVoidTime, QStringLiteral("作废时间"), 130, {}};
    }
    // The remaining columns come in the same order for both lists.
    columns << QList<TGridModel::Column>{
        num("sccjd", "上月抄电量", 80),
        num("bccjd", "本月抄电量", 80),
        num("cjdl", "用电量", 60),
        num("shsld", "电费损耗量", 80),
        num("dj", "电费单价", 64),
        num("jed", "电费", 64),
        num("sccjds", "上月抄水表数", 90),
        num("bccjds", "本月抄水表数", 90),
        num("cjdls", "用水量", 60),
        num("shsls", "水费损耗量", 80),
        num("djs", "水价", 56),
        num("jes", "水费", 64),
        txt("skr", "收款人", 64),
        num("qtfy", "其它费用", 64),
        num("fzfy", "房租费用", 64),
        TGridModel::Column{QStringLiteral("rq"), QStringLiteral("日期"), 84, dateText},
        txt("cbr", "抄表人", 64),
        txt("hcdh", "红冲单号", 80),
        // Present but hidden.
        hidden(num("bl", "倍率", 50)),
        hidden(num("bdl", "补电量", 50)),
        hidden(num("hbdl", "换表电量", 60)),
        hidden(num("hjdl", "合计电量", 60)),
        hidden(txt("cmc", "区域", 60)),
    };
    return columns;
}

} // namespace

THistoryTab::THistoryTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::THistoryTab), m_list(new TGridModel(this)), m_rows(new THistoryRows(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("TabSheet3Page"));

    // The month items are "01" to "12" (width 2, zero-padded). Index -1 and empty edit text mean
    // no month is chosen by default, and NoInsert keeps typed text out of the item list.
    for (int m = 1; m <= 12; ++m)
        ui->cbbyf->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    ui->cbbyf->setCurrentIndex(-1);
    ui->cbbyf->setEditText(QString());
    ui->cbbyf->setInsertPolicy(QComboBox::NoInsert);

    m_list->setColumns(listColumns(false));
    QTableView *grid = ui->DBGrid5;
    // Rows whose fkzt equals ReceiptTerms::kUnpaid get the grid's row mark.
    m_list->setRowMark(QStringLiteral("fkzt"), ReceiptTerms::kUnpaid);
    m_list->showIn(grid);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();   // the numbers are in 序号
    // Ctrl+Delete on the grid voids the selected receipt, through deleteSelectedRow.
    ScreenKeys::onCtrlDelete(grid, this, [this] { deleteSelectedRow(); });
    // A payment changes the state a listed receipt shows; a connection
    // opened again brings the list back (see reopenList).
    connect(&DataEvents(), &TDataEvents::paymentsChanged, this, [this] { reopenList(false, false); });
    // After a reconnect, dataReplaced decides between a fresh query and rereading the current one.
    connect(&DataEvents(), &TDataEvents::reconnected, this, [this](bool dataReplaced) { reopenList(dataReplaced, true); });
    // The collect action emits the number and lbmc of the selected row. selectedRow() falls back
    // to row 0 when the grid has no current index.
    QAction *collect = ScreenKeys::addGridAction(grid, QStringLiteral("收款"), QStringLiteral("DBGrid5Collect"), this, [this] {
        if (const int row = selectedRow(); row >= 0)
            emit collectRequested(m_list->fieldValue(row, QStringLiteral("sjxh")).toString(),
                                  m_list->fieldValue(row, QStringLiteral("lbmc")).toString());
        else
            Dialogs::message(ScreenKeys::kSelectToCollect);
    });
    // The button only triggers the action, so the menu entry and the button run the same code.
    connect(ui->btnCollect, &QPushButton::clicked, collect, &QAction::trigger);
    // The row the list stood on, kept over a reset of its result (closing
    // the connection resets it; reopenList goes back to the row).
    connect(m_list, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Only a valid current index overwrites m_rowBeforeReset, so a reset with nothing current
        // keeps the row saved earlier.
        if (ui->DBGrid5->currentIndex().isValid())
            m_rowBeforeReset = ui->DBGrid5->currentIndex().row();
    });

    // Status bar: four panels of 140 pixels.
    const QStringList panelTexts{QStringLiteral("收据总张数："), QString(), QStringLiteral("总金额："), QString()};
    // Panels 0 and 2 hold the captions, and panels 1 and 3 hold the values that setStatus writes.
    for (int i = 0; i < 4; ++i) {
        m_sbPanels[i] = new QLabel(panelTexts[i], ui->sb1);
        m_sbPanels[i]->setObjectName(QStringLiteral("sb1Panel%1").arg(i));
        m_sbPanels[i]->setFixedWidth(140);
        ui->sb1->addWidget(m_sbPanels[i]);
    }

    // The date fields show their picker button while they have the focus,
    // and turn yellow.
    auto *highlight = new TFocusHighlight(this);
    // All six fields are highlighted, but eventFilter toggles picker buttons only for Edit17 and
    // Edit18.
    for (QWidget *w : {static_cast<QWidget *>(ui->Edit15), static_cast<QWidget *>(ui->Edit16),
                       static_cast<QWidget *>(ui->Edit17), static_cast<QWidget *>(ui->Edit18),
                       static_cast<QWidget *>(ui->Edit23), static_cast<QWidget *>(ui->cbbyf)}) {
        w->installEventFilter(this);
        highlight->watch(w);
    }

    // The picker buttons keep their place while hidden, so showing one does
    // not push the fields to its right under the mouse.
    for (QPushButton *button : {ui->BitBtn7, ui->BitBtn8}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }

    // The label and the bar stay empty and hidden until a batch reports progress.
    ui->ldyts->clear();
    ui->pbdyts->hide();

    // The batch shows its progress in the label and the bar under the list.
    m_batch = new TBatchPrinting(this);
    m_services = THistoryServices::defaults(this);
    // "%v/%m" shows value over maximum, for example 3/20.
    ui->pbdyts->setFormat(QStringLiteral("%v/%m"));
    connect(m_batch, &TBatchPrinting::statusText, ui->ldyts, &QLabel::setText);
    connect(m_batch, &TBatchPrinting::progressChanged, this, [this](int value, int maximum) {
        ui->pbdyts->setRange(0, maximum);
        ui->pbdyts->setValue(value);
    });
    connect(m_batch, &TBatchPrinting::batchStarted, ui->pbdyts, &QWidget::show);
    connect(m_batch, &TBatchPrinting::batchFinished, ui->pbdyts, &QWidget::hide);

    connect(ui->SpeedButton21, &QPushButton::clicked, this, &THistoryTab::SpeedButton21Click);
    connect(ui->rbb1, &QRadioButton::clicked, this, &THistoryTab::rbb1Click);
    connect(ui->rbb2, &QRadioButton::clicked, this, &THistoryTab::rbb2Click);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &THistoryTab::SpeedButton5Click);
    connect(ui->SpeedButton23, &QPushButton::clicked, this, &THistoryTab::SpeedButton23Click);
    connect(ui->btnReverse, &QPushButton::clicked, this, &THistoryTab::btnReverseClick);
    connect(ui->SpeedButton37, &QPushButton::clicked, this, &THistoryTab::SpeedButton37Click);
    connect(ui->SpeedButton29, &QPushButton::clicked, this, &THistoryTab::SpeedButton29Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &THistoryTab::BitBtn7Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &THistoryTab::BitBtn8Click);

    // What the operator's role may do: at once, and again whenever another
    // employee logs in.
    gateByRole();
    // Gating runs once now and again on each operatorChanged.
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &THistoryTab::gateByRole);
}

void THistoryTab::gateByRole()
{
    // Each gated control gets both whether the role allows its action and the text that explains a
    // refusal.
    const Operators::Role role = Operators::current().role;
    using Operators::Action;
    RoleGate::gate(ui->SpeedButton23, Operators::allows(role, Action::VoidOwnReceipt),
                   Operators::refusalText(role, Action::VoidOwnReceipt));
    RoleGate::gate(ui->btnReverse, Operators::allows(role, Action::Reverse), Operators::refusalText(role, Action::Reverse));
    RoleGate::gate(ui->btnCollect, Operators::allows(role, Action::TakePayment),
                   Operators::refusalText(role, Action::TakePayment));
}

THistoryTab::~THistoryTab()
{
    // ui is owned here and deleted by hand; m_list, m_rows and m_batch are children of this
    // widget.
    delete ui;
}

THistoryServices THistoryServices::defaults(QWidget *parent)
{
    THistoryServices s;
    // The callback returns whether the dialog was accepted. *chosen is written even on cancel, so
    // callers must check the returned flag.
    s.pickDate = [parent](const QDate &shown, QDate *chosen) {
        auto dialog = std::make_unique<TBrDateForm>(parent);
        if (shown.isValid())
            dialog->setDate(shown);
        const bool ok = dialog->exec() == QDialog::Accepted;
        *chosen = dialog->date();
        return ok;
    };
    s.chooseSavePath = WorkbookExport::fileDialog(parent);
    s.writeWorkbook = WorkbookExport::fileWriter();
    s.printing = BatchPrintServices::defaults();
    return s;
}

TFormdyts *THistoryTab::rangeDialog() const
{
    return m_batch->rangeDialog();
}

// ------------------------------------------------------------------ focus

bool THistoryTab::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus changes are looked at; every event is passed on to QWidget::eventFilter.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w != ui->DBGrid5) {
            const bool in = event->type() == QEvent::FocusIn;
            // Only the two date-range fields have picker buttons; for the other watched fields
            // nothing happens.
            QPushButton *button = watched == ui->Edit17 ? ui->BitBtn7 : watched == ui->Edit18 ? ui->BitBtn8 : nullptr;
            // On focus out the button stays visible if the focus went to the button itself, so a
            // click on it still arrives.
            if (button) {
                if (in)
                    button->show();
                else if (QApplication::focusWidget() != button)
                    button->hide();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void THistoryTab::BitBtn7Click()
{
    pickInto(7);
}

void THistoryTab::BitBtn8Click()
{
    pickInto(8);
}

void THistoryTab::pickInto(int which)
{
    // Any value other than 7 selects Edit18 and BitBtn8.
    QLineEdit *field = which == 7 ? ui->Edit17 : ui->Edit18;
    QPushButton *button = which == 7 ? ui->BitBtn7 : ui->BitBtn8;
    QDateTime shown;
    // The parse result is ignored; an empty or unparsable field leaves shown invalid, and pickDate
    // then does not preset the dialog.
    DateText::tryToDateTime(field->text(), &shown);
    QDate chosen;
    // When no pickDate service is set, ok is false and the field is left unchanged.
    const bool ok = m_services.pickDate && m_services.pickDate(shown.date(), &chosen);
    // The button is hidden whether or not a date was chosen.
    button->hide();
    if (ok && chosen.isValid()) {
        field->setText(DateText::fromDate(chosen));
        // After the from date is picked, focus moves to the to field, whose FocusIn shows its own
        // button.
        if (which == 7)
            ui->Edit18->setFocus();
    }
}

// ------------------------------------------------------------------ query

void THistoryTab::reload()
{
    // The year is padded to four digits, for example 987 becomes "0987". The month is then cleared
    // and the query runs.
    ui->Edit23->setText(QString::number(DateText::today().year()).rightJustified(4, QLatin1Char('0')));
    ui->cbbyf->setCurrentIndex(-1);
    ui->cbbyf->setEditText(QString());
    SpeedButton21Click();
}

void THistoryTab::setDateRange(const QDate &from, const QDate &to)
{
    ui->Edit17->setText(DateText::fromDate(from));
    ui->Edit18->setText(DateText::fromDate(to));
}

void THistoryTab::rbb1Click()
{
    // Batch printing is enabled only while the history list is selected.
    ui->SpeedButton37->setEnabled(true);
    SpeedButton21Click();
}

void THistoryTab::rbb2Click()
{
    ui->SpeedButton37->setEnabled(false);
    SpeedButton21Click();
}

HistoryQuery::Filter THistoryTab::filter(bool history) const
{
    HistoryQuery::Filter f;
    f.history = history;
    f.namePrefix = ui->Edit15->text();
    f.serial = ui->Edit16->text();
    // A date that is not a date stops here, before any statement runs.
    if (!ui->Edit17->text().isEmpty())
        f.from = DateText::toDateTime(ui->Edit17->text());
    if (!ui->Edit18->text().isEmpty())
        f.to = DateText::toDateTime(ui->Edit18->text());
    f.year = ui->Edit23->text();
    // For an editable combo box currentText is the typed text, so a month typed by hand also
    // filters.
    f.month = ui->cbbyf->currentText();
    return f;
}

void THistoryTab::SpeedButton21Click()
{
    Operation::run([this] { doQuery(); });
}

bool THistoryTab::listShown() const
{
    // The list counts as shown while it has a source model; showEmptyList removes it.
    return m_list->sourceModel() != nullptr;
}

void THistoryTab::reopenList(bool dataReplaced, bool reconnected)
{
    // Does nothing before the first query and after a query that found nothing.
    if (!listShown())
        return;
    Operation::run([this, dataReplaced, reconnected] {
        // After replaced data the whole query runs again with the filter fields as they stand now,
        // not the filter used last.
        if (dataReplaced) {
            doQuery();
            return;
        }
        TDemoDM &dm = DemoDM();
        TNamedQuery &list = dm.qlshz;
        // The history list keeps m_rows as its source and restores the current cell afterwards.
        if (m_list->sourceModel() == m_rows) {
            // The history rows stay in their places and are read again.
            const QModelIndex current = ui->DBGrid5->currentIndex();
            // After a reconnect the list is reopened with the filter m_rows keeps, and the count
            // and total are refreshed.
            if (reconnected) {
                HistoryQuery::Totals totals;
                if (!HistoryQuery::openList(dm, list, m_rows->filter(), &totals)) {
                    showEmptyList();
                    return;
                }
                m_rows->show(m_rows->filter(), totals.count);
                setStatus(QString::number(totals.count), FormatMoney(totals.total));
            } else {
                list.reopen();
                m_rows->reload();
            }
            // The old current cell is restored only while its row still exists.
            if (current.isValid() && current.row() < m_list->rowCount())
                ui->DBGrid5->setCurrentIndex(m_list->index(current.row(), current.column()));
            return;
        }
        list.reopen();
        // The row saved by the modelAboutToBeReset handler.
        const int row = m_rowBeforeReset;
        m_list->setSourceModel(list.model());
        // Fetch up to the row again (the result is read in pieces).
        while (m_list->rowCount() <= row && m_list->canFetchMore({}))
            m_list->fetchMore({});
        // qBound clamps the saved row into the result, so row 600 in a list of 450 rows selects
        // row 449.
        if (m_list->rowCount() > 0)
            ui->DBGrid5->setCurrentIndex(m_list->index(qBound(0, row, m_list->rowCount() - 1), 0));
    });
}

void THistoryTab::showEmptyList()
{
    // No source: no rows, the titles stay.
    m_list->setSourceModel(nullptr);
    // m_rows is cleared as well, so a later history query starts from empty rows.
    m_rows->clear();
}

void THistoryTab::doQuery()
{
    TDemoDM &dm = DemoDM();
    const HistoryQuery::Filter f = filter(ui->rbb1->isChecked());
    // History when rbb1 is checked; otherwise the deleted receipts.
    const Receipts::Table table = f.history ? Receipts::Table::History : Receipts::Table::Deleted;
    // Columns are rebuilt only when the listed table changes, which keeps the grid's columns
    // during repeated queries.
    if (table != m_listTable)
        m_list->setColumns(listColumns(!f.history));
    m_listTable = table;
    HistoryQuery::Totals totals;
    if (!HistoryQuery::openList(dm, dm.qlshz, f, &totals)) {
        showEmptyList();
        return;
    }
    // The grid shows the new numbers; first row current. The history's
    // rows are read by their numbers as the grid shows them.
    if (f.history) {
        // The source is set only when it changes, so a repeated history query keeps the grid's
        // model and only m_rows is renewed.
        m_rows->show(f, totals.count);
        if (m_list->sourceModel() != m_rows)
            m_list->setSourceModel(m_rows);
    } else {
        // The deleted list shows the query's own model.
        m_list->setSourceModel(dm.qlshz.model());
    }
    if (m_list->rowCount() > 0)
        ui->DBGrid5->setCurrentIndex(m_list->index(0, 0));

    // A money total, with two decimals (the sum carries binary noise).
    setStatus(QString::number(totals.count), FormatMoney(totals.total));
}

void THistoryTab::setStatus(const QString &count, const QString &total)
{
    m_sbPanels[1]->setText(count);
    m_sbPanels[3]->setText(total);
}

int THistoryTab::selectedRow() const
{
    // Returns -1 when the list query is closed or empty; otherwise the current row, or row 0 when
    // nothing is current.
    if (!DemoDM().qlshz.isOpen() || m_list->rowCount() == 0)
        return -1;
    const QModelIndex i = ui->DBGrid5->currentIndex();
    return i.isValid() ? i.row() : 0;
}

void THistoryTab::deleteSelectedRow()
{
    // Ctrl+Delete is 作废 of the selected receipt, as "作废一张单据".
    Operation::run([this] { voidSelected(); });
}

// ------------------------------------------------------------------ moves

void THistoryTab::SpeedButton20Click()
{
    Operation::run([this] { doArchive(); });
}

void THistoryTab::doArchive()
{
    TDemoDM &dm = DemoDM();
    // Stops with a message when no current receipts exist, before the question is asked.
    const qint64 current = Receipts::count(dm, Receipts::Table::Current);
    if (current == 0) {
        Dialogs::message(QStringLiteral("当前没有需要导出的单据！"));
        return;
    }
    if (!Dialogs::question(QStringLiteral("您确定要导出当前所有单据数据到历史表吗？")))
        return;
    try {
        // Copy and delete together: either every receipt is in the history
        // and none is left current, or nothing moved.
        Receipts::archiveAll(dm);
    } catch (const AppError &) {
        // Any AppError from the move gives only the failure message; no event is emitted.
        Dialogs::message(QStringLiteral("单据导出到历史表失败！"));
        return;
    }
    // The order is: the data event, archived(), the success message, then the request for a new
    // receipt.
    emit DataEvents().receiptsChanged();
    emit archived();
    Dialogs::message(QStringLiteral("单据导出到历史表成功！"));
    emit newReceiptRequested();
}

void THistoryTab::SpeedButton5Click()
{
    Operation::run([this] { doRestore(); });
}

void THistoryTab::doRestore()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The number is read from the listed row; the database is then asked where the receipt is now.
    const QString sjxh = m_list->fieldValue(row, QStringLiteral("sjxh")).toString();
    TDemoDM &dm = DemoDM();
    // A receipt that is no longer in the history (restored a moment ago,
    // or listed from the deleted receipts) is not moved again; it is opened
    // where it is.
    if (Receipts::inHistory(dm, sjxh)) {
        // A current receipt holds the number: nothing is moved or replaced.
        if (Receipts::inCurrent(dm, sjxh)) {
            Dialogs::message(Receipts::restoreTakenText(sjxh));
            return;
        }
        Receipts::restore(dm, sjxh);
        emit DataEvents().receiptsChanged();
    }
    // The list keeps showing the row until the next query.
    emit receiptRestored(sjxh);
}

void THistoryTab::SpeedButton23Click()
{
    Operation::run([this] { voidSelected(); });
}

void THistoryTab::voidSelected()
{
    // Voiding works only on the history list; the deleted list gets the kVoidedKept message.
    if (!ui->rbb1->isChecked()) {
        Dialogs::message(kVoidedKept);
        return;
    }
    TDemoDM &dm = DemoDM();
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString sjxh = m_list->fieldValue(row, QStringLiteral("sjxh")).toString();
    const QString lbmc = m_list->fieldValue(row, QStringLiteral("lbmc")).toString();
    // Whatever refuses it (paid: 红冲 instead; the role; the number's
    // state) is said before anything is asked.
    if (const QString refused = ReceiptBook::voidRefusal(dm, Receipts::Table::History, sjxh, lbmc); !refused.isEmpty()) {
        Dialogs::message(refused);
        return;
    }
    const std::optional<QString> reason =
        Dialogs::askText(QStringLiteral("您确定要作废单据号为：%1的收据吗？作废后号码不再使用。请填写作废原因：").arg(sjxh));
    // A cancelled prompt gives nullopt and stops here without any change.
    if (!reason)
        return;
    ReceiptBook::voidReceipt(dm, Receipts::Table::History, sjxh, lbmc, *reason);
    // The row is gone; the others keep their numbers, the totals stay.
    removeListedRow(row);
}

void THistoryTab::btnReverseClick()
{
    Operation::run([this] { doReverse(); });
}

void THistoryTab::doReverse()
{
    TDemoDM &dm = DemoDM();
    const int row = selectedRow();
    if (row < 0)
        return;
    // Unlike voidSelected, the selected row is checked first, so when no row is selectable the
    // deleted list shows no message.
    if (!ui->rbb1->isChecked()) {
        Dialogs::message(QStringLiteral("作废的收据不能红冲。要红冲历史收据，请先选择“历史数据”。"));
        return;
    }
    const QString sjxh = m_list->fieldValue(row, QStringLiteral("sjxh")).toString();
    const QString lbmc = m_list->fieldValue(row, QStringLiteral("lbmc")).toString();
    if (const QString refused = ReceiptBook::reverseRefusal(dm, sjxh, lbmc); !refused.isEmpty()) {
        Dialogs::message(refused);
        return;
    }
    const std::optional<QString> reason = Dialogs::askText(
        QStringLiteral("红冲单据号为：%1的收据：将开一张金额为负的红冲单并退回其收款。请填写红冲原因：").arg(sjxh));
    if (!reason)
        return;
    const ReceiptRow reversing =
        ReceiptBook::reverse(dm, sjxh, lbmc, *reason, QDateTime(DateText::today(), QTime::currentTime()));
    // The reversing receipt's own number, taken from the returned row, appears in the message.
    Dialogs::message(
        QStringLiteral("收据 %1 已红冲。红冲单号为 %2，已存入当前单据，可在“单据录入打印”中打印。").arg(sjxh, reversing.sjxh));
}

void THistoryTab::removeListedRow(int row)
{
    TDemoDM &dm = DemoDM();
    // The list query is reopened first; then either m_rows drops the row or the grid gets the
    // reopened model.
    dm.qlshz.reopen();
    if (m_list->sourceModel() == m_rows)
        m_rows->removeListedRow(row);
    else
        m_list->setSourceModel(dm.qlshz.model());
    // The current row is clamped, so removing the last row selects the new last row.
    if (m_list->rowCount() > 0)
        ui->DBGrid5->setCurrentIndex(m_list->index(qMin(row, m_list->rowCount() - 1), 0));
}

// ------------------------------------------------------------ batch print

void THistoryTab::SpeedButton37Click()
{
    Operation::run([this] { doBatch(); });
}

void THistoryTab::doBatch()
{
    // A second start while a batch is running is ignored.
    if (m_batch->batchRunning())
        return;
    TDemoDM &dm = DemoDM();
    if (!dm.qlshz.isOpen()) {
        Dialogs::message(QStringLiteral("请先查询数据！"));
        return;
    }
    if (dm.qlshz.isEmpty()) {
        Dialogs::message(QStringLiteral("没有您需要批量打印的数据！"));
        return;
    }
    // The batch dialogs get the top-level window as their parent.
    m_batch->doBatch(m_services.printing, window());
}

void THistoryTab::stopBatch()
{
    m_batch->stopBatch();
}

// ------------------------------------------------------------------ export

void THistoryTab::SpeedButton29Click()
{
    Operation::run([this] { doExport(); });
}

void THistoryTab::doExport()
{
    const QString month = ui->cbbyf->currentText();
    const QString year = ui->Edit23->text();
    // The month must be empty or exactly two characters ("1" is refused, "01" accepted); the year
    // must be empty or four characters.
    if (!month.isEmpty() && month.size() != 2) {
        Dialogs::message(QStringLiteral("月份长度为2位比如01表示1月份"));
        return;
    }
    if (!year.isEmpty() && year.size() != 4) {
        Dialogs::message(QStringLiteral("年份长度为4位比如2010年"));
        return;
    }
    // Year and month as checked above, whichever list is shown.
    HistoryQuery::Filter f = filter(true);
    f.year = year;
    f.month = month;
    TNamedQuery &q = DemoDM().qdc;
    // The export runs on qdc, a query separate from the list's qlshz, so the grid is left
    // untouched.
    HistoryQuery::openExport(q, f);
    if (q.isEmpty()) {
        Dialogs::message(QStringLiteral("没有您需要查询的数据！"));
        // qdc is closed on each path once it has been opened.
        q.close();
        return;
    }
    const WorkbookExport::Result result =
        WorkbookExport::ExportQueryToWorkbook(q, QStringLiteral("水电费导出明细报表"), m_services.chooseSavePath,
                                             m_services.writeWorkbook, m_services.exportProgress);
    q.close();
    // Only a file that was written is reported as done.
    if (result == WorkbookExport::Result::Written)
        Dialogs::message(QStringLiteral("数据导出完成！"));
}
