/*
 * Records, reads and tabulates each payee's daily close. isClosed and requireOpen test for an rjb
 * row of that day and payee. day reads the frozen header from rjb and its per-method rows from
 * rjmx, or works the figures out live from Payments::takings when the day is not closed. close
 * runs closeRefusal, day, the inserts and the event log entry inside one transaction. All of these
 * share dm.qcx, so each function closes it before the next one opens it.
 */
#include "data/dayclose.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/operators.h"

#include <QMap>
#include <QSet>

namespace DayClose {

namespace {

// rq is stored and compared as text, so every write, lookup and range test must use this one
// format; it also sorts in date order.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

bool isClosed(TDemoDM &dm, const QString &payee, const QDate &date)
{
    // The day counts as closed as soon as there is any rjb row for the pair.
    return dm.qcx.count(QStringLiteral("select count(*) as expr1001 from rjb where rq= :rq and skr= :skr"),
                        {{"rq", date.toString(kDateFormat)}, {"skr", payee}})
        > 0;
}

void requireOpen(TDemoDM &dm, const QString &payee, const QString &when)
{
    // A money row with no payee is never blocked.
    if (payee.isEmpty())
        return;
    // The day is the first ten characters of a "yyyy-MM-dd hh:mm:ss" stamp. A stamp that does not
    // parse gives an invalid date and passes without a check.
    const QDate date = QDate::fromString(when.left(10), kDateFormat);
    if (date.isValid() && isClosed(dm, payee, date))
        throw AppError(QStringLiteral("%1 的 %2 已经日结（交款），这一天不能再记收款或退款；更正请在今天做冲销。")
                           .arg(payee, date.toString(kDateFormat)));
}

Day day(TDemoDM &dm, const QString &payee, const QDate &date)
{
    Day d;
    d.date = date;
    d.payee = payee;
    TNamedQuery &q = dm.qcx;
    q.openWith(QStringLiteral("select iid, sj, czy, bs, je from rjb where rq= :rq and skr= :skr"),
               {{"rq", date.toString(kDateFormat)}, {"skr", payee}});
    // A header row means the figures come from the freeze, not from the payments as they stand
    // now.
    if (!q.isEmpty()) {
        d.closed = true;
        const qint64 iid = q.value(QStringLiteral("iid")).toLongLong();
        d.closedAt = q.value(QStringLiteral("sj")).toString();
        d.closedBy = q.value(QStringLiteral("czy")).toString();
        d.count = q.value(QStringLiteral("bs")).toInt();
        // money rounds to four decimals, so 12.345678 becomes 12.3457.
        d.total = TDemoDM::money(q.value(QStringLiteral("je")).toDouble());
        q.close();
        // Ordering by iid returns the method rows in the order close inserted them, which is
        // byMethod's order.
        q.openWith(QStringLiteral("select skfs, bs, je from rjmx where rjid= :id order by iid"), {{"id", iid}});
        for (bool more = q.first(); more; more = q.next())
            d.byMethod.append({q.value(QStringLiteral("skfs")).toString(), q.value(QStringLiteral("bs")).toInt(),
                               TDemoDM::money(q.value(QStringLiteral("je")).toDouble())});
        q.close();
        return d;
    }
    // For a day that is not closed, closed stays false and closedAt and closedBy stay empty.
    q.close();
    const Payments::Takings t = Payments::takings(dm, {date, date, payee});
    d.byMethod = t.byMethod;
    d.count = t.count;
    d.total = t.total;
    return d;
}

QString closeRefusal(TDemoDM &dm, const QString &payee, const QDate &date, const QDate &today)
{
    const Operators::Operator &op = Operators::current();
    if (payee.trimmed().isEmpty())
        return QStringLiteral("请选择收款人。");
    // The name must match exactly. Without AllTakings, a clerk passes only for his own name.
    if (payee != op.name && !Operators::allows(op.role, Operators::Action::AllTakings))
        return QStringLiteral("收费员只能为自己日结；%1 的交款请由本人或财务办理。").arg(payee);
    // Today itself is allowed; an invalid date is refused together with future days.
    if (!date.isValid() || date > today)
        return QStringLiteral("%1 还没到，不能日结。").arg(date.toString(kDateFormat));
    if (isClosed(dm, payee, date))
        return QStringLiteral("%1 的 %2 已经日结过了。").arg(payee, date.toString(kDateFormat));
    return {};
}

Day close(TDemoDM &dm, const QString &payee, const QDate &date, const QDateTime &when)
{
    // The refusal check, the read and the inserts all happen in one transaction. Any throw before
    // commit lets the destructor roll the transaction back.
    DbTransaction tx(dm);
    if (const QString refused = closeRefusal(dm, payee, date, when.date()); !refused.isEmpty())
        throw AppError(refused);
    // The figures are read inside the transaction, so what is inserted is what was checked.
    const Day open = day(dm, payee, date);
    const QString sj = when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    dm.qins.run(QStringLiteral("insert into rjb(rq, skr, sj, czy, bs, je) values(:rq, :skr, :sj, :czy, :bs, :je)"),
                {{"rq", date.toString(kDateFormat)}, {"skr", payee}, {"sj", sj}, {"czy", Operators::current().name},
                 {"bs", open.count}, {"je", TDemoDM::money(open.total)}});
    // The new header's id is found again by max(iid) for the day and payee. The refusal above
    // guarantees it is the only such row.
    const qint64 id = dm.qcx.count(QStringLiteral("select max(iid) as expr1001 from rjb where rq= :rq and skr= :skr"),
                                   {{"rq", date.toString(kDateFormat)}, {"skr", payee}});
    for (const Payments::MethodSum &m : open.byMethod)
        dm.qins.run(QStringLiteral("insert into rjmx(rjid, skfs, bs, je) values(:id, :skfs, :bs, :je)"),
                    {{"id", id}, {"skfs", m.method}, {"bs", m.count}, {"je", TDemoDM::money(m.sum)}});
    // Amounts are logged with two decimals, so 12.3457 is written as "12.35".
    EventLog::Fields content{{QStringLiteral("payee"), payee},
                             {QStringLiteral("day"), date.toString(kDateFormat)},
                             {QStringLiteral("count"), QString::number(open.count)},
                             {QStringLiteral("total"), QString::number(TDemoDM::money(open.total), 'f', 2)}};
    for (const Payments::MethodSum &m : open.byMethod)
        content.append({m.method, QString::number(TDemoDM::money(m.sum), 'f', 2)});
    EventLog::append(dm, QStringLiteral("日结"), QString(), QString(), content);
    tx.commit();
    // The returned day carries the same stamp and operator name that were inserted.
    Day done = open;
    done.closed = true;
    done.closedAt = sj;
    done.closedBy = Operators::current().name;
    return done;
}

Grid grid(TDemoDM &dm, const QDate &from, const QDate &to)
{
    Grid g;
    const Payments::Takings t = Payments::takings(dm, {from, to, {}});
    QMap<QString, QMap<QDate, double>> byPayee;
    for (const Payments::TakingsRow &r : t.rows) {
        const QDate d = QDate::fromString(r.payment.sksj.left(10), kDateFormat);
        // The first payment of a payee on a day creates the cell at zero. Rounding after each
        // addition keeps float drift out of the sums.
        double &cell = byPayee[r.payment.skr][d];
        cell = TDemoDM::money(cell + r.payment.je);
    }
    // QMap keys come back sorted, which gives the payee columns in ascending name order.
    g.payees = byPayee.keys();
    // The range includes both ends. It is empty when from is after to or when from is invalid.
    for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
        g.days << d;
    g.payeeTotals = QList<double>(g.payees.size(), 0);
    // The closed days of the range, read once.
    QSet<QString> closed;
    TNamedQuery &q = dm.qcx;
    // A text comparison is enough here because yyyy-MM-dd sorts the same way as the dates.
    q.openWith(QStringLiteral("select rq, skr from rjb where rq >= :a and rq <= :b"),
               {{"a", from.toString(kDateFormat)}, {"b", to.toString(kDateFormat)}});
    for (bool more = q.first(); more; more = q.next())
        closed.insert(q.value(QStringLiteral("rq")).toString() + QLatin1Char('|') + q.value(QStringLiteral("skr")).toString());
    q.close();
    for (const QDate &d : std::as_const(g.days)) {
        QList<double> row;
        QList<bool> shut;
        double dayTotal = 0;
        for (int p = 0; p < g.payees.size(); ++p) {
            // A day on which the payee took nothing reads as 0.
            const double v = byPayee[g.payees[p]].value(d, 0);
            row << v;
            shut << closed.contains(d.toString(kDateFormat) + QLatin1Char('|') + g.payees[p]);
            dayTotal = TDemoDM::money(dayTotal + v);
            g.payeeTotals[p] = TDemoDM::money(g.payeeTotals[p] + v);
        }
        g.sums << row;
        g.closed << shut;
        g.dayTotals << dayTotal;
        // Each day total is rounded before it is added, so the grand total matches the sum of the
        // rows.
        g.total = TDemoDM::money(g.total + dayTotal);
    }
    return g;
}

} // namespace DayClose
