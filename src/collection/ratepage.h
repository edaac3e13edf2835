#pragma once

#include "data/collectionrate.h"

#include <QWidget>
#include <functional>

namespace Ui {
class TRatePage;
}
class TGridModel;
class TRateChart;
class TRowsModel;

// What the page needs from outside; defaults() gives the real ones.
struct TRateServices
{
    // The save dialog of the export: given the preset name, the chosen path
    // ("" when cancelled).
    std::function<QString(const QString &preset)> chooseExportPath;
    // Prints a document rendered by `write` as a PDF (PdfPrint::print);
    // returns the job's number.
    std::function<int(const QString &title, const QString &pdfName, const std::function<void(const QString &)> &write)>
        print;

    // The dialogs are children of parent.
    static TRateServices defaults(QWidget *parent);
};

// "收缴率统计": per community and billing month what was billed (应收),
// what was paid of it (实收), what is outstanding (欠收) and the share paid
// (收缴率), with the months' totals and the grand total
// (CollectionRate::report), and a chart of the last twelve months up to the
// last month asked for. The list exports as .xlsx or .csv and prints as a
// PDF of the title, the table and the chart.
class TRatePage : public QWidget
{
    Q_OBJECT
public:
    explicit TRatePage(QWidget *parent = nullptr);
    ~TRatePage() override;

    // What the list shows (after query()).
    const CollectionRate::Report &report() const { return m_report; }
    // The query the list answers.
    const CollectionRate::Filter &shownFilter() const { return m_filter; }
    TRateChart *chart() const;

    // The operations of the buttons.
    void query();        // 查询
    void exportRows();   // 导出
    void print();        // 打印

    // Re-reads the communities (when the page comes to the front, and after
    // the data changed), and the list when it was queried.
    void reload();
    // reload() when the page is in front; else nothing (it is read again
    // when it comes to the front).
    void reloadIfShown();

    // The filter of the fields. Throws AppError when the first month is
    // after the last.
    CollectionRate::Filter filter() const;

    // Writes the report as shown (title, table, chart) as a PDF file at path.
    void writePdf(const QString &path) const;

    TRateServices &services() { return m_services; }
    void setServices(TRateServices services) { m_services = std::move(services); }

private:
    void showReport(const CollectionRate::Report &report);
    QList<QStringList> exportedRows() const;

    Ui::TRatePage *ui;
    TRowsModel *m_rows;
    TGridModel *m_list;
    TRateServices m_services;
    CollectionRate::Report m_report;
    CollectionRate::Filter m_filter;
    bool m_shown = false;
};
