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

// Writes the cells as a new workbook at path (.xlsx, .ods or .xls) through
// the spreadsheet engine, the safe way of RowSheet::save; false when nothing
// was written (too many rows, or the operator kept an existing file).
bool writeCells(const QString &path, const QList<QStringList> &cells);

// The sheet's rows, checked against the database for year nf, month yf.
QList<Billing::CheckedRow> preview(TDemoDM &dm, const QList<Billing::SheetRow> &rows, const QString &nf,
                                   const QString &yf);

// Creates the households of the rows marked unknown (number, name and
// community from the sheet, readings 0), all or none, and says so
// (DataEvents().householdsChanged) once committed. Returns how many.
int createUnknownHouseholds(TDemoDM &dm, const QList<Billing::CheckedRow> &rows);

struct Skipped
{
    int line = 0;
    QString name;
    QString reason;
};

struct Result
{
    int stored = 0;
    double total = 0;
    QStringList serials;
    QList<Skipped> skipped;

    // "已生成N张收据，合计…元" with every skipped row and its reason.
    QString summary() const;
};

// Stores one unpaid receipt per accepted row (see Billing::storeBills: all
// or none) and, once committed, says so (DataEvents().receiptsChanged). A
// row whose amounts cannot be computed or stored (a price that is not a
// number, an amount too large for its column) is skipped with its reason.
// Throws AppError when storing fails; nothing is stored then.
Result generate(TDemoDM &dm, const QList<Billing::CheckedRow> &rows, const Billing::BillSettings &settings);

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
