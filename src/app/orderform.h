#pragma once

#include <QIcon>
#include <QMargins>
#include <QWidget>
#include <functional>

namespace Ui {
class TOrderForm;
}
class TEntryTab;
class TBaseDataTab;
class THistoryTab;
class THelpTab;
class TBillingTab;
class TCollectionTab;
class TRegisterTab;
class TCurrentReceipts;
class TReceiptPrinting;

// The main window: its tab pages, in this order: receipt entry and
// printing, base data, history, help and backup, the month's billing, the
// collection and the register of receipt numbers. It owns the pages and
// runs the start-up sequence when it is first shown.
class TOrderForm : public QWidget
{
    Q_OBJECT
public:
    explicit TOrderForm(QWidget *parent = nullptr);
    ~TOrderForm() override;

    TEntryTab *entryTab() const { return m_entry; }
    TBaseDataTab *baseDataTab() const { return m_baseData; }
    THistoryTab *historyTab() const { return m_history; }
    THelpTab *helpTab() const { return m_help; }
    TBillingTab *billingTab() const { return m_billing; }
    TCollectionTab *collectionTab() const { return m_collection; }
    TRegisterTab *registerTab() const { return m_register; }
    TCurrentReceipts *currentReceipts() const { return m_receipts; }
    TReceiptPrinting *receiptPrinting() const { return m_printing; }

    // "单据打印预览" and "real_prt" of the entry tab: the receipt as the
    // fields show it goes through the template workbook. The print returns
    // whether the receipt went to the printer.
    void previewReceipt();
    bool printReceipt();

    // "收款" on a receipt (from the current list, the history list or the
    // collection tab): the payment with the logged-in employee as payee
    // (whatever the entry tab's 收款人 shows), the receipt
    // printed as the entry tab prints; every list that shows it reads it
    // again on DataEvents().paymentsChanged. Returns whether the payment was
    // recorded.
    bool collectPayment(const QString &sjxh, const QString &lbmc);

    // The start-up sequence; runs once, queued from the first show.
    void FormShow();
    bool startupDone() const { return m_startupDone; }

    void bringToFront();

    // The program as the desktop knows it: the icon of its windows (the
    // packaging's, built in) and the name of its desktop entry
    // (org.mtrfee.mtrfee.desktop), whose StartupWMClass is the application
    // name the windows' class carries.
    static inline const QString kDesktopFileName = QStringLiteral("org.mtrfee.mtrfee");
    static QIcon programIcon();
    static void identifyToDesktop();

    // Whether the receipt on the entry screen holds typed input that is not
    // saved yet; closing the window then asks first. Unset: nothing is asked.
    std::function<bool()> unsavedInput;
    // Whether the window may close now: true at once without unsaved input,
    // otherwise the clerk's answer to the question.
    bool mayClose() const;

    // The file that remembers the window's size and place (in the program
    // folder, so each data folder keeps its own).
    static QString placementFile();
    // Puts the window where WindowPlacement decides for the screens there
    // are now, with the frame taken as `frame`.
    void placeOnScreen(const QMargins &frame);

    // Another tab came to the front: it reloads its lists.
    void PageControl1Change(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void runStartupSteps();
    void FormClose();
    void endProgram();
    // Once the window manager has framed the shown window: moves it back
    // inside the screen when its frame does not fit.
    void keepFrameOnScreen();
    void rememberPlacement() const;
    // A receipt restored from the history under the number sjxh: the entry
    // tab comes to the front, selects it in the list and loads it.
    void showRestoredReceipt(const QString &sjxh);

    Ui::TOrderForm *ui;
    TEntryTab *m_entry = nullptr;
    TBaseDataTab *m_baseData = nullptr;
    THistoryTab *m_history = nullptr;
    THelpTab *m_help = nullptr;
    TBillingTab *m_billing = nullptr;
    TCollectionTab *m_collection = nullptr;
    TRegisterTab *m_register = nullptr;
    TCurrentReceipts *m_receipts = nullptr;
    TReceiptPrinting *m_printing = nullptr;
    bool m_shownOnce = false;
    bool m_startupDone = false;
};
