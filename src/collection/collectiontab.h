#pragma once

#include "data/paymentstore.h"

#include <QDate>
#include <QWidget>
#include <functional>

namespace Ui {
class TCollectionTab;
}
class ReminderJob;
class TDeskPage;
class TGridModel;
class TRowsModel;

// What the collection tab needs from outside; defaults() gives the real ones.
struct TCollectionServices
{
    // The save dialogs of the exports and of the reminders' PDF: given the
    // preset name, the chosen path ("" when cancelled).
    std::function<QString(const QString &preset)> chooseExportPath;
    std::function<QString(const QString &preset)> choosePdfPath;

    // The dialogs are children of parent.
    static TCollectionServices defaults(QWidget *parent);
};

// The tab "收费管理": "欠费查询" (the unpaid receipts per household, with
// export, print, reminders and "收款" on a receipt) and "收费日报" (the
// payments of a period by method, with export, print and "撤销收款" of a
// payment). What the operator's role may not use is disabled: a clerk sees
// only his own takings, the finance office takes no payments. The lists come
// from Payments and are made of the same rows as their files
// (CollectionLists); they print through their templates (ListPrint), and
// every job sent is told with its number. The takings' dates start at today
// and follow the day when the tab is shown on a later one, unless the clerk
// set them in this visit of the tab. The tab reads its fields, asks and
// shows. Taking a payment is the main window's: the tab asks for it with
// collectRequested.
class TCollectionTab : public QWidget
{
    Q_OBJECT
public:
    explicit TCollectionTab(QWidget *parent = nullptr);
    ~TCollectionTab() override;

    // The page "收费台".
    TDeskPage *desk() const;

    // What the lists show.
    const Payments::Arrears &arrears() const { return m_arrears; }
    const Payments::Takings &takings() const { return m_takings; }

    // The operations of the buttons.
    void queryArrears();       // 查询
    void exportArrears();      // 导出
    void printArrears();       // 打印 (the list as queried)
    void printReminders();     // 打印催费通知单 (the selected households)
    void saveRemindersPdf();   // 催费通知单存为PDF
    void collectSelected();    // 收款 (the selected unpaid receipt)
    void queryTakings();       // 查询
    void exportTakings();      // 导出
    void printTakings();       // 打印
    void undoSelectedPayment();   // 撤销收款 (the selected payment of the takings)

    // Re-reads the communities and payees, and the lists shown so far (when
    // the tab comes to the front, and after receipts, payments or the whole
    // data changed).
    void reload();
    // reload() when the tab is the page in front; else nothing (the main
    // window reloads it when it comes to the front).
    void reloadIfShown();

    // The dialogs the tab opens; it starts with defaults() of its own.
    TCollectionServices &services() { return m_services; }
    void setServices(TCollectionServices services) { m_services = std::move(services); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

signals:
    // "收款" on an unpaid receipt: the main window takes the payment.
    void collectRequested(const QString &sjxh, const QString &lbmc);

private:
    // Enables what the session's operator may use (at construction and when
    // another employee logs in).
    void applyRole();
    void updateCollectButton();
    void updateUndoButton();
    void showArrears(const QString &keptHousehold);
    void showUnpaidOf(int line);
    void showTakings();
    // Reads the takings of the fields' period and shows them.
    Payments::TakingsFilter readTakings();
    // Fills a reminder per household chosen and hands the job to finish,
    // which prints or saves it and returns what to tell ("" for nothing).
    void sendReminders(const std::function<bool()> &ready, const std::function<QString(ReminderJob &)> &finish);
    Payments::ArrearsFilter arrearsFilter() const;
    Payments::TakingsFilter takingsFilter() const;
    // The households chosen for reminders: the selected ones, or all listed
    // after a question; empty when there are none or the operator declined.
    QList<Payments::ArrearsLine> reminderLines();
    // The takings' dates to today when the day has changed since they were
    // set and the clerk has not set them in this visit.
    void followToday();

    Ui::TCollectionTab *ui;
    TRowsModel *m_arrearsRows;
    TRowsModel *m_unpaidRows;
    TRowsModel *m_methodRows;
    TRowsModel *m_takingsRows;
    TGridModel *m_arrearsList;
    TGridModel *m_unpaidList;
    TGridModel *m_methodList;
    TGridModel *m_takingsList;
    TCollectionServices m_services;
    Payments::Arrears m_arrears;
    Payments::ArrearsFilter m_arrearsFilter;   // the query m_arrears answers
    Payments::Takings m_takings;
    bool m_arrearsShown = false;
    bool m_takingsShown = false;
    QDate m_datesDay;            // the day the program last set the takings' dates to
    bool m_settingDates = false;
    bool m_datesEdited = false;  // the clerk changed them while the tab is shown
};
