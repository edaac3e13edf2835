#pragma once

#include "common/screenkeys.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "data/officesettings.h"
#include "entry/receiptfields.h"
#include "print/receiptprint.h"

namespace Ui {
class TEntryTab;
}
class TEntryField;
class TNamedQuery;
class QDate;
class QKeyEvent;
class QInputMethodEvent;
class QTableView;

// The first tab, "单据录入打印": the receipt being written, the payee and
// meter-reader selectors, the action buttons and the list of current
// receipts. The receipt has no record in memory: every value is the text of
// its field, and derived values are written back into their fields as the
// operator types.
//
// Every handler below is public so that the start-up sequence, the save,
// load and print operations can run them. Called from outside a running
// handler, a handler shows its own error box; called from inside one (for
// instance the total computation inside a save), it throws the AppError on
// so that the caller stops too.
class TEntryTab : public QWidget
{
    Q_OBJECT
public:
    explicit TEntryTab(QWidget *parent = nullptr);
    ~TEntryTab() override;

    // Set when the household picker edit41 receives the focus; cleared by
    // every reset of the form. A pick fills the form only while it is set.
    bool householdPickerActive() const { return m_householdPickerActive; }
    void setHouseholdPickerActive(bool active) { m_householdPickerActive = active; }

    // The payee chosen becomes the remembered one (not the payee a loaded
    // receipt was stored with).
    void cbskrChange();

    // "计算总金额": recomputes every usage, amount and the total.
    void BitBtn2Click();

    // Focus handlers.
    void Edit1Enter();
    void Edit1Exit();
    void BitBtn1Click();       // ">>>": the date picker
    void edit41Enter();
    void edit41Exit();         // remembered other fees and rent
    void Edit20Enter();        // previous readings
    void cbyfExit();           // month check
    void Edit27Exit();
    void Edit32Exit();
    void Edit29Enter();
    void Edit30Enter();

    // A key typed into the household picker; Enter runs the search.
    void edit41KeyPress(QChar &key);
    // The household search of the picker (Enter in edit41).
    void HouseholdSearch();

    // The picker lists back on all households and all communities (after a
    // save, and when the tab becomes active again).
    void ReopenPickerLists();

    // The start of the program (the frame runs these in this order, each
    // field's change rules running as the field is set):
    // the readings, prices and amounts the form starts from, and the title;
    void resetStartFields(const QString &title);
    // the receipt category;
    void setCategory(const QString &category);
    // the payees and meter readers to choose from, and the ones remembered;
    void setEmployees(const QStringList &payees, const QStringList &readers,
                      const QString &payee, const QString &reader);
    // the receipt's date;
    void setReceiptDate(const QDate &date);
    // no household, no community, no amount in words;
    void clearPickers();
    // the unit prices last used.
    void setUnitPrices(const QString &electricity, const QString &water);
    // The office's unit prices into the settings (str_dj, str_djs) when they
    // changed, here or at another desk, since this form last took them (see
    // OfficeSettings::PriceFollower); the start-up and every reset of the
    // form call it before they show the prices. A failed read keeps the
    // prices this desk has.
    void followOfficePrices();

    // The billing year and month ("01" .. "12").
    void setBillingPeriod(int year, int month);
    // Offers the next free receipt number of the category (nothing is written).
    void showNextSerial(const QString &category);
    // The payment state of the receipt ("已付款").
    void setPaymentState(const QString &state);

    // The fields of the form (the one instance).
    TReceiptFields &fields() const { return *m_fields; }
    // The receipt as the fields show it, every text as it stands.
    ShownReceipt shownReceipt() const;
    // Every field back to its start (as a new receipt after a save starts).
    void resetFields(const TReceiptFields::StartValues &values);
    // The community the receipt on the form is stored under: a loaded
    // receipt keeps the one it was issued under while it names the same
    // household; otherwise the community of the stored household of that
    // name, and kCommunity for a household that has none or is not stored.
    QString receiptCommunity() const;
    // Puts receiptCommunity() into the hidden area field (before a save, a
    // preview or a print).
    void fillCommunity();
    // Whether the form holds typed values that are not saved: a new receipt
    // with a household or an amount typed, or an unpaid loaded receipt with
    // a field changed since it was loaded.
    bool hasUnsavedInput() const;
    // Gives the focus to the field of that name ("" or unknown: none).
    void focusField(const QString &name);

    // After a preview or print of the receipt on the form: the payee and
    // the meter reader are remembered once the checks passed, the focus
    // goes where a failed check asks, and the household picker is no
    // longer active.
    void afterPrinting(const ShownReceipt &printed, const ReceiptPrintResult &result);

    // What the saves of the list of current receipts need:
    // the category and the area every receipt is stored with, shown, and
    // the category remembered;
    void prepareSave();
    // the save's checks of the form in their order: false when one fails
    // (said, the focus where it asks) or the operator does not confirm;
    bool checkForSave(bool newReceipt);
    // the payee and the meter reader remembered (a new receipt: with the
    // electricity price, written to the settings file);
    void rememberForSave(bool newReceipt);
    // "0" in empty other-fee and rent fields;
    void zeroEmptyFees();
    // "计算总金额", then the receipt as the fields show it;
    ShownReceipt computedReceipt();
    // the receipt number shown;
    QString shownSerial() const;
    void showSerial(const QString &serial);
    // a stored receipt shown for changing: first the form emptied, with its
    // payment state, then the receipt.
    void startLoading(const QString &paymentState);
    void showStoredReceipt(const ReceiptRow &row);
    // A paid receipt shows what was stored and paid: every number as it is
    // stored, nothing recomputed (a 红冲单's amounts stay negative).
    void showAsStored(const ReceiptRow &row);

    // The list of current receipts below the form and its total.
    QTableView *receiptList() const;
    void setListTotal(const QString &total);
    // A loaded receipt is saved by "修改保存", a new one by "新增保存".
    // Leaving the loaded mode opens the fields again.
    void setLoadedMode(bool loaded);
    // The loaded receipt is paid: its fields are read-only, the note says
    // why, "修改保存" is off and "红冲" on.
    void setLoadedPaid(bool paid);
    bool loadedPaid() const { return m_loadedPaid; }
    // Enables the action buttons for the mode and the session operator's
    // role: a button the role may not use stays off, whatever the mode,
    // and its tooltip says why.
    void applyEnabling();

    // Selects the row of the list of current receipts (-1: it stays where
    // it is) and gives the list the focus.
    void selectListedReceipt(int row);

    // Whether the numeric key filter applies to `field`.
    bool isFiltered(QWidget *field) const;

signals:
    // "单据打印预览", "real_prt", "单据导出到历史表": done by printing and
    // the history.
    void previewRequested();
    void printRequested();
    void archiveRequested();
    // "新增保存", "修改保存", "作废整张单据", "新增一张单据": done by the list
    // of current receipts.
    void saveNewClicked();
    void saveChangesClicked();
    void deleteClicked();
    void newReceiptClicked();
    // "红冲" of the loaded receipt.
    void reverseClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OfficeSettings::PriceFollower m_officePrices;
    void wireFields();
    void wirePicker();
    void fieldEntered(QWidget *field);
    void fieldExited(QWidget *field);
    bool fieldKeyPress(QWidget *field, QKeyEvent *event);
    bool filterCommittedText(QWidget *field, QInputMethodEvent *event);
    void runPick(int row);
    void afterPickerClosed();
    // Every field of the receipt read-only (a paid receipt) or open again.
    void setFieldsReadOnly(bool readOnly);
    // The texts of the fields the operator may change, in field order.
    QStringList changeableTexts() const;
    // Shows receiptCommunity() beside the household.
    void showCommunity();

    // Handler bodies (throw AppError; the public wrappers run them).
    void doZeroFill(const QList<TEntryField *> &set);
    void usageFromReadings(TEntryField *usage, TEntryField *thisMonth, TEntryField *lastMonth);
    void usageWithLoss(TEntryField *usage, TEntryField *thisMonth, TEntryField *lastMonth, TEntryField *loss);
    void amountOf(TEntryField *amount, TEntryField *price, TEntryField *usage);
    void totalOfAmounts();
    void doTotalComputation();
    void doPreviousReadings();
    void doRememberedFees();
    void doHouseholdSearch();

    Ui::TEntryTab *ui;
    std::unique_ptr<TReceiptFields> m_fields;   // the receipt's fields
    QList<TEntryField *> m_setR;
    QList<TEntryField *> m_setRL;
    QList<TEntryField *> m_setRLF;
    QHash<TEntryField *, std::function<void()>> m_bodies;
    TEnterChain m_enterChain{Qt::TabFocusReason};
    QList<QWidget *> m_filtered;
    TFocusHighlight *m_highlight = new TFocusHighlight(this);
    QPointer<QWidget> m_current;   // the field whose enter handler ran last
    bool m_householdPickerActive = false;
    bool m_loaded = false;          // a stored receipt is on the form
    bool m_loadedPaid = false;      // ... and it is paid
    bool m_showingStored = false;   // a load is writing the fields
    QString m_loadedName;           // the household and community the loaded receipt was stored with
    QString m_loadedCommunity;
    QStringList m_loadedTexts;      // changeableTexts() once the loaded receipt was shown
};
