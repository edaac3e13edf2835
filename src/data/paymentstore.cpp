/*
 * Records money taken against receipts in skjlb. A reversal is a negative row whose yid names the
 * payment it cancels, and a payment stands while no such row names it. Each write inserts the row,
 * recomputes the receipt's fkzt from the sum of its payments, and appends an event-log row. The
 * receipt is looked up first among the current receipts and then among the archived ones. pay()
 * and undo() run their checks and writes in their own transaction. payPart(), reversePart() and
 * refund() write inside the caller's transaction. arrears() and takings() build reports from
 * unions over both receipt tables.
 */
#include "data/paymentstore.h"

#include "common/apperror.h"
#include "data/accountstore.h"
#include "data/dayclose.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "text/datetext.h"
#include "text/naturalorder.h"

#include <QMap>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSet>
#include <algorithm>

namespace Payments {

namespace {

// sksj is stored in this form. Strings compare in time order, so takings() can bound it with date
// strings and undoRefusal() can test the day by prefix.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// NULL yid, jyh and iid read as 0, which the rest of the code treats as "none".
Payment readPayment(const TNamedQuery &q)
{
    Payment p;
    p.sksj = q.value(QStringLiteral("sksj")).toString();
    p.skr = q.value(QStringLiteral("skr")).toString();
    p.skfs = q.value(QStringLiteral("skfs")).toString();
    p.je = q.value(QStringLiteral("je")).toDouble();
    p.sjxh = q.value(QStringLiteral("sjxh")).toString();
    p.lbmc = q.value(QStringLiteral("lbmc")).toString();
    p.iid = q.value(QStringLiteral("iid")).toLongLong();
    p.yid = q.value(QStringLiteral("yid")).toLongLong();
    p.yy = q.value(QStringLiteral("yy")).toString();
    p.czy = q.value(QStringLiteral("czy")).toString();
    p.jyh = q.value(QStringLiteral("jyh")).toLongLong();
    return p;
}

// The receipt's own payments (not reversals) that no reversal names,
// oldest first.
QList<Payment> standingPayments(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    TNamedQuery &q = dm.qcx;
    // `yid is null` leaves out reversal rows, and `not exists` leaves out payments already
    // reversed. Ordering by iid makes last() the newest standing payment.
    q.openWith(QStringLiteral("select * from skjlb p where sjxh= :sjxh and lbmc= :lbmc and yid is null"
                              " and not exists (select 1 from skjlb r where r.yid = p.iid) order by iid"),
               {{"sjxh", sjxh}, {"lbmc", lbmc}});
    QList<Payment> standing;
    for (bool more = q.first(); more; more = q.next())
        standing << readPayment(q);
    q.close();
    return standing;
}

// The table the receipt was found in, so the later fkzt update goes to that same table.
struct Found
{
    QString table;
    double cost = 0;
    QString fkzt;
};

// The receipt among the current receipts, else among the archived ones.
std::optional<Found> findReceipt(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    // The current table is searched first, so a receipt present in both tables resolves to the
    // current one.
    for (const QString &table : {Receipts::kCurrentTable, Receipts::kHistoryTable}) {
        TNamedQuery &q = dm.qcx;
        q.openWith(QStringLiteral("select cost, fkzt from %1 where sjxh= :sjxh and lbmc= :lbmc ").arg(table),
                   {{"sjxh", sjxh}, {"lbmc", lbmc}});
        std::optional<Found> found;
        if (!q.isEmpty())
            found = Found{table, q.value(QStringLiteral("cost")).toDouble(), q.value(QStringLiteral("fkzt")).toString()};
        q.close();
        if (found)
            return found;
    }
    return std::nullopt;
}

qint64 insertPayment(TDemoDM &dm, Payment &p)
{
    // A payment's ordinal among the receipt's payments (a reversal has none
    // of its own: the column's 1 is not looked at).
    const qint64 ordinal = p.yid ? 1
                                 : 1 + dm.qcx.count(QStringLiteral("select count(*) as expr1001 from skjlb where sjxh= :sjxh"
                                                                   " and lbmc= :lbmc and yid is null"),
                                                    {{"sjxh", p.sjxh}, {"lbmc", p.lbmc}});
    // The operator is always the session's, whatever the caller put in czy.
    p.czy = Operators::current().name;
    // A payment from the prepaid balance skips the day-close check. Every other method must pass
    // DayClose::requireOpen for its payee and time before anything is written.
    if (p.skfs != Accounts::kBalanceMethod)
        DayClose::requireOpen(dm, p.skr, p.sksj);
    // Zero yid and jyh and an empty reason are stored as NULL. fkxh is the ordinal, which counts
    // earlier payments even if reversed: with two earlier non-reversal rows it is 3.
    dm.qins.run(QStringLiteral("insert into skjlb(sksj, skr, czy, skfs, je, sjxh, lbmc, yid, yy, fkxh, jyh)"
                               " values(:sksj, :skr, :czy, :skfs, :je, :sjxh, :lbmc, :yid, :yy, :fkxh, :jyh)"),
                {{"sksj", p.sksj}, {"skr", p.skr}, {"czy", Operators::current().name}, {"skfs", p.skfs}, {"je", TDemoDM::money(p.je)}, {"sjxh", p.sjxh},
                 {"lbmc", p.lbmc}, {"yid", p.yid ? QVariant(p.yid) : QVariant()},
                 {"yy", p.yy.isEmpty() ? QVariant() : QVariant(p.yy)}, {"fkxh", ordinal},
                 {"jyh", p.jyh ? QVariant(p.jyh) : QVariant()}});
    // The largest key after the insert is taken as the new row's iid.
    return dm.qcx.count(QStringLiteral("select max(iid) as expr1001 from skjlb"));
}

// The log row of a payment or its reversal, with the receipt's digest as it
// now stands.
void logPayment(TDemoDM &dm, const QString &kind, const Payment &p, const QString &table)
{
    EventLog::Fields content{{QStringLiteral("payment"), QString::number(p.iid)},
                             {QStringLiteral("method"), p.skfs},
                             {QStringLiteral("amount"), QString::number(TDemoDM::money(p.je), 'f', 2)},
                             {QStringLiteral("time"), p.sksj}};
    if (p.yid)
        content.append({QStringLiteral("reverses"), QString::number(p.yid)});
    if (!p.yy.isEmpty())
        content.append({QStringLiteral("reason"), p.yy});
    // A digest is added only when a table is given and the receipt still loads there.
    // reversePart() passes an empty table when the receipt is gone.
    if (!table.isEmpty()) {
        const auto row = Receipts::load(dm, table == Receipts::kCurrentTable ? Receipts::Table::Current
                                                                               : Receipts::Table::History,
                                        p.sjxh, p.lbmc);
        if (row)
            content.append({EventLog::kDigestField, EventLog::receiptDigest(*row)});
    }
    EventLog::append(dm, kind, p.lbmc, p.sjxh, content);
}

QString sumText(double value)
{
    return QString::number(TDemoDM::money(value), 'f', 2);
}

// What the receipt's payments add up to (reversals count negative).
double paidOf(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    // Reversal rows are negative, so a payment and its reversal cancel out. With no rows, coalesce
    // makes the sum 0.
    TNamedQuery &q = dm.qcx;
    q.openWith(QStringLiteral("select coalesce(sum(je), 0) as paid from skjlb where sjxh= :sjxh and lbmc= :lbmc"),
               {{"sjxh", sjxh}, {"lbmc", lbmc}});
    const double paid = q.isEmpty() ? 0 : q.value(QStringLiteral("paid")).toDouble();
    q.close();
    return TDemoDM::money(paid);
}

// Gives the receipt of the table the state its payments make: paid when they
// reach its amount, paid in part, or unpaid.
void settleState(TDemoDM &dm, const Found &found, const QString &sjxh, const QString &lbmc)
{
    // Both sides are rounded before comparing. With cost 120.00, payments of 50.00 give partly
    // paid; 120.00 gives paid; after the only 50.00 is reversed, 0 gives unpaid.
    const double paid = paidOf(dm, sjxh, lbmc);
    const QString state = paid >= TDemoDM::money(found.cost) ? ReceiptTerms::kPaid
        : paid > 0                                          ? ReceiptTerms::kPartlyPaid
                                                            : ReceiptTerms::kUnpaid;
    dm.qup.run(QStringLiteral("update %1 set fkzt= :state where sjxh= :sjxh and lbmc= :lbmc").arg(found.table),
               {{"state", state}, {"sjxh", sjxh}, {"lbmc", lbmc}});
    // Anything but exactly one updated row throws, so the enclosing transaction is left
    // uncommitted along with the payment row just inserted.
    if (dm.qup.rowsAffected() != 1)
        throw AppError(QStringLiteral("收据 %1 的付款状态没能改为%2，收款没有记录。").arg(sjxh, state));
}

} // namespace

// The order matters: refund() uses the first entry for cash, and takings() lists its method sums
// in this order.
const QStringList &methods()
{
    static const QStringList list{QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝"),
                                  QStringLiteral("银行转账")};
    return list;
}

QString monthText(const QString &nf, const QString &yf)
{
    return DateText::monthText(nf, yf);
}

std::optional<Payment> paymentOf(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    const QList<Payment> standing = standingPayments(dm, sjxh, lbmc);
    if (standing.isEmpty())
        return std::nullopt;
    return standing.last();
}

// Amounts are summed in cents to keep decimals exact: 30.10 plus 20.20 gives 3010 + 2020 = 5050,
// or 50.50. The payee falls back to the operator when skr is empty. Nothing standing, or a net of
// zero or less, gives nullopt. whole stays false when the receipt cannot be found.
std::optional<Received> received(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    Received r;
    qint64 cents = 0;
    for (const Payment &p : standingPayments(dm, sjxh, lbmc)) {
        cents += qRound64(p.je * 100);
        r.sksj = p.sksj;
        r.skr = p.skr.isEmpty() ? p.czy : p.skr;
        if (!r.skfs.contains(p.skfs))
            r.skfs << p.skfs;
    }
    if (cents <= 0)
        return std::nullopt;
    r.je = double(cents) / 100.0;
    const auto found = findReceipt(dm, sjxh, lbmc);
    r.whole = found && cents >= qRound64(found->cost * 100);
    return r;
}

// An empty result means the payment may be taken. A partly paid receipt accepts more unless its
// register entry is no longer issued. Otherwise the checks run in order: an existing standing
// payment, a receipt that cannot be found, a register state, and finally fkzt must be unpaid.
QString refusal(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    const auto found = findReceipt(dm, sjxh, lbmc);
    if (found && found->fkzt == ReceiptTerms::kPartlyPaid) {
        if (const auto entry = NumberRegister::entry(dm, sjxh, lbmc); entry && entry->state != NumberRegister::kIssued)
            return QStringLiteral("收据 %1 的状态是“%2”，不能收款。").arg(sjxh, entry->state);
        return {};
    }
    if (const auto done = paymentOf(dm, sjxh, lbmc))
        return QStringLiteral("收据 %1 已由%2于 %3 收款（%4，%5 元），不能重复收款。")
            .arg(sjxh, done->skr.isEmpty() ? done->czy : done->skr, done->sksj, done->skfs, sumText(done->je));
    if (!found)
        return QStringLiteral("找不到收据 %1，它可能已被作废。").arg(sjxh);
    if (const auto entry = NumberRegister::entry(dm, sjxh, lbmc); entry && entry->state != NumberRegister::kIssued)
        return QStringLiteral("收据 %1 的状态是“%2”，不能收款。").arg(sjxh, entry->state);
    if (found->fkzt != ReceiptTerms::kUnpaid)
        return QStringLiteral("收据 %1 的付款状态是“%2”，不是未付款的收据，不能收款。").arg(sjxh, found->fkzt);
    return {};
}

Payment pay(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &method, const QDateTime &when)
{
    // The role and the method are checked before the transaction opens.
    Operators::require(Operators::current(), Operators::Action::TakePayment);
    if (!methods().contains(method))
        throw AppError(QStringLiteral("收款方式“%1”无效，请选择%2。").arg(method, methods().join(QStringLiteral("、"))));
    DbTransaction tx(dm);
    if (const QString refused = refusal(dm, sjxh, lbmc); !refused.isEmpty())
        throw AppError(refused);
    const auto found = findReceipt(dm, sjxh, lbmc);
    // found cannot be empty here, because refusal() returns a text whenever the receipt is not
    // found. With cost 100.00 and 40.00 already paid, owed is 60.00 and payPart() receives 6000
    // cents.
    const double owed = TDemoDM::money(found->cost - paidOf(dm, sjxh, lbmc));
    if (owed <= 0)
        throw AppError(QStringLiteral("收据 %1 已经收齐，不能重复收款。").arg(sjxh));
    // jyh 0 marks a payment that is not part of a desk-wide collection.
    const Payment p = payPart(dm, sjxh, lbmc, qRound64(owed * 100), method, when, 0);
    tx.commit();
    return p;
}

// There is no role check and no transaction of its own; the caller provides both. The current
// operator is recorded as the payee.
Payment payPart(TDemoDM &dm, const QString &sjxh, const QString &lbmc, qint64 cents, const QString &method,
                const QDateTime &when, qint64 jyh)
{
    const auto found = findReceipt(dm, sjxh, lbmc);
    if (!found)
        throw AppError(QStringLiteral("找不到收据 %1，它可能已被作废。").arg(sjxh));
    // Fields are positional: iid and yid are 0, czy and the reason are empty, and insertPayment()
    // then fills czy.
    Payment p{when.toString(kTimeFormat), Operators::current().name, method, TDemoDM::money(double(cents) / 100.0),
              sjxh, lbmc, 0, 0, {}, {}, jyh};
    p.iid = insertPayment(dm, p);
    settleState(dm, *found, sjxh, lbmc);
    logPayment(dm, EventLog::Kind::kPayment, p, found->table);
    return p;
}

// The reversal keeps the original's payee and method, so it counts against the same takings. Its
// amount is negated and yid names the original. If the receipt can no longer be found, fkzt is
// left as it is and the log row has no digest.
Payment reversePart(TDemoDM &dm, qint64 iid, const QString &reason, const QDateTime &when, qint64 jyh)
{
    const Payment original = *paymentById(dm, iid);
    Payment r{when.toString(kTimeFormat), original.skr, original.skfs, -original.je, original.sjxh,
              original.lbmc, 0, original.iid, reason, {}, jyh};
    r.iid = insertPayment(dm, r);
    const auto found = findReceipt(dm, original.sjxh, original.lbmc);
    if (found)
        settleState(dm, *found, original.sjxh, original.lbmc);
    logPayment(dm, EventLog::Kind::kUndoPayment, r, found ? found->table : QString());
    return r;
}

std::optional<Payment> paymentById(TDemoDM &dm, qint64 iid)
{
    TNamedQuery &q = dm.qcx;
    q.openWith(QStringLiteral("select * from skjlb where iid= :iid"), {{"iid", iid}});
    std::optional<Payment> p;
    if (!q.isEmpty())
        p = readPayment(q);
    q.close();
    return p;
}

// The checks run in this order: missing row, reversal row, part of a desk collection, already
// reversed, register state, then role. UndoAnyPayment passes any payment. UndoOwnPayment passes
// only a payment whose payee is this operator and whose sksj begins with today's yyyy-MM-dd.
QString undoRefusal(TDemoDM &dm, qint64 iid, const QDate &today)
{
    const std::optional<Payment> p = paymentById(dm, iid);
    if (!p)
        return QStringLiteral("找不到这笔收款记录。");
    // A negative amount also counts as a reversal. This covers refund rows written with yid 0.
    if (p->yid != 0 || p->je < 0)
        return QStringLiteral("这是一笔冲销记录（%1），不能再撤销。").arg(p->yy);
    if (p->jyh != 0)
        return QStringLiteral("这笔收款是收费台一次收款的一部分，只能整笔撤销。");
    if (dm.qcx.count(QStringLiteral("select count(*) as expr1001 from skjlb where yid= :iid"), {{"iid", iid}}) > 0)
        return QStringLiteral("收据 %1 的这笔收款已经撤销或红冲过了。").arg(p->sjxh);
    if (const auto entry = NumberRegister::entry(dm, p->sjxh, p->lbmc); entry && entry->state != NumberRegister::kIssued)
        return QStringLiteral("收据 %1 的状态是“%2”，它的收款不能撤销。").arg(p->sjxh, entry->state);
    const Operators::Operator &op = Operators::current();
    if (Operators::allows(op.role, Operators::Action::UndoAnyPayment))
        return QString();
    if (!Operators::allows(op.role, Operators::Action::UndoOwnPayment))
        return Operators::refusalText(op.role, Operators::Action::UndoOwnPayment);
    if (p->skr != op.name || !p->sksj.startsWith(today.toString(QStringLiteral("yyyy-MM-dd"))))
        return QStringLiteral("收费员只能撤销自己当天收的款；这笔收款由%1于%2收取，请找财务撤销。").arg(p->skr, p->sksj);
    return QString();
}

Payment undo(TDemoDM &dm, qint64 iid, const QString &reason, const QDateTime &when)
{
    // The trimmed reason must not be empty. The date of `when` serves as "today" for the
    // own-payment rule.
    if (reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("请填写撤销收款的原因。"));
    DbTransaction tx(dm);
    if (const QString refused = undoRefusal(dm, iid, when.date()); !refused.isEmpty())
        throw AppError(refused);
    const Payment r = reversePart(dm, iid, reason.trimmed(), when, 0);
    tx.commit();
    return r;
}

// Runs inside the caller's transaction and checks no role. Each refund row is written under the
// reversing receipt, but its yid names the original payment, so that payment stops standing. The
// returned total sums the rows, joins their methods, and carries the last row's iid.
Payment refund(TDemoDM &dm, const QString &originalSjxh, const QString &reversingSjxh, const QString &lbmc,
               double amount, const QDateTime &when)
{
    // The payments that stand: each is refunded as it was taken.
    const QList<Payment> standing = standingPayments(dm, originalSjxh, lbmc);
    const QString reason = QStringLiteral("红冲 No.%1").arg(originalSjxh);
    if (standing.isEmpty()) {
        // Paid before payments were recorded: the whole amount, in cash,
        // against the operator who reverses it.
        Payment r{when.toString(kTimeFormat), Operators::current().name, methods().first(), -TDemoDM::money(amount),
                  reversingSjxh, lbmc, 0, 0, reason, {}, 0};
        r.iid = insertPayment(dm, r);
        return r;
    }
    // The total names the first standing payment's payee.
    Payment total{when.toString(kTimeFormat), standing.first().skr, {}, 0, reversingSjxh, lbmc, 0, 0, reason, {}, 0};
    QStringList ways;
    QString household;
    for (const Payment &original : std::as_const(standing)) {
        // Like a payment's reversal, the refund counts against the takings
        // the payment counted in; the operator who made it is recorded with it.
        Payment r{when.toString(kTimeFormat), original.skr, original.skfs, -original.je, reversingSjxh, lbmc, 0,
                  original.iid, reason, {}, 0};
        r.iid = insertPayment(dm, r);
        if (original.skfs == Accounts::kBalanceMethod) {
            // The household is read once from the reversing receipt in the current table and
            // reused for every balance payment.
            if (household.isEmpty()) {
                TNamedQuery &h = dm.qcx;
                h.openWith(QStringLiteral("select bhmc from %1 where sjxh= :sjxh and lbmc= :lbmc")
                               .arg(Receipts::kCurrentTable),
                           {{"sjxh", reversingSjxh}, {"lbmc", lbmc}});
                household = h.isEmpty() ? QString() : h.value(QStringLiteral("bhmc")).toString();
                h.close();
            }
            // The original's positive amount goes back to the household's balance, in cents.
            Accounts::returnToBalance(dm, household, qRound64(original.je * 100), originalSjxh, lbmc, r.iid, when, reason);
        }
        total.je = TDemoDM::money(total.je + r.je);
        if (!ways.contains(r.skfs))
            ways << r.skfs;
        total.iid = r.iid;
    }
    total.skfs = ways.join(QStringLiteral("、"));
    return total;
}

// Four selects are joined with union all: unpaid rows and partly paid rows, for each of the
// current and history tables. Every bound name gets that part's suffix so the names stay unique. A
// community filter, for example, binds cmc_c, cmc_cp, cmc_h and cmc_hp.
Arrears arrears(TDemoDM &dm, const ArrearsFilter &filter)
{
    // A household's debt is listed (and filtered) under the community it
    // belongs to now: a household moved to another community takes its
    // unpaid bills along in the list, while the stored receipts keep the
    // community they were issued under. A receipt of no stored household
    // stays under its own.
    static const QString kCommunityNow =
        QStringLiteral("coalesce((select h.cmc from hhb h where h.hm = r.bhmc and h.cmc <> '' order by h.iid limit 1), r.cmc)");
    TNamedQuery::Binds binds;
    QString pattern = filter.household;
    // The backslash is escaped first; otherwise the backslashes added for % and _ would be
    // doubled. The household text is then matched literally inside %…% with escape '\'.
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // A year Y and month M give Y*100+M, so periods order numerically and compare with fromPeriod
    // and toPeriod.
    const QString periodExpr = QStringLiteral("(cast(nf as integer) * 100 + cast(yf as integer))");
    // The condition for one of the two tables; its parameters carry the
    // table's own suffix. fkzt is compared with the literal the partial
    // indexes state (a bound value would not let SQLite use them), so only
    // the unpaid receipts are read.
    const auto where = [&](const QString &suffix, const QString &state) {
        // A bill of 0.00 (an opening month, say) asks nothing of anyone.
        QString w = QStringLiteral(" where fkzt = '%1' and round(cost, 2) <> 0").arg(state);
        const auto add = [&](const QString &condition, const QString &name, const QVariant &value) {
            w += QStringLiteral(" and ") + QString(condition).replace(QStringLiteral(":p"), QLatin1Char(':') + name + suffix);
            binds.append({name + suffix, value});
        };
        if (!filter.cmc.isEmpty())
            add(kCommunityNow + QStringLiteral(" = :p"), QStringLiteral("cmc"), filter.cmc);
        if (!filter.household.isEmpty()) {
            // This opens a parenthesis that the like clause below closes. A receipt matches if its
            // number equals the text or its name contains it.
            add(QStringLiteral("(bhh= :p"), QStringLiteral("bhh"), filter.household);
            w += QStringLiteral(" or bhmc like :bhmc%1 escape '\\')").arg(suffix);
            binds.append({QStringLiteral("bhmc") + suffix, QStringLiteral("%") + pattern + QStringLiteral("%")});
        }
        if (filter.fromPeriod > 0)
            add(periodExpr + QStringLiteral(" >= :p"), QStringLiteral("p1"), filter.fromPeriod);
        if (filter.toPeriod > 0)
            add(periodExpr + QStringLiteral(" <= :p"), QStringLiteral("p2"), filter.toPeriod);
        return w;
    };
    // A bill paid in part owes what its payments leave of it.
    const QString paid = QStringLiteral("(select coalesce(sum(p.je), 0) from skjlb p where p.sjxh = r.sjxh and p.lbmc = r.lbmc)");
    const QString cols = QStringLiteral("select %3 as cmc, bhh, bhmc, nf, yf, sjxh, lbmc, %4 as owed, cost, %1 as archived,"
                                         " cast(nf as integer) as nfi, cast(yf as integer) as yfi from %2 r");
    QStringList parts;
    for (const auto &[table, archived, suffix] :
         {std::tuple{Receipts::kCurrentTable, QStringLiteral("0"), QStringLiteral("_c")},
          std::tuple{Receipts::kHistoryTable, QStringLiteral("1"), QStringLiteral("_h")}}) {
        // An unpaid receipt owes its whole cost. A partly paid one owes cost minus its payments,
        // and its names carry the extra "p" suffix.
        parts << cols.arg(archived, table, kCommunityNow, QStringLiteral("cost")) + where(suffix, ReceiptTerms::kUnpaid);
        parts << cols.arg(archived, table, kCommunityNow, QStringLiteral("cost - ") + paid)
                + where(suffix + QStringLiteral("p"), ReceiptTerms::kPartlyPaid);
    }
    // Rows of one household come out consecutively, which the grouping loop below depends on.
    const QString sql = parts.join(QStringLiteral(" union all ")) + QStringLiteral(" order by cmc, bhh, bhmc, nfi, yfi, sjxh");

    Arrears out;
    TNamedQuery &q = dm.qsq;
    q.openWith(sql, binds);
    QSet<int> periods;
    for (bool more = q.first(); more; more = q.next()) {
        // The row read once: a look-up by name reads the whole row each time.
        const QSqlRecord rec = q.model()->record(q.row());
        const QString cmc = rec.value(QStringLiteral("cmc")).toString();
        const QString bhh = rec.value(QStringLiteral("bhh")).toString();
        const QString bhmc = rec.value(QStringLiteral("bhmc")).toString();
        const double billed = TDemoDM::money(rec.value(QStringLiteral("cost")).toDouble());
        const double owed = TDemoDM::money(rec.value(QStringLiteral("owed")).toDouble());
        // An unpaid row always has owed equal to billed, so only partly paid rows can be skipped
        // here.
        if (owed != billed && owed <= 0)   // paid in part, yet nothing left (the state lags)
            continue;
        // A new line starts whenever the community, number or name changes; this relies on the SQL
        // order.
        if (out.lines.isEmpty() || out.lines.last().cmc != cmc || out.lines.last().bhh != bhh
            || out.lines.last().bhmc != bhmc) {
            out.lines.append(ArrearsLine{cmc, bhh, bhmc, 0, 0, {}});
            periods.clear();
        }
        ArrearsLine &line = out.lines.last();
        UnpaidReceipt r{rec.value(QStringLiteral("sjxh")).toString(), rec.value(QStringLiteral("lbmc")).toString(),
                        rec.value(QStringLiteral("nf")).toString(),   rec.value(QStringLiteral("yf")).toString(),
                        owed, billed, owed != billed, rec.value(QStringLiteral("archived")).toInt() != 0};
        const int p = period(r.nf.toInt(), r.yf.toInt());
        // Months are counted once per distinct nf/yf, so two receipts of the same month add one
        // month.
        if (!periods.contains(p)) {
            periods.insert(p);
            ++line.months;
        }
        line.sum = TDemoDM::money(line.sum + r.cost);
        out.total = TDemoDM::money(out.total + r.cost);
        ++out.count;
        line.receipts.append(r);
    }
    q.close();
    // Household numbers as people read them: "2-101" before "10-202".
    std::stable_sort(out.lines.begin(), out.lines.end(), [](const ArrearsLine &a, const ArrearsLine &b) {
        if (a.cmc != b.cmc)
            return a.cmc < b.cmc;
        if (const int c = NaturalOrder::compare(a.bhh, b.bhh); c != 0)
            return c < 0;
        return a.bhmc < b.bhmc;
    });
    return out;
}

// Payments not made from the balance come from skjlb, and balance movements that moved money come
// from zhmx. Both are joined to either receipt table for the household. Movements count the late
// fee in their amount and fall back to hhb by household name.
Takings takings(TDemoDM &dm, const TakingsFilter &filter)
{
    // The bills' payments in money, then the balance's rows that moved
    // money (a row of the balance has no payment key of its own: iid 0).
    QString payments = QStringLiteral(
        "select p.iid, p.sksj, p.skr, p.czy, p.skfs, p.je, p.sjxh, p.lbmc, p.yid, p.yy, p.jyh,"
        " coalesce(c.cmc, h.cmc) as cmc, coalesce(c.bhh, h.bhh) as bhh, coalesce(c.bhmc, h.bhmc) as bhmc,"
        " coalesce(c.nf, h.nf) as nf, coalesce(c.yf, h.yf) as yf, '' as kind, 0 as later"
        " from skjlb p"
        " left join P_ORDERD c on c.sjxh = p.sjxh and c.lbmc = p.lbmc"
        " left join P_ORDERDBAK h on h.sjxh = p.sjxh and h.lbmc = p.lbmc"
        " where p.sksj >= :t1 and p.sksj < :t2 and p.skfs <> :balance");
    QString movements = QStringLiteral(
        "select 0 as iid, m.sj as sksj, m.skr, m.czy, m.skfs, m.je + m.znj as je, coalesce(m.sjxh, '') as sjxh,"
        " coalesce(m.lbmc, '') as lbmc, m.yid, m.yy, m.jyh,"
        " coalesce(c.cmc, h.cmc, (select x.cmc from hhb x where x.hm = m.hm order by x.iid limit 1)) as cmc,"
        " coalesce(c.bhh, h.bhh, (select x.hh from hhb x where x.hm = m.hm order by x.iid limit 1)) as bhh,"
        " m.hm as bhmc, coalesce(c.nf, h.nf, '') as nf, coalesce(c.yf, h.yf, '') as yf, m.lx as kind, 1 as later"
        " from zhmx m"
        " left join P_ORDERD c on c.sjxh = m.sjxh and c.lbmc = m.lbmc"
        " left join P_ORDERDBAK h on h.sjxh = m.sjxh and h.lbmc = m.lbmc"
        " where m.sj >= :t1 and m.sj < :t2 and m.skfs is not null and m.skfs <> :balance");
    // The range is half-open: t2 is the day after `to`, so any time on the last day, such as "…
    // 23:59:59", still sorts below it.
    TNamedQuery::Binds binds{{"t1", filter.from.toString(QStringLiteral("yyyy-MM-dd"))},
                             {"t2", filter.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))},
                             {"balance", Accounts::kBalanceMethod}};
    // One payee value is bound and used by both selects.
    if (!filter.payee.isEmpty()) {
        payments += QStringLiteral(" and p.skr= :skr");
        movements += QStringLiteral(" and m.skr= :skr");
        binds.append({QStringLiteral("skr"), filter.payee});
    }
    // An act's balance rows after its payments.
    const QString sql = payments + QStringLiteral(" union all ") + movements
        + QStringLiteral(" order by sksj, later, iid");

    Takings out;
    QMap<QString, MethodSum> sums;
    TNamedQuery &q = dm.qsq;
    q.openWith(sql, binds);
    for (bool more = q.first(); more; more = q.next()) {
        TakingsRow row{readPayment(q),
                       q.value(QStringLiteral("cmc")).toString(),
                       q.value(QStringLiteral("bhh")).toString(),
                       q.value(QStringLiteral("bhmc")).toString(),
                       q.value(QStringLiteral("nf")).toString(),
                       q.value(QStringLiteral("yf")).toString(),
                       q.value(QStringLiteral("kind")).toString()};
        if (row.kind.isEmpty())
            row.kind = QStringLiteral("收款");
        // Reversal rows count and sum under their method too, so a method's sum is its net.
        MethodSum &m = sums[row.payment.skfs];
        m.method = row.payment.skfs;
        ++m.count;
        m.sum = TDemoDM::money(m.sum + row.payment.je);
        ++out.count;
        out.total = TDemoDM::money(out.total + row.payment.je);
        out.rows.append(row);
    }
    q.close();
    // Methods in the methods() list come first, in its order. Any other method follows in the
    // map's key order.
    for (const QString &m : methods())
        if (sums.contains(m))
            out.byMethod.append(sums.take(m));
    for (const MethodSum &rest : std::as_const(sums))  // methods of older records, if any
        out.byMethod.append(rest);
    return out;
}

} // namespace Payments
