#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class TEntryTab;
class TGridModel;
class QTableView;
struct ShownReceipt;
struct ReceiptPrintResult;

// What the saves need from outside.
struct TCurrentReceiptsServices
{
    // Prints a receipt as the print button prints the form's (its checks
    // first): run by a new save when direct printing is on, once the
    // receipt is stored (a print that is not done is said, the receipt
    // stays), and for a 红冲单 just stored. Unset: nothing is printed.
    std::function<ReceiptPrintResult(const ShownReceipt &)> printReceipt;
};

// Saving the receipt on the entry tab, and the list of current receipts
// below it: loading a receipt back, storing its changes, voiding (作废) it,
// reversing (红冲) a paid one and starting a new one. The database steps of
// each operation commit together or not at all.
class TCurrentReceipts : public QObject
{
    Q_OBJECT
public:
    // Works on the tab's form through the tab.
    explicit TCurrentReceipts(TEntryTab *tab, QObject *parent = nullptr);
    ~TCurrentReceipts() override;

    // What the saves need from outside (the frame sets them).
    TCurrentReceiptsServices &services() { return m_services; }
    void setServices(TCurrentReceiptsServices services) { m_services = std::move(services); }

    // (Re)reads the list of current receipts (newest first) and its footer.
    void OpenCurrentReceipts();

    void SpeedButton1Click();   // 新增保存
    void SpeedButton4Click();   // 修改保存
    void SpeedButton3Click();   // 作废整张单据: voids the selected receipt
    void SpeedButton10Click();  // 新增一张单据
    void OrderDDbgDblClick();   // load the selected receipt
    void reverseClick();        // 红冲 of the loaded receipt

    // Ctrl+Delete in the list: voids the selected receipt, as 作废整张单据 does.
    void deleteSelectedRow();

    bool loadedMode() const { return m_loaded; }
    void setLoadedMode(bool loaded);

    TGridModel *listModel() const { return m_list; }
    int selectedRow() const;

signals:
    // "收款" on the selected receipt (the list's context menu).
    void collectRequested(const QString &sjxh, const QString &lbmc);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void subscribe();
    void offerFreeSerial();
    void doSaveNew();
    void doSaveLoaded();
    void doVoid();
    void doReverse();
    void doNewReceipt();
    void doLoad();
    void showLoadedPaid();
    bool printOnSave(const ShownReceipt &receipt);
    void resetAfterSave(bool reopenPickers);
    void resetForm(bool dateToday, bool payeeBack);
    void updateFooter();

    TEntryTab *m_tab;
    QPointer<QObject> m_grid;   // the grid, watched for Enter (no downcast while it is destroyed)
    TGridModel *m_list;
    TCurrentReceiptsServices m_services;
    bool m_loaded = false;
    QString m_loadedSjxh;   // the loaded receipt's number and category
    QString m_loadedLbmc;
};
