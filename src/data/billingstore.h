#pragma once

#include "data/billingcheck.h"
#include "data/householdstore.h"
#include "data/receiptrow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TDemoDM;

// The database side of the month's billing: the households of a reading
// sheet, what the checks need to know of a household, and storing the
// month's bills. Every step throws AppError when a statement fails.
namespace Billing {

// One line of a reading sheet.
struct SheetHousehold
{
    QString cmc;
    QString hh;
    QString hm;
    Households::Readings last;
};

// The households of a community ("" = all), sorted by community and number,
// each with its readings before year nf, month yf
// (Households::previousReadings).
QList<SheetHousehold> readingSheet(TDemoDM &dm, const QString &community, const QString &nf, const QString &yf);

// What the checks need to know of the household for year nf, month yf.
HouseholdFacts factsOf(TDemoDM &dm, const QString &name, const QString &nf, const QString &yf);

// factsOf for the households of a whole sheet, `names` its names in the
// order they are read: on the file the statement is prepared once and run
// again for each name; a server is asked for a group of the sheet's names
// at once (a sheet of 100,000 rows asks 1,000 times). Lives no longer than
// the check it serves.
class FactsReader
{
public:
    FactsReader(TDemoDM &dm, const QString &nf, const QString &yf, const QStringList &names);
    ~FactsReader();
    FactsReader(const FactsReader &) = delete;
    FactsReader &operator=(const FactsReader &) = delete;

    HouseholdFacts read(const QString &name);

private:
    struct Statements;
    QString m_nf;
    QString m_yf;
    std::unique_ptr<Statements> m_statements;
};

// Stores the bills as new current receipts, each with the next free serial
// number of its category, and the household's readings updated as a save
// does; then renumbers the current receipts. All in one transaction:
// when any step fails, nothing is stored, no number is issued and the
// error is thrown. Returns the serial numbers given, in order.
// `progress` (when given) is told after each bill; when it returns false,
// nothing is stored and Cancelled is thrown.
QStringList storeBills(TDemoDM &dm, const QList<ReceiptRow> &bills, const Progress &progress = {});

// Stores opening readings with existing households (number and community
// as they are), all or none.
void storeOpeningReadings(TDemoDM &dm, const QList<std::pair<QString, Households::Readings>> &readings);

// A bill a payment notice goes out for, with what was paid of it (a bill
// paid in part).
struct OwedBill
{
    ReceiptRow row;
    double paid = 0;
};
// The current receipts of year nf, month yf (empty: every month) that are
// unpaid or paid in part, by community, household number and serial number.
QList<OwedBill> owedBills(TDemoDM &dm, const QString &nf, const QString &yf);

} // namespace Billing
