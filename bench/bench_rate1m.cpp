// The collection rate over ten years of history (1,000,000 receipts, as the
// history cases seed them: paid before payments were recorded), of which
// the last year's bills were paid at the desk (a payment row each) and the
// last two months of three households in ten are unpaid: a year of every
// community, a year of one, the whole history, and the chart's twelve
// months. Long (the seed takes a while): runs only when named, "rate-1m".
#include "benchcommon.h"
#include "benchdb.h"

#include "data/collectionrate.h"
#include "data/demodm.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

const Bench::Register rate1m(
    QStringLiteral("rate-1m"),
    [] {
        BenchDatabase b;
        // The year's paid bills with a payment each.
        b.seedArrearsHistory(1000000, {QStringLiteral(
                                          "insert into skjlb(sksj, skr, czy, skfs, je, sjxh, lbmc, fkxh)"
                                          " select nf || '-' || yf || '-20 10:00:00', '管理员', '管理员', '现金', cost,"
                                          " sjxh, lbmc, 1 from P_ORDERDBAK where nf = '2024' and fkzt = '已付款'")});

        struct Case
        {
            const char *name;
            CollectionRate::Filter filter;
        };
        const QList<Case> cases{
            {"rate-1m-year", {202401, 202412, {}}},
            {"rate-1m-year-community", {202401, 202412, QStringLiteral("小区05")}},
            {"rate-1m-all", {0, 0, {}}},
        };
        for (const Case &c : cases) {
            CollectionRate::Report r;
            const double ms = Bench::medianMs(5, [&] { r = CollectionRate::report(b.dm(), c.filter); });
            std::fprintf(stderr, "bench: %s: %lld lines, billed %lld, paid %lld, %s\n", c.name, qint64(r.lines.size()),
                         r.total.billedCents, r.total.paidCents, qPrintable(CollectionRate::rateText(r.total)));
            if (r.lines.isEmpty())
                Bench::fail(QStringLiteral("%1: no lines").arg(QLatin1String(c.name)));
            Bench::report(QString::fromLatin1(c.name), ms);
        }
        QList<CollectionRate::MonthTotal> months;
        const double ms = Bench::medianMs(5, [&] { months = CollectionRate::lastTwelveMonths(b.dm(), 202412, {}); });
        if (months.size() != 12)
            Bench::fail(QStringLiteral("rate-1m-chart: %1 months").arg(months.size()));
        Bench::report(QStringLiteral("rate-1m-chart"), ms);
    },
    true);

} // namespace
