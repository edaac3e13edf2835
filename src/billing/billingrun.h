#pragma once

#include "billing/readingsheet.h"
#include "data/billingcheck.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDemoDM;

// The month's billing without its window: the checked preview of a filled
// sheet, and the bills of its accepted rows.
namespace BillingRun {

// Reads a filled sheet's file into cells: .csv directly, .xlsx, .xls and
// .ods through the spreadsheet engine. Throws AppError (EngineUnavailable
// when the engine is needed and missing).
QList<QStringList> readCells(const QString &path);

// Writes the cells as a list file at path (.xlsx, .csv, .ods or .xls) the
// safe way of RowSheet::save; false when nothing was written (too many rows,
// or the operator kept an existing file).
bool writeCells(const QString &path, const QList<QStringList> &cells);

// A unit price as the question before the bills names it: at least two
// decimals ("0.52", "3.20", "0.565"); a text that is no number as it is.
QString priceText(const QString &price);

// The sheet's rows, checked against the database for year nf, month yf.
// `progress` as Billing::checkRows takes it (Billing::Cancelled when given up).
QList<Billing::CheckedRow> preview(TDemoDM &dm, const QList<Billing::SheetRow> &rows, const QString &nf,
                                   const QString &yf, const Billing::Progress &progress = {});

// Creates the households of the rows marked unknown (number, name and
// community from the sheet, the sheet's last month's readings as their
// opening readings), all or none, and says so
// (DataEvents().householdsChanged) once committed. A row the household
// cannot be made from (Problem::CannotCreate) is left out. Returns how many.
// `progress` is told of the rows gone through; given up, nothing is created
// and Billing::Cancelled is thrown.
int createUnknownHouseholds(TDemoDM &dm, const QList<Billing::CheckedRow> &rows, const Billing::Progress &progress = {});

// The rows of households that have no receipt at all and whose readings
// are 0, where the sheet gives last month's readings that are not: the
// households whose opening readings the sheet can give.
QList<Billing::CheckedRow> openingCandidates(const QList<Billing::CheckedRow> &rows);
// Stores the sheet's last month's readings of those rows as the
// households' readings, all or none, and says so once committed. Returns
// how many households took them.
int takeOpeningReadings(TDemoDM &dm, const QList<Billing::CheckedRow> &rows);

struct Skipped
{
    int line = 0;
    QString name;
    QString reason;
    QString kind;   // what the summary counts it under (Billing::problemTitle)
};

struct Result
{
    int stored = 0;
    double total = 0;
    QStringList serials;
    QList<Skipped> skipped;

    // "已生成N张收据，合计…元" and the skipped rows counted by kind, each
    // kind with its first kShownPerKind rows and their reasons; the others
    // are in the preview.
    QString summary() const;
};
constexpr int kShownPerKind = 5;

// Stores one unpaid receipt per accepted row (see Billing::storeBills: all
// or none) and, once committed, says so (DataEvents().receiptsChanged). A
// row whose amounts cannot be computed or stored (a price that is not a
// number, an amount too large for its column) is skipped with its reason.
// Throws AppError when storing fails, and before anything is computed when
// a price the rows need is missing (Billing::priceRefusal); nothing is
// stored then. `progress` is told of the bills stored; given up, nothing
// is stored and Billing::Cancelled is thrown.
Result generate(TDemoDM &dm, const QList<Billing::CheckedRow> &rows, const Billing::BillSettings &settings,
                const Billing::Progress &progress = {});

// The checked preview as the billing tab lists it: the column names, and a
// row's cells in their order: line, community, number, name, last and this
// month's electricity, last and this month's water, the check's result
// ("正常" for a clean row), and last the row's mark.
QStringList previewFields();
QStringList previewLine(const Billing::CheckedRow &row);
// The marks: a row that does not become a bill, a row that does but is
// pointed out ("" for a clean row).
inline const QString kSkipped = QStringLiteral("跳过");
inline const QString kHinted = QStringLiteral("提示");

} // namespace BillingRun
