// The month's billing of 2,000 households: a filled reading sheet (as a
// comma-separated file) read, every row checked against the database (six
// months of earlier receipts each), and the 2,000 unpaid bills stored in one
// transaction.
#include "benchcommon.h"
#include "benchdb.h"

#include "billing/billingrun.h"
#include "billing/readingsheet.h"
#include "data/demodm.h"
#include "settings/global.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const Bench::Register billing(QStringLiteral("billing-import-2000"), [] {
    constexpr int kHouseholds = 2000;
    BenchDatabase db;
    TGlobal global{db.dir() + QStringLiteral("/mtrfee.ini")};
    db.addHouseholds(kHouseholds);
    // Six earlier months of every household in the history.
    db.seedBillingHistory(kHouseholds);
    const QByteArray csv = benchReadingSheet(kHouseholds);
    const Billing::BillSettings settings{"2024", "01", "2024-01-31", "0.56", "3.15", "李四", "王五"};
    int stored = 0;
    const double ms = Bench::medianMs(
        5,
        [&] {
            const QList<QStringList> cells = ReadingSheet::parseCsv(csv);
            const QList<Billing::CheckedRow> rows =
                BillingRun::preview(db.dm(), ReadingSheet::rowsOf(cells, ReadingSheet::recognise(cells)), "2024", "01");
            stored = BillingRun::generate(db.dm(), rows, settings).stored;
        },
        [&] {
            db.exec(QStringLiteral("delete from P_ORDERD"));
            db.exec(QStringLiteral("delete from bciidb"));
            db.exec(QStringLiteral("update sjxhb set sjxh=0"));
        });
    Bench::report(QStringLiteral("billing-import-2000 (%1 bills)").arg(stored), ms);
});

} // namespace
