/*
 * Splits a payment over owed bills, oldest first, and works out late fees from a rule. All of it
 * is pure arithmetic on whole cents, with no database access.
 */
#include "data/accountcalc.h"

#include "common/apperror.h"

#include <algorithm>

namespace AccountCalc {

Split allocate(QList<Owed> owed, qint64 cents)
{
    if (cents < 0)
        throw AppError(QStringLiteral("收款金额不能为负数。"));
    // stable_sort keeps bills of the same month in the order the caller gave them.
    std::stable_sort(owed.begin(), owed.end(),
                     [](const Owed &a, const Owed &b) { return std::tie(a.year, a.month) < std::tie(b.year, b.month); });
    Split out;
    qint64 left = cents;
    for (const Owed &o : std::as_const(owed)) {
        if (left == 0)
            break;
        // A bill owing zero or less gets no share and costs nothing.
        if (o.cents <= 0)
            continue;
        const qint64 paid = std::min(left, o.cents);
        // E.g. 150 cents over bills of 100 and 80: 100 settles the first, 50 pays part of the
        // second, and 0 goes to the balance.
        out.shares.append({o.key, paid, paid == o.cents});
        left -= paid;
    }
    out.toBalance = left;
    return out;
}

QDate lateFrom(const LateFeeRule &rule, int year, int month)
{
    // addMonths rolls month 12 over to month 1 of the next year.
    const QDate next = QDate(year, month, 1).addMonths(1);
    if (!next.isValid())
        return QDate();
    // fromDay is clamped to the month's length: fromDay 31 in a 30-day month becomes day 30.
    return QDate(next.year(), next.month(), std::clamp(rule.fromDay, 1, next.daysInMonth()));
}

qint64 lateFee(const LateFeeRule &rule, int year, int month, qint64 owedCents, const QDate &today)
{
    if (rule.kind == LateFeeRule::Kind::Off || owedCents <= 0)
        return 0;
    const QDate from = lateFrom(rule, year, month);
    // An invalid month gives an invalid first day, and so no fee.
    if (!from.isValid() || today < from)
        return 0;
    qint64 fee = 0;
    if (rule.kind == LateFeeRule::Kind::Fixed) {
        fee = rule.fixedCents;
    } else {
        // Both ends count: today on the first day gives 1 day. E.g. 10000 cents owed at rate 5 for
        // 3 days: 10000×5×3 = 150000, plus 5000, divided by 10000 gives 15 cents.
        const qint64 days = from.daysTo(today) + 1;
        // owed × rate / 10,000 × days, rounded half up, in whole numbers.
        fee = (owedCents * rule.perTenThousandPerDay * days + 5000) / 10000;
    }
    // A cap of 0 means no cap.
    if (rule.capCents > 0)
        fee = std::min(fee, rule.capCents);
    return std::max<qint64>(fee, 0);
}

} // namespace AccountCalc
