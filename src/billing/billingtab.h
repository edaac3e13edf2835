#pragma once

#include "billing/readingsheet.h"
#include "data/billingcheck.h"
#include "data/billingstore.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace Ui {
class TBillingTab;
}
class TGridModel;
class TRowsModel;

// What the billing tab needs from outside; defaults() gives the real ones.
struct TBillingServices
{
    // The save dialogs of the reading sheet and of the notices' PDF: given
    // the preset name, the chosen path ("" when cancelled).
    std::function<QString(const QString &preset)> chooseSavePath;
    std::function<QString(const QString &preset)> choosePdfPath;
    // The open dialog of the import ("" when cancelled).
    std::function<QString()> chooseImportPath;
    // The column mapping step: given the headings row and the map as far as
    // it was recognised, fills in the missing columns; false when the
    // operator cancelled.
    std::function<bool(const QStringList &headings, ReadingSheet::ColumnMap &map)> mapColumns;
    // The save dialog of the preview's export (.xlsx, .ods, .xls or .csv).
    std::function<QString(const QString &preset)> chooseExportPath;
    // What a long run (an import's check, storing the bills) tells its
    // progress to, with its label; returns false when the operator gave it
    // up. The real one shows a progress box with 取消 once the run takes
    // longer than a second.
    std::function<Billing::Progress(const QString &label)> progress;

    // The dialogs are children of parent.
    static TBillingServices defaults(QWidget *parent);
};

// The tab "抄表计费": the reading sheet of a month, the import of the filled
// sheet into a checked preview, the month's bills from it, and the payment
// notices of the unpaid bills. The work is done by BillingRun and the
// notice job; the tab reads its fields, asks and shows.
class TBillingTab : public QWidget
{
    Q_OBJECT
public:
    explicit TBillingTab(QWidget *parent = nullptr);
    ~TBillingTab() override;

    const QList<Billing::CheckedRow> &previewRows() const { return m_rows; }

    // The operations of the buttons.
    void saveReadingSheet();      // 生成抄表单
    void printReadingSheet();     // 打印抄表单
    void importReadings();        // 导入抄表数据
    void importFile(const QString &path);
    void generateBills();         // 生成收据
    void printNotices();          // 打印缴费通知单
    void saveNoticesPdf();        // 通知单存为PDF
    void savePrices();            // 保存单价
    void exportPreview();         // 导出预览

    // What the preview lists (bFilter): every row, the rows with a problem
    // (skipped or pointed out), the skipped rows.
    enum class Filter { All, Problems, Skipped };

    // Re-reads the communities (when the tab comes to the front, and when
    // households or the whole data changed).
    void reload();

    // The dialogs the tab opens; it starts with defaults() of its own.
    TBillingServices &services() { return m_services; }
    void setServices(TBillingServices services) { m_services = std::move(services); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString year() const;
    QString month() const;
    QString community() const;
    bool checkPeriod();
    void showPreview();
    void recheck(const Billing::Progress &progress = {});
    // Empties the preview (and so disables 生成收据), the status line saying
    // `status`.
    void clearPreview(const QString &status);
    // The month and community chosen, as one key; the preview is of the key
    // it was made for.
    QString periodKey() const;
    void selectorsChanged();
    // Asks when the sheet names another month or community than the ones
    // chosen; false when the operator cancelled. Chooses the sheet's when
    // told to.
    bool takeSheetPeriod(const ReadingSheet::Period &period);
    void showPrices();
    void applyRole();
    void showRowResult();
    QList<QStringList> shownLines() const;
    QList<Billing::OwedBill> noticeBills();
    QList<Billing::SheetHousehold> sheetHouseholds();
    int unknownCount() const;

    Ui::TBillingTab *ui;
    TRowsModel *m_previewRows;
    TGridModel *m_preview;
    TBillingServices m_services;
    QList<Billing::SheetRow> m_sheet;
    QList<Billing::CheckedRow> m_rows;
    QList<int> m_shown;           // the rows of m_rows the preview lists, in order
    QString m_previewKey;         // periodKey() of the preview
};
