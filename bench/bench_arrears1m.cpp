// The arrears over ten years of history (1,000,000 receipts, as the history
// cases seed them) of which the last two months of three households in ten
// are unpaid: the whole list, one community, one household over a range.
// Long (the seed takes a while): runs only when named, "arrears-1m".
#include "benchcommon.h"
#include "benchdb.h"

#include "data/demodm.h"
#include "data/paymentstore.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

const Bench::Register arrears1m(
    QStringLiteral("arrears-1m"),
    [] {
        BenchDatabase b;
        b.seedArrearsHistory(1000000);

        for (const ArrearsCase &c : arrearsCases()) {
            Payments::Arrears a;
            const double ms = Bench::medianMs(7, [&] { a = Payments::arrears(b.dm(), c.filter); });
            std::fprintf(stderr, "bench: %s: %lld households, %d receipts, %.2f\n", c.name, qint64(a.lines.size()), a.count,
                         a.total);
            Bench::report(QString::fromLatin1(c.name), ms);
        }
    },
    true);

} // namespace
