#pragma once

#include "data/accountstore.h"
#include "data/receiptrow.h"

#include <QWidget>
#include <functional>

namespace Ui {
class TDeskPage;
}
class QStandardItemModel;

// What the desk needs from outside: the print of a paid receipt (the main
// window's printing), which returns whether it was printed and shows its
// own failure. Unset: nothing is printed.
struct TDeskServices
{
    std::function<bool(const ReceiptRow &)> printReceipt;
};

// "收费台": a household's whole account at the desk. The clerk finds the
// household by name, number or pinyin initials (Enter; the list when more
// than one answers), sees every bill owed with its late fee, the prepaid
// balance and what is due, unticks what is not paid now, types the amount
// tendered (Enter alone: exactly what is due), picks the method with one
// key (1 现金, 2 微信, 3 支付宝, 4 银行转账; the last one used stays) and
// confirms with Enter. The payment is one act of the logged-in operator
// (Accounts::pay); a receipt is printed for each bill it paid (in cash
// always, by the other methods when the clerk says so), and the page is
// cleared for the next household. No bill ticked: the money is prepaid.
class TDeskPage : public QWidget
{
    Q_OBJECT
public:
    explicit TDeskPage(QWidget *parent = nullptr);
    ~TDeskPage() override;

    void setServices(TDeskServices services) { m_services = std::move(services); }

    // The household's account, as shown (after find()).
    const Accounts::Account &account() const { return m_account; }
    // What 确定 would record now.
    Accounts::PayOrder order() const;

    // The operations of the keys and buttons.
    void find();           // Enter in the household field, 查询
    void showHousehold(const QString &hm);
    void confirm();        // 确定收款
    void clear();          // 清空
    void showStatement();  // 对账单
    void waiveLateFee();   // 减免滞纳金 (the selected bill's)
    void refundBalance();  // 退款
    void editRule();       // 收费设置: the late fee rule, bills paid from the balance
    void editPrinting();   // 收据打印: print, ask or not, per method, on this desk

    // Reads the shown household again (after payments elsewhere).
    void reload();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyRole();
    void fillBills();
    void updateSums();
    void pick(int row);
    qint64 tenderedCents(bool *valid = nullptr) const;
    void say(const QString &text);

    Ui::TDeskPage *ui;
    QStandardItemModel *m_bills;
    TDeskServices m_services;
    Accounts::Account m_account;
    bool m_loaded = false;
    bool m_filling = false;
};
