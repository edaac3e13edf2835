#include "app/orderform.h"
#include "ui_orderform.h"

#include "backup/helptab.h"
#include "billing/billingtab.h"
#include "collection/collect.h"
#include "collection/collectiontab.h"
#include "collection/deskpage.h"
#include "register/registertab.h"
#include "basedata/basedatatab.h"
#include "common/apperror.h"
#include "common/apptitle.h"
#include "data/officesettings.h"
#include "common/dialogs.h"
#include "common/gridmodel.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "entry/currentreceipts.h"
#include "entry/entrytab.h"
#include "history/historytab.h"
#include "login/formdl.h"
#include "settings/global.h"
#include "app/startup.h"
#include "app/windowplacement.h"
#include "common/apppaths.h"
#include "print/receiptprint.h"
#include "data/receiptterms.h"
#include "entry/entryfield.h"
#include "text/datetext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

TOrderForm::TOrderForm(QWidget *parent) : QWidget(parent), ui(new Ui::TOrderForm)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("OrderForm"));

    m_entry = new TEntryTab(ui->TabSheet1);
    ui->TabSheet1Layout->addWidget(m_entry);
    m_receipts = new TCurrentReceipts(m_entry, this);
    m_baseData = new TBaseDataTab(ui->TabSheet2);
    ui->TabSheet2Layout->addWidget(m_baseData);
    m_history = new THistoryTab(ui->TabSheet3);
    ui->TabSheet3Layout->addWidget(m_history);
    m_help = new THelpTab(ui->TabSheet4);
    ui->TabSheet4Layout->addWidget(m_help);
    // The month's billing comes last, so the other pages keep their places.
    m_billing = new TBillingTab;
    ui->PageControl1->addTab(m_billing, QStringLiteral("抄表计费"));
    m_collection = new TCollectionTab;
    ui->PageControl1->addTab(m_collection, QStringLiteral("收费管理"));
    m_register = new TRegisterTab;
    ui->PageControl1->addTab(m_register, QStringLiteral("收据号码使用情况"));
    ui->PageControl1->setCurrentIndex(0);

    m_printing = new TReceiptPrinting(this);

    // "收款" from each list that shows receipts.
    const auto collect = [this](const QString &sjxh, const QString &lbmc) { collectPayment(sjxh, lbmc); };
    connect(m_receipts, &TCurrentReceipts::collectRequested, this, collect);
    connect(m_history, &THistoryTab::collectRequested, this, collect);
    connect(m_collection, &TCollectionTab::collectRequested, this, collect);
    // The desk prints the receipts of the bills it was paid for.
    m_collection->desk()->setServices({.printReceipt = [this](const ReceiptRow &row) { return m_printing->printStored(row).done; }});

    // The entry tab's preview and print, and the print that a new save runs
    // when direct printing is on.
    connect(m_entry, &TEntryTab::previewRequested, this, &TOrderForm::previewReceipt);
    connect(m_entry, &TEntryTab::printRequested, this, &TOrderForm::printReceipt);
    m_receipts->setServices({.printReceipt = [this](const ShownReceipt &receipt) { return m_printing->BitBtn13Click(receipt); }});
    // Archiving is started by the entry tab's "单据导出到历史表"; it empties the
    // list of current receipts and starts a new receipt. A restored receipt
    // is loaded into the entry form.
    connect(m_entry, &TEntryTab::archiveRequested, m_history, &THistoryTab::SpeedButton20Click);
    connect(m_history, &THistoryTab::archived, this,
            [this] { TFieldEvents::run([this] { m_receipts->setLoadedMode(false); }); });
    connect(m_history, &THistoryTab::newReceiptRequested, this,
            [this] { TFieldEvents::run([this] { m_receipts->SpeedButton10Click(); }); });
    connect(m_history, &THistoryTab::receiptRestored, this, &TOrderForm::showRestoredReceipt);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TOrderForm::PageControl1Change);
    // A restored backup replaces every row: the entry tab starts afresh on it.
    connect(m_help, &THelpTab::restored, this, [this] { TFieldEvents::run([this] { m_receipts->SpeedButton10Click(); }); });

    // Closing the window over a half-typed receipt asks first.
    unsavedInput = [this] { return m_entry->hasUnsavedInput(); };

    FormCreate();
}

TOrderForm::~TOrderForm()
{
    try {
        m_printing->FormDestroy();
    } catch (...) {
    }
    delete ui;
}

void TOrderForm::previewReceipt()
{
    TFieldEvents::run([this] {
        m_entry->fillCommunity();
        // The category is remembered before the checks, the payee and the
        // meter reader once they passed.
        const ShownReceipt receipt = m_entry->shownReceipt();
        Global().strsjlx = receipt.row.lbmc;
        // A paid receipt shows what was stored and paid: never computed anew.
        std::function<ShownReceipt()> recalculate;
        if (!m_entry->loadedPaid())
            recalculate = [this] {
                m_entry->BitBtn2Click();
                return m_entry->shownReceipt();
            };
        const ReceiptPrintResult result = m_printing->SpeedButton9Click(receipt, recalculate);
        m_entry->afterPrinting(receipt, result);
    });
}

bool TOrderForm::printReceipt()
{
    bool done = false;
    TFieldEvents::run([this, &done] {
        const ShownReceipt receipt = m_entry->shownReceipt();
        Global().strsjlx = receipt.row.lbmc;
        const ReceiptPrintResult result = m_printing->BitBtn13Click(receipt);
        m_entry->afterPrinting(receipt, result);
        done = result.done;
    });
    return done;
}

bool TOrderForm::collectPayment(const QString &sjxh, const QString &lbmc)
{
    const bool paid = Collection::collect(DemoDM(), sjxh, lbmc,
                                          QDateTime(DateText::today(), QTime::currentTime()),
                                          [this](const ReceiptRow &row) { return m_printing->printStored(row).done; });
    // Committed: the lists have read the payment again (DataEvents).
    return paid;
}

void TOrderForm::showRestoredReceipt(const QString &sjxh)
{
    ui->PageControl1->setCurrentIndex(0);
    TFieldEvents::run([this, &sjxh] {
        // The list has read the restored receipt (DataEvents). The first
        // listed receipt whose number begins with sjxh; the list stays on
        // its first row when there is none.
        TGridModel *m = m_receipts->listModel();
        int found = -1;
        for (int r = 0; found < 0; ++r) {
            if (r >= m->rowCount()) {
                if (!m->canFetchMore({}))
                    break;
                m->fetchMore({});
                if (r >= m->rowCount())
                    break;
            }
            if (m->fieldValue(r, QStringLiteral("sjxh")).toString().startsWith(sjxh, Qt::CaseInsensitive))
                found = r;
        }
        m_entry->selectListedReceipt(found);
        m_receipts->OrderDDbgDblClick();
    });
}

void TOrderForm::FormCreate()
{
    // 929 × 696 the first time, centred; then where it was closed, as far
    // as the screens there are now allow.
    placeOnScreen(WindowPlacement::estimatedFrame());
    setWindowTitle(AppTitle::kWindowTitle);
    setWindowIcon(programIcon());
    Dialogs::setParentWidget(this);
}

QIcon TOrderForm::programIcon()
{
    QIcon icon;
    for (const int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/icons/mtrfee-%1.png").arg(size), QSize(size, size));
    return icon;
}

void TOrderForm::identifyToDesktop()
{
    QGuiApplication::setDesktopFileName(kDesktopFileName);
    QApplication::setWindowIcon(programIcon());
}

QString TOrderForm::placementFile()
{
    return AppPaths::inProgramDir(QStringLiteral("window.ini"));
}

namespace {

const QSize kPreferredSize(929, 696);

QList<QRect> availableScreens(int *primary)
{
    QList<QRect> screens;
    *primary = 0;
    const QScreen *first = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen == first)
            *primary = int(screens.size());
        screens << screen->availableGeometry();
    }
    return screens;
}

// The window manager's frame around a window's client area.
QMargins frameOf(const QWidget &w)
{
    const QRect outer = w.frameGeometry();
    const QRect inner = w.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

} // namespace

void TOrderForm::placeOnScreen(const QMargins &frame)
{
    int primary = 0;
    const QList<QRect> screens = availableScreens(&primary);
    const WindowPlacement::Placement p = WindowPlacement::decide(
        WindowPlacement::load(placementFile()), screens, primary, kPreferredSize, minimumSizeHint(), frame);
    setGeometry(p.geometry);
    if (p.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TOrderForm::keepFrameOnScreen()
{
    if (!isVisible() || isMaximized() || isFullScreen())
        return;
    // The window where it is, with the frame it really has: kept when that
    // fits a screen, else moved and cut down as a remembered place would be.
    const QMargins frame = frameOf(*this);
    int primary = 0;
    const QList<QRect> screens = availableScreens(&primary);
    const WindowPlacement::Placement p = WindowPlacement::decide(
        WindowPlacement::State{geometry(), frame, false}, screens, primary, kPreferredSize, minimumSizeHint(), frame);
    if (p.geometry != geometry())
        setGeometry(p.geometry);
}

void TOrderForm::rememberPlacement() const
{
    if (!m_shownOnce)
        return;
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : geometry();
    // A maximized window shows no borders: the frame of its normal state is
    // the one last measured, if any.
    const std::optional<WindowPlacement::State> before = WindowPlacement::load(placementFile());
    const QMargins frame = !maximized ? frameOf(*this) : before ? before->frame : WindowPlacement::estimatedFrame();
    if (!WindowPlacement::save(placementFile(), {normal, frame, maximized}))
        qWarning("window placement not written to %s", qPrintable(placementFile()));
}

void TOrderForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        QTimer::singleShot(0, this, &TOrderForm::FormShow);
        // The window manager frames the window a moment after it is shown.
        QTimer::singleShot(300, this, &TOrderForm::keepFrameOnScreen);
    }
}

void TOrderForm::endProgram()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TOrderForm::FormShow()
{
    // The billing year and month start at today's.
    const QDate today = DateText::today();
    m_entry->setBillingPeriod(today.year(), today.month());

    // A database that went missing after earlier use is not replaced by an
    // empty one (its receipt numbers would start again): the latest backup
    // is offered instead, and the program ends.
    if (const TGlobal *g = TGlobal::instance(); g && Startup::databaseMissingAfterUse(g->path())) {
        Startup::offerRestoreOfMissingDatabase(g->path());
        endProgram();
        return;
    }

    // Log in first. The login dialog opens the database itself; leaving it
    // through "退出" (or a database that cannot be opened) ends the program.
    if (TFormdl *login = Formdl()) {
        if (login->exec() != QDialog::Accepted) {
            endProgram();
            return;
        }
    }
    TDemoDM *dm = TDemoDM::instance();
    if (dm && !dm->isOpen() && !dm->open()) {
        Dialogs::message(dm->openFailureMessage());
        endProgram();
        return;
    }
    runStartupSteps();
    m_startupDone = true;
}

namespace {

// The names of the employees of one type, in entry order.
QStringList employeesOfType(const QString &type)
{
    return Employees::namesOfType(DemoDM(), type);
}

} // namespace

void TOrderForm::runStartupSteps()
{
    TGlobal &g = Global();

    // Every field change below runs that field's change rules; the first
    // failure ends the sequence and is shown (the window stays as it is).
    TFieldEvents::run([&] {
        // A database that has no unit prices or receipt title yet takes this
        // desk's, once an administrator logs in: from then on every desk
        // uses the same (logged with who and from which file). When that
        // cannot be stored now (another desk holds the book), the desk goes
        // on with its file's and the next administrator's start tries again.
        TDemoDM &dm = DemoDM();
        try {
            OfficeSettings::adoptDeskValues(dm, g);
        } catch (const AppError &) {
        }

        // The pickers' sources: every household, every community.
        m_entry->ReopenPickerLists();

        // The entry fields' start state; the title is the office's, and the
        // desk's copy follows it.
        g.str_bt = OfficeSettings::receiptTitle(dm, g);
        m_entry->resetStartFields(g.str_bt);

        // The current receipts, newest first.
        m_receipts->OpenCurrentReceipts();

        // The category and the number on offer (nothing is written).
        g.strsjlx = ReceiptTerms::kCategory;
        m_entry->setCategory(ReceiptTerms::kCategory);
        m_entry->showNextSerial(ReceiptTerms::kCategory);

        m_entry->setPaymentState(ReceiptTerms::kPaid);

        // Payees and meter readers from the employee table.
        m_entry->setEmployees(employeesOfType(QStringLiteral("收款人")), employeesOfType(QStringLiteral("抄表人")),
                              g.str_skr, g.str_cbr);

        const QDate today = DateText::today();
        m_entry->setReceiptDate(today);

        m_entry->clearPickers();

        // The history query's date range: the last twenty days.
        m_history->setDateRange(today.addDays(-20), today);

        setWindowTitle(AppTitle::kWindowTitle);

        // The office's unit prices (this desk's while the database has none).
        m_entry->followOfficePrices();
        m_entry->setUnitPrices(g.str_dj, g.str_djs);
    });
}

void TOrderForm::PageControl1Change(int index)
{
    // A tab that comes to the front shows fresh data.
    if (!m_startupDone)
        return;
    TFieldEvents::run([&] {
        switch (index) {
        case 0:
            m_entry->ReopenPickerLists();
            // On a server the other desks save too: their receipts join
            // the list when the tab comes to the front again.
            if (DemoDM().isServer())
                m_receipts->OpenCurrentReceipts();
            break;
        case 1:
            m_baseData->reload();
            break;
        case 2:
            m_history->reload();
            break;
        default:
            if (ui->PageControl1->widget(index) == m_collection)
                m_collection->reload();
            else if (ui->PageControl1->widget(index) == m_register)
                m_register->reload();
            break;
        }
    });
}

void TOrderForm::bringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TOrderForm::FormClose()
{
    // The preview copy goes with the window.
    m_printing->FormClose();
}

bool TOrderForm::mayClose() const
{
    if (!unsavedInput || !unsavedInput())
        return true;
    return Dialogs::question(QStringLiteral("当前收据还没有保存，确定要退出吗？"));
}

void TOrderForm::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    rememberPlacement();
    try {
        FormClose();
    } catch (...) {
    }
    QWidget::closeEvent(event);
}
