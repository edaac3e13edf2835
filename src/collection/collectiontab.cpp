/*
 * Runs the collection tab: an arrears query with each household's unpaid receipts, and a takings
 * report of payments by date and payee. Queries read through Payments on the DemoDM connection
 * into m_arrears and m_takings, and the show methods turn those results into rows of TRowsModel
 * models through CollectionLists, displayed by TGridModel lists. Arrears exports, prints and
 * reminder notices work from the last arrears result, while takings exports and prints query again
 * first. Collecting a receipt goes to the receiver of collectRequested; undoing a payment is done
 * here and announced on DataEvents, whose change signals make the tab reload while in front. The
 * operator's role gates the payee field and the collect and undo buttons.
 */
#include "collection/collectiontab.h"
#include "ui_collectiontab.h"

#include "collection/collectionlists.h"
#include "collection/deskpage.h"
#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/filechoosers.h"
#include "common/filterfields.h"
#include "common/frontpage.h"
#include "common/gridmodel.h"
#include "common/rolegate.h"
#include "common/rowsmodel.h"
#include "data/accountstore.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/householdstore.h"
#include "data/operators.h"
#include "print/listprint.h"
#include "print/reminderjob.h"
#include "print/shownerrors.h"
#include "sheet/rowsheet.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace {

// The first payee item; takingsFilter turns a payee equal to it into an empty payee, meaning no
// payee filter.
const QString kAllPayees = QStringLiteral("（全部收款人）");

// A list of the tab: the columns of the rows' fields under their own names,
// with the widths given (the others 100), amounts and counts right-aligned.
TGridModel *listModel(TRowsModel *rows, const QMap<int, int> &widths, const QList<int> &rightAligned, QObject *parent)
{
    // A column's id and heading are both the field name from the rows model's header; columns
    // missing from `widths` get 100, e.g. {{0, 120}} makes column 0 120 wide and the rest 100.
    auto *list = new TGridModel(parent);
    QList<TGridModel::Column> columns;
    for (int c = 0; c < rows->columnCount(); ++c) {
        const QString field = rows->headerData(c, Qt::Horizontal).toString();
        columns.append({field, field, widths.value(c, 100), {}});
        // rightAligned holds column numbers, e.g. {3, 4} for the arrears month count and sum.
        if (rightAligned.contains(c))
            columns.last().align = Qt::AlignRight | Qt::AlignVCenter;
    }
    list->setColumns(columns);
    list->setSourceModel(rows);
    return list;
}

QString withSuffix(QString path, const QString &fallback)
{
    // Only a name with no suffix at all gets the fallback: "a" becomes "a.xlsx", while "a.csv"
    // stays as chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + fallback;
    return path;
}

} // namespace

TCollectionServices TCollectionServices::defaults(QWidget *parent)
{
    TCollectionServices s;
    // The choosers are kept as functions in m_services, and the export and PDF code calls them
    // through it.
    s.chooseExportPath = [parent](const QString &preset) {
        return FileChoosers::saveSpreadsheet(parent, QStringLiteral("导出到"), preset);
    };
    s.choosePdfPath = [parent](const QString &preset) {
        return FileChoosers::savePdf(parent, QStringLiteral("催费通知单保存到"), preset);
    };
    return s;
}

// Members are initialized in declaration order, so each list model relies on the header declaring
// its rows model before it.
TCollectionTab::TCollectionTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::TCollectionTab),
      m_arrearsRows(new TRowsModel(CollectionLists::arrearsFields(), this)),
      m_unpaidRows(new TRowsModel(CollectionLists::unpaidFields(), this)),
      m_methodRows(new TRowsModel(CollectionLists::methodFields(), this)),
      m_takingsRows(new TRowsModel(CollectionLists::takingsFields(), this)),
      m_arrearsList(listModel(m_arrearsRows, {{0, 120}}, {3, 4}, this)),
      m_unpaidList(listModel(m_unpaidRows, {}, {2}, this)),
      m_methodList(listModel(m_methodRows, {{0, 120}, {1, 80}, {2, 120}}, {1, 2}, this)),
      m_takingsList(listModel(m_takingsRows, {{0, 140}, {1, 70}, {2, 72}, {3, 72}, {4, 80}, {5, 90}, {6, 80}, {7, 90}}, {3}, this)),
      m_services(TCollectionServices::defaults(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("CollectionTab"));

    // 欠费查询
    ui->cCommunity->addItem(FilterFields::kAllCommunities);
    ui->cToMonth->setCurrentIndex(11);
    m_arrearsList->showIn(ui->cArrears);
    // Several households can be selected at once; reminderLines reads the selected rows.
    ui->cArrears->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_unpaidList->showIn(ui->cUnpaid);
    ui->cArrearsSplit->setStretchFactor(0, 3);
    ui->cArrearsSplit->setStretchFactor(1, 1);
    connect(ui->cHousehold, &QLineEdit::returnPressed, this, &TCollectionTab::queryArrears);
    connect(ui->cQueryArrears, &QPushButton::clicked, this, &TCollectionTab::queryArrears);
    connect(ui->cExportArrears, &QPushButton::clicked, this, &TCollectionTab::exportArrears);
    connect(ui->cPrintArrears, &QPushButton::clicked, this, &TCollectionTab::printArrears);
    connect(ui->cPrintReminders, &QPushButton::clicked, this, &TCollectionTab::printReminders);
    connect(ui->cRemindersPdf, &QPushButton::clicked, this, &TCollectionTab::saveRemindersPdf);
    connect(ui->cCollect, &QPushButton::clicked, this, &TCollectionTab::collectSelected);
    // The arrears rows are set in m_arrears.lines order, so the row number indexes m_arrears
    // directly.
    connect(ui->cArrears->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showUnpaidOf(current.row()); });
    connect(ui->cUnpaid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TCollectionTab::updateCollectButton);
    // A double click on an unpaid receipt collects it, the same as the button.
    connect(ui->cUnpaid, &QTableView::doubleClicked, this, [this] { collectSelected(); });

    // 收费日报
    followToday();
    for (QDateEdit *field : {ui->cFromDate, ui->cToDate})
        connect(field, &QDateEdit::dateChanged, this, [this] {
            // Changes made by followToday come while m_settingDates is set and do not count as the
            // user's edit.
            if (!m_settingDates)
                m_datesEdited = true;
        });
    ui->cPayee->addItem(kAllPayees);
    m_methodList->showIn(ui->cMethods);
    m_takingsList->showIn(ui->cTakings);
    connect(ui->cQueryTakings, &QPushButton::clicked, this, &TCollectionTab::queryTakings);
    connect(ui->cExportTakings, &QPushButton::clicked, this, &TCollectionTab::exportTakings);
    connect(ui->cPrintTakings, &QPushButton::clicked, this, &TCollectionTab::printTakings);
    connect(ui->cUndoPayment, &QPushButton::clicked, this, &TCollectionTab::undoSelectedPayment);
    connect(ui->cTakings->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TCollectionTab::updateUndoButton);

    // The lists show what is stored: while the tab is in front they are read
    // again after every change of receipts or payments, and after the
    // connection was opened again. A tab in the back reads them when it
    // comes to the front (the main window asks), so a change made on
    // another tab neither waits for the arrears query nor meets a filter
    // half typed here.
    for (auto changed : {&TDataEvents::receiptsChanged, &TDataEvents::paymentsChanged})
        connect(&DataEvents(), changed, this, &TCollectionTab::reloadIfShown);
    connect(&DataEvents(), &TDataEvents::reconnected, this, &TCollectionTab::reloadIfShown);
    // A new operator re-gates the payee field and both buttons.
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &TCollectionTab::applyRole);
    applyRole();
}

void TCollectionTab::applyRole()
{
    const Operators::Operator &op = Operators::current();
    // A clerk's takings are his own: the payee is his name, fixed.
    const bool everyone = Operators::allows(op.role, Operators::Action::AllTakings);
    RoleGate::gate(ui->cPayee, everyone, Operators::refusalText(op.role, Operators::Action::AllTakings));
    // For a clerk the payee becomes his own name; for an operator allowed all takings, a payee
    // text missing from the list falls back to "all".
    if (!everyone)
        ui->cPayee->setEditText(op.name);
    else if (ui->cPayee->currentText() != kAllPayees && ui->cPayee->findText(ui->cPayee->currentText()) < 0)
        ui->cPayee->setEditText(kAllPayees);   // the name of the clerk who was logged in before
    updateCollectButton();
    updateUndoButton();
}

void TCollectionTab::updateCollectButton()
{
    const Operators::Operator &op = Operators::current();
    const bool allowed = Operators::allows(op.role, Operators::Action::TakePayment);
    // A receipt counts as chosen only when the unpaid table has a current row and holds rows.
    const bool chosen = ui->cUnpaid->currentIndex().row() >= 0 && m_unpaidRows->rowCount() > 0;
    RoleGate::gate(ui->cCollect, allowed && chosen,
                   allowed ? QString() : Operators::refusalText(op.role, Operators::Action::TakePayment));
}

void TCollectionTab::updateUndoButton()
{
    const Operators::Operator &op = Operators::current();
    // Either undo right enables the button; the refusal text names UndoOwnPayment.
    const bool allowed = Operators::allows(op.role, Operators::Action::UndoOwnPayment)
        || Operators::allows(op.role, Operators::Action::UndoAnyPayment);
    const int row = ui->cTakings->currentIndex().row();
    // The takings table lists m_takings.rows in order, so the row is checked against it.
    const bool chosen = row >= 0 && row < m_takings.rows.size();
    RoleGate::gate(ui->cUndoPayment, allowed && chosen,
                   allowed ? QString() : Operators::refusalText(op.role, Operators::Action::UndoOwnPayment));
}

TCollectionTab::~TCollectionTab()
{
    delete ui;
}

TDeskPage *TCollectionTab::desk() const
{
    return ui->cDeskPage;
}

// Both dates move to today once per day unless the user edited them in this visit; m_datesDay
// remembers the day last set, so a tab shown again on the same day keeps its dates, and one shown
// on a later day moves to it. m_settingDates is raised around the setDate calls so the dateChanged
// handlers do not take them for an edit.
void TCollectionTab::followToday()
{
    const QDate today = DateText::today();
    if (today == m_datesDay || m_datesEdited)
        return;
    m_settingDates = true;
    ui->cFromDate->setDate(today);
    ui->cToDate->setDate(today);
    m_settingDates = false;
    m_datesDay = today;
}

void TCollectionTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the tab is shown the dates may move to a new day.
    followToday();
}

void TCollectionTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The visit ends: dates set in it count for it only.
    m_datesEdited = false;
}

void TCollectionTab::reloadIfShown()
{
    // A tab in the back does nothing here.
    if (IsPageInFront(this))
        reload();
}

void TCollectionTab::reload()
{
    RunShowingErrors([this] {
        TDemoDM &dm = DemoDM();
        FilterFields::setCommunities(ui->cCommunity, Households::communities(dm));
        // The payee text is kept before clear() empties it and then set again; an empty text falls
        // back to kAllPayees.
        const QString payee = ui->cPayee->currentText();
        ui->cPayee->clear();
        ui->cPayee->addItem(kAllPayees);
        ui->cPayee->addItems(Employees::namesOfType(dm, QStringLiteral("收款人")));
        ui->cPayee->setEditText(payee.isEmpty() ? kAllPayees : payee);
        // applyRole runs after the refill so its findText check sees the new names.
        applyRole();
        // The arrears are what the tab is opened for: listed at once.
        queryArrears();
        // Takings are queried again only if a takings query was already made.
        if (m_takingsShown)
            queryTakings();
    });
}

// ---------------------------------------------------------------- arrears

Payments::ArrearsFilter TCollectionTab::arrearsFilter() const
{
    // periodOf throws on a bad year or month, and so does a start after the end; the throw leaves
    // the caller's RunShowingErrors block before anything is replaced.
    Payments::ArrearsFilter f;
    f.cmc = FilterFields::chosenCommunity(ui->cCommunity);
    f.household = ui->cHousehold->text().trimmed();
    f.fromPeriod = CollectionLists::periodOf(ui->cFromYear->text(), ui->cFromMonth->currentText(), QStringLiteral("起始年月"));
    f.toPeriod = CollectionLists::periodOf(ui->cToYear->text(), ui->cToMonth->currentText(), QStringLiteral("截止年月"));
    // Checked only when both bounds are set, e.g. 202405 to 202403 is refused.
    if (f.fromPeriod > 0 && f.toPeriod > 0 && f.fromPeriod > f.toPeriod)
        throw AppError(QStringLiteral("起始年月不能晚于截止年月。"));
    return f;
}

// The household a line stands for, to find it again in another result.
static QString householdKey(const Payments::ArrearsLine &line)
{
    // Number and name joined by a tab; both must match for a line to count as the same household.
    return line.bhh + QLatin1Char('\t') + line.bhmc;
}

void TCollectionTab::queryArrears()
{
    RunShowingErrors([this] {
        const Payments::ArrearsFilter f = arrearsFilter();
        // The household shown before stays chosen when it still owes.
        const int before = ui->cArrears->currentIndex().row();
        // The key is read before m_arrears is replaced, while the row still indexes the old
        // result.
        const QString kept = before >= 0 && before < m_arrears.lines.size() ? householdKey(m_arrears.lines[before]) : QString();
        m_arrears = Payments::arrears(DemoDM(), f);
        // The filter is kept with its result, so the printed head tells what was queried, not what
        // the fields hold later.
        m_arrearsFilter = f;
        m_arrearsShown = true;
        showArrears(kept);
    });
}

void TCollectionTab::showArrears(const QString &keptHousehold)
{
    QList<QStringList> lines;
    int again = -1;
    for (const Payments::ArrearsLine &l : std::as_const(m_arrears.lines)) {
        if (!keptHousehold.isEmpty() && householdKey(l) == keptHousehold)
            again = int(lines.size());
        lines.append(CollectionLists::arrearsLine(l));
    }
    // The selection is cleared before the rows change, so selected row numbers do not carry over
    // to other households.
    ui->cArrears->clearSelection();
    m_arrearsRows->setRows(lines);
    ui->cArrearsStatus->setText(QStringLiteral("欠费住户：%1户　未付款收据：%2张　欠费合计：%3元")
                                    .arg(m_arrears.lines.size())
                                    .arg(m_arrears.count)
                                    .arg(FormatMoney(m_arrears.total)));
    // The current row is the kept household if it still owes, else the first line, else none (-1).
    const int current = again >= 0 ? again : (m_arrears.lines.isEmpty() ? -1 : 0);
    if (current >= 0)
        ui->cArrears->setCurrentIndex(m_arrearsList->index(current, 0));
    // Also called directly, so the unpaid list is emptied when no line becomes current.
    showUnpaidOf(current);
}

void TCollectionTab::showUnpaidOf(int line)
{
    // An out-of-range line, such as -1, gives no receipts.
    const QList<Payments::UnpaidReceipt> receipts =
        line >= 0 && line < m_arrears.lines.size() ? m_arrears.lines[line].receipts : QList<Payments::UnpaidReceipt>();
    QList<QStringList> lines;
    for (const Payments::UnpaidReceipt &r : receipts)
        lines.append(CollectionLists::unpaidLine(r));
    m_unpaidRows->setRows(lines);
    // The first receipt becomes current so it can be collected at once.
    if (!receipts.isEmpty())
        ui->cUnpaid->setCurrentIndex(m_unpaidList->index(0, 0));
    updateCollectButton();
}

void TCollectionTab::collectSelected()
{
    const int line = ui->cArrears->currentIndex().row();
    const int receipt = ui->cUnpaid->currentIndex().row();
    // Both rows are checked against m_arrears before either is used as an index.
    if (line < 0 || line >= m_arrears.lines.size() || receipt < 0 || receipt >= m_arrears.lines[line].receipts.size()) {
        Dialogs::message(QStringLiteral("请先选择一张未付款的收据。"));
        return;
    }
    // Copies: the payment reads the list again (DataEvents) while the
    // receiver still works with the number.
    const QString sjxh = m_arrears.lines[line].receipts[receipt].sjxh;
    const QString lbmc = m_arrears.lines[line].receipts[receipt].lbmc;
    // The receiver does the collecting; this tab only names the receipt number and lbmc.
    emit collectRequested(sjxh, lbmc);
}

void TCollectionTab::exportArrears()
{
    if (!m_arrearsShown) {
        Dialogs::message(QStringLiteral("请先查询。"));
        return;
    }
    RunShowingErrors([this] {
        // The proposed name carries today's date as yyyyMMdd; an empty path means the chooser was
        // cancelled.
        QString path = m_services.chooseExportPath(QStringLiteral("欠费查询%1.xlsx").arg(DateText::today().toString(QStringLiteral("yyyyMMdd"))));
        if (path.isEmpty())
            return;
        path = withSuffix(path, QStringLiteral("xlsx"));
        // When RowSheet::save returns false, no success message is shown.
        if (!RowSheet::save(path, CollectionLists::arrearsRows(
                                      m_arrears, QStringLiteral("欠费查询 %1").arg(DateText::fromDate(DateText::today())))))
            return;
        Dialogs::message(QStringLiteral("已导出%1户欠费：%2").arg(m_arrears.lines.size()).arg(QDir::toNativeSeparators(path)));
    });
}

void TCollectionTab::printArrears()
{
    if (!m_arrearsShown) {
        Dialogs::message(QStringLiteral("请先查询。"));
        return;
    }
    RunShowingErrors([this] {
        // The printed list uses the stored filter, matching the shown result.
        const int job = ListPrint::print(CollectionLists::arrearsPrint(m_arrears, m_arrearsFilter));
        Dialogs::message(ListPrint::sentMessage(job));
    });
}

QList<Payments::ArrearsLine> TCollectionTab::reminderLines()
{
    if (m_arrears.lines.isEmpty()) {
        Dialogs::message(QStringLiteral("没有欠费的住户，请先查询。"));
        return {};
    }
    // Selected rows are sorted so notices follow the list's order, not the order of clicking.
    QList<int> rows;
    for (const QModelIndex &i : ui->cArrears->selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    QList<Payments::ArrearsLine> lines;
    if (rows.isEmpty()) {
        // With nothing selected the user is asked about all lines; a no gives an empty list, which
        // sendReminders takes as a stop.
        if (!Dialogs::question(QStringLiteral("没有选择住户，是否为列表中全部%1户打印催费通知单？").arg(m_arrears.lines.size())))
            return {};
        return m_arrears.lines;
    }
    for (int r : std::as_const(rows))
        if (r < m_arrears.lines.size())
            lines.append(m_arrears.lines[r]);
    return lines;
}

// `ready` asks what the output needs (where to save) before any page is
// filled: a cancel there costs nothing.
void TCollectionTab::sendReminders(const std::function<bool()> &ready, const std::function<QString(ReminderJob &)> &finish)
{
    // The lambda captures the arguments by reference; it runs within this call, so they stay
    // alive.
    RunShowingErrors([&] {
        const QList<Payments::ArrearsLine> lines = reminderLines();
        // ready is asked only when there are lines to send.
        if (lines.isEmpty() || !ready())
            return;
        ReminderJob job;
        const QString today = DateText::fromDate(DateText::today());
        // Every notice carries today's date as text.
        for (const Payments::ArrearsLine &l : lines)
            job.add(l, today);
        const QString done = finish(job);
        // An empty message from finish shows no dialog.
        if (!done.isEmpty())
            Dialogs::message(done);
    });
}

void TCollectionTab::printReminders()
{
    // Printing needs no preparation; the message joins the notice count with ListPrint's text for
    // the job number.
    sendReminders([] { return true; }, [](ReminderJob &job) {
        const int number = job.print(QStringLiteral("催费通知单"));
        return QStringLiteral("%1张催费通知单作为一个打印任务：").arg(job.count()) + ListPrint::sentMessage(number);
    });
}

void TCollectionTab::saveRemindersPdf()
{
    QString path;
    // ready writes the path captured by reference, which finish reads later. Any suffix other than
    // pdf, in any case, gets ".pdf" added: "a.txt" becomes "a.txt.pdf", "a.PDF" stays.
    const auto ready = [this, &path] {
        path = m_services.choosePdfPath(QStringLiteral("催费通知单%1.pdf").arg(DateText::today().toString(QStringLiteral("yyyyMMdd"))));
        if (path.isEmpty())
            return false;
        if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            path += QStringLiteral(".pdf");
        return true;
    };
    sendReminders(ready, [&path](ReminderJob &job) {
        job.exportPdf(path);
        return QStringLiteral("已保存%1张催费通知单：%2").arg(job.count()).arg(QDir::toNativeSeparators(path));
    });
}

// ---------------------------------------------------------------- takings

Payments::TakingsFilter TCollectionTab::takingsFilter() const
{
    Payments::TakingsFilter f;
    f.from = ui->cFromDate->date();
    f.to = ui->cToDate->date();
    // A start after the end throws, e.g. from 2024-03-05 to 2024-03-01.
    if (f.from > f.to)
        throw AppError(QStringLiteral("起始日期不能晚于截止日期。"));
    const QString payee = ui->cPayee->currentText().trimmed();
    f.payee = payee == kAllPayees ? QString() : payee;
    // Whatever the field holds, a clerk reads his own takings only.
    if (const Operators::Operator &op = Operators::current();
        !Operators::allows(op.role, Operators::Action::AllTakings))
        f.payee = op.name;
    return f;
}

void TCollectionTab::queryTakings()
{
    RunShowingErrors([this] { readTakings(); });
}

Payments::TakingsFilter TCollectionTab::readTakings()
{
    // A report asked on a new day first moves unedited dates to today.
    followToday();
    // The filter is returned so exports and prints name and title their output with the dates
    // actually queried.
    const Payments::TakingsFilter f = takingsFilter();
    m_takings = Payments::takings(DemoDM(), f);
    m_takingsShown = true;
    showTakings();
    return f;
}

void TCollectionTab::showTakings()
{
    m_methodRows->setRows(CollectionLists::methodLines(m_takings));
    QList<QStringList> lines;
    for (const Payments::TakingsRow &r : std::as_const(m_takings.rows))
        lines.append(CollectionLists::takingsLine(r));
    m_takingsRows->setRows(lines);
    // The rows changed, so the undo button is gated again.
    updateUndoButton();
    ui->cTakingsStatus->setText(QStringLiteral("收款笔数：%1　收款合计：%2元").arg(m_takings.count).arg(FormatMoney(m_takings.total)));
}

void TCollectionTab::exportTakings()
{
    RunShowingErrors([this] {
        // The takings are read again first, so the file matches the fields and the stored data at
        // this moment.
        const Payments::TakingsFilter f = readTakings();
        QString path = m_services.chooseExportPath(
            QStringLiteral("收费日报%1-%2.xlsx").arg(f.from.toString(QStringLiteral("yyyyMMdd")), f.to.toString(QStringLiteral("yyyyMMdd"))));
        if (path.isEmpty())
            return;
        path = withSuffix(path, QStringLiteral("xlsx"));
        if (!RowSheet::save(path, CollectionLists::takingsRows(m_takings, CollectionLists::takingsTitle(f))))
            return;
        Dialogs::message(QStringLiteral("已导出%1笔收款：%2").arg(m_takings.count).arg(QDir::toNativeSeparators(path)));
    });
}

void TCollectionTab::printTakings()
{
    RunShowingErrors([this] {
        const Payments::TakingsFilter f = readTakings();
        const int job = ListPrint::print(CollectionLists::takingsPrint(m_takings, f));
        Dialogs::message(ListPrint::sentMessage(job));
    });
}

void TCollectionTab::undoSelectedPayment()
{
    RunShowingErrors([this] {
        const int row = ui->cTakings->currentIndex().row();
        if (row < 0 || row >= m_takings.rows.size()) {
            Dialogs::message(QStringLiteral("请先在收费日报中选择一笔收款。"), QStringLiteral("撤销收款"));
            return;
        }
        // A copy: readTakings below replaces m_takings.
        const Payments::Payment p = m_takings.rows[row].payment;
        TDemoDM &dm = DemoDM();
        // The time of the undo is DateText::today() with the clock's current time.
        const QDateTime now(DateText::today(), QTime::currentTime());
        // A payment taken at the desk (收费台) is undone with the whole act
        // it was part of: every bill, late fee and balance row of it.
        if (p.jyh != 0 && p.yid == 0) {
            if (const QString refused = Accounts::undoRefusal(dm, p.jyh, now.date()); !refused.isEmpty()) {
                Dialogs::message(refused, QStringLiteral("撤销收款"));
                return;
            }
            const std::optional<QString> reason = Dialogs::askText(
                QStringLiteral("撤销 %1 在 %2 的这次收款（%3，收款人：%4）：它收的每一笔账单、滞纳金和预存都记一笔冲销。\n请填写撤销的原因：")
                    .arg(m_takings.rows[row].bhmc, p.sksj, p.skfs, p.skr),
                QStringLiteral("撤销收款"));
            // A cancelled reason dialog gives no value and nothing is undone.
            if (!reason)
                return;
            Accounts::undo(dm, p.jyh, *reason, now);
            // The signal makes other lists read again; readTakings then refreshes this report at
            // once.
            emit DataEvents().paymentsChanged();
            readTakings();
            Dialogs::message(QStringLiteral("%1 在 %2 的这次收款已整笔撤销。").arg(m_takings.rows[row].bhmc, p.sksj),
                             QStringLiteral("撤销收款"));
            return;
        }
        // A row without iid is no payment, e.g. a fee or balance row; its kind is named in the
        // message.
        if (p.iid == 0) {
            Dialogs::message(QStringLiteral("这笔%1不是一次收款，不能撤销。").arg(m_takings.rows[row].kind), QStringLiteral("撤销收款"));
            return;
        }
        // A non-empty refusal text stops the undo and is shown as it stands.
        if (const QString refused = Payments::undoRefusal(dm, p.iid, now.date()); !refused.isEmpty()) {
            Dialogs::message(refused, QStringLiteral("撤销收款"));
            return;
        }
        const std::optional<QString> reason =
            Dialogs::askText(QStringLiteral("撤销收据 NO.%1 的收款（%2 %3，%4 元，收款人：%5）：将记一笔负数的冲销，收据回到未付款。\n请填写撤销的原因：")
                                 .arg(p.sjxh, p.sksj, p.skfs, FormatMoney(p.je), p.skr),
                             QStringLiteral("撤销收款"));
        if (!reason)
            return;
        // Payments::undo returns the counter entry, whose number, amount and method the message
        // reports.
        const Payments::Payment undone = Payments::undo(dm, p.iid, *reason, now);
        emit DataEvents().paymentsChanged();   // the lists read it again
        readTakings();
        Dialogs::message(QStringLiteral("收据 NO.%1 的收款已撤销（冲销 %2 元，%3），收据回到未付款。")
                             .arg(undone.sjxh, FormatMoney(undone.je), undone.skfs),
                         QStringLiteral("撤销收款"));
    });
}
