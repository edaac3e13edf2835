// The desk (收费台) over a history of 1,000,000 receipts: a household's
// account shown (24 bills owed, 20 of them in the history, with late fees
// by the day), and one act paying a household's 3 bills (no printing).
// Long (the seed takes a while): runs only when named, "desk-1m".
#include "benchcommon.h"
#include "benchdb.h"

#include "data/accountstore.h"
#include "data/demodm.h"
#include "data/receiptterms.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The seed's first household ("东区小区01-1号楼101").
const QString kHousehold = QStringLiteral("东区小区01-1号楼101");

// Seeds the history, makes the first household owe 20 history bills and 4 current ones, seeds 40
// households for the payments, then times an account load and a payment act.
const Bench::Register desk1m(
    QStringLiteral("desk-1m"),
    [] {
        QElapsedTimer seedTime;
        seedTime.start();
        BenchDatabase b;
        const int total = 1000000;
        b.seedHistory(total);
        // Its last 20 bills in the history unpaid, and 4 current ones.
        b.exec(QStringLiteral("update P_ORDERDBAK set fkzt = '未付款' where iid in (select iid from P_ORDERDBAK"
                              " where bhmc = '%1' order by iid desc limit 20)").arg(kHousehold));
        // The 4 current bills are numbered 9000101 to 9000104 for months 01 to 04 of 2025, at 88.8
        // each; with the 20 history bills they make the 24 bills checked below.
        b.exec(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, bhh, cmc, nf, yf, rq, cost, fkzt)"
                              " select printf('9%07d', 100 + m), '销售单', '%1', '01-1-101', '小区01', '2025',"
                              " printf('%02d', m), printf('2025-%02d-05', m), 88.8, '未付款'"
                              " from (select 1 as m union all select 2 union all select 3 union all select 4)")
                   .arg(kHousehold));
        // 40 households owing 3 months each, for the payments.
        b.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 119)"
                              " insert into P_ORDERD(sjxh, lbmc, bhmc, bhh, cmc, nf, yf, rq, cost, fkzt)"
                              " select printf('8%07d', i), '销售单', '付款户' || (i / 3), 'F-' || (i / 3), '小区02', '2025',"
                              " printf('%02d', 1 + i % 3), printf('2025-%02d-05', 1 + i % 3), 50 + i % 3, '未付款' from n"));
        // Refreshes the planner's statistics after the bulk writes, so the timed queries are
        // planned on the seeded sizes.
        b.exec(QStringLiteral("analyze"));
        std::fprintf(stderr, "bench: seeded %d history rows in %.1f s\n", total, seedTime.elapsed() / 1000.0);

        // Late fees by the day, 5 per ten thousand of the amount per day, counted up to the fixed
        // date below.
        AccountCalc::LateFeeRule rule;
        rule.kind = AccountCalc::LateFeeRule::Kind::Daily;
        rule.perTenThousandPerDay = 5;
        const QDate today(2025, 6, 20);
        Accounts::Account shown;
        // Each of the 21 runs reloads the same account; `shown` keeps the last one for the check
        // and the printout.
        const double showMs = Bench::medianMs(21, [&] { shown = Accounts::load(b.dm(), kHousehold, today, rule); });
        std::fprintf(stderr, "bench: account of %s: %lld bills, %.2f owed, %.2f late fees\n", qPrintable(kHousehold),
                     qint64(shown.bills.size()), shown.billsCents / 100.0, shown.lateFeeCents / 100.0);
        if (shown.bills.size() != 24)
            Bench::fail(QStringLiteral("desk-1m: the account shows %1 bills, not 24").arg(shown.bills.size()));
        Bench::report(QStringLiteral("desk: account shown (24 bills)"), showMs);

        // Before each timed act, the second function picks the next seeded household: 付款户0 owes
        // months 01 to 03 at 50, 51 and 52. Only 21 of the 40 households are used, so no household
        // is paid twice.
        int next = 0;
        Accounts::PayOrder order;
        const double payMs = Bench::medianMs(
            21,
            [&] {
                const Accounts::Outcome done = Accounts::pay(b.dm(), order);
                if (done.payments.size() != 3)
                    Bench::fail(QStringLiteral("desk-1m: an act paid %1 bills, not 3").arg(done.payments.size()));
            },
            [&] {
                const QString hm = QStringLiteral("付款户%1").arg(next++);
                // Loaded without a late-fee rule; the order pays exactly what is due, in cash, at
                // 10:00 on the fixed date, and lists every bill's key.
                const Accounts::Account a = Accounts::load(b.dm(), hm, today);
                order = {hm, {}, a.dueCents(), QStringLiteral("现金"), false, QDateTime(today, QTime(10, 0))};
                for (const Accounts::Bill &bill : a.bills)
                    order.keys << bill.key();
            });
        Bench::report(QStringLiteral("desk: payment of 3 bills"), payMs);
    },
    true);

} // namespace
