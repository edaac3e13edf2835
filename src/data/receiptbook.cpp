/*
 * Carries out the two acts on stored receipts, voiding and reversing, each checked by its refusal
 * function and then done inside one DbTransaction. voidRefusal and reverseRefusal return the
 * operator's message, or an empty string when the act may go ahead. voidReceipt and reverse run
 * them again inside the transaction, so the check and the changes read the same rows, and throw
 * AppError with the message. Voiding copies the row to p_orderd_del, deletes it, sets the register
 * state and logs it. Reversing stores a negated receipt under a fresh serial, registers it, marks
 * the original, refunds through Payments::refund and logs. Change events are emitted only after
 * the commit.
 */
#include "data/receiptbook.h"

#include "common/apperror.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/householdstore.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "text/datetext.h"

namespace ReceiptBook {

namespace {

// Any value other than Current gives the history table's name, which is put into the copy and
// delete statements.
QString tableName(Receipts::Table table)
{
    return table == Receipts::Table::Current ? Receipts::kCurrentTable : Receipts::kHistoryTable;
}

// The stored receipt, in the current receipts or else the history.
std::optional<std::pair<Receipts::Table, ReceiptRow>> find(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    // Current is tried first, so a receipt present in both tables is taken from the current one.
    for (Receipts::Table t : {Receipts::Table::Current, Receipts::Table::History})
        if (auto row = Receipts::load(dm, t, sjxh, lbmc))
            return std::pair{t, *row};
    return std::nullopt;
}

// The register's state of a stored receipt must still be 已开 for the act
// ("作废", "红冲").
QString stateRefusal(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &act)
{
    // A receipt with no register entry is refused outright, and so is any state other than
    // kIssued, such as one left by an earlier void or reversal; the message names that state.
    const auto entry = NumberRegister::entry(dm, sjxh, lbmc);
    if (!entry)
        return QStringLiteral("收据 %1 不在号码登记中，请先核对数据。").arg(sjxh);
    if (entry->state != NumberRegister::kIssued)
        return QStringLiteral("收据 %1 的状态是“%2”，不能%3。").arg(sjxh, entry->state, act);
    return QString();
}

} // namespace

bool isPaid(TDemoDM &dm, const ReceiptRow &row)
{
    // Either test suffices, so a receipt paid in part with a payment that stands also counts as
    // paid here.
    return row.fkzt == ReceiptTerms::kPaid || Payments::paymentOf(dm, row.sjxh, row.lbmc).has_value();
}

QString voidRefusal(TDemoDM &dm, Receipts::Table table, const QString &sjxh, const QString &lbmc)
{
    // Tests run in order (present in this table, register state issued, not paid, role allowed),
    // and the first failure gives the message.
    const std::optional<ReceiptRow> row = Receipts::load(dm, table, sjxh, lbmc);
    if (!row)
        return QStringLiteral("找不到收据 %1，它可能已被作废或移走。").arg(sjxh);
    if (const QString refused = stateRefusal(dm, sjxh, lbmc, QStringLiteral("作废")); !refused.isEmpty())
        return refused;
    if (isPaid(dm, *row))
        return QStringLiteral("收据 %1 已收款，不能作废；如需更正请红冲。").arg(sjxh);
    const Operators::Operator &op = Operators::current();
    // stateRefusal above has already refused a missing entry, so it is present here; the issuer
    // decides whether the narrower own-receipt permission is enough.
    const auto entry = NumberRegister::entry(dm, sjxh, lbmc);
    const bool own = entry->issuer == op.name;
    const auto action = own ? Operators::Action::VoidOwnReceipt : Operators::Action::VoidAnyReceipt;
    if (!Operators::allows(op.role, action))
        return Operators::refusalText(op.role, action);
    return QString();
}

void voidReceipt(TDemoDM &dm, Receipts::Table table, const QString &sjxh, const QString &lbmc, const QString &reason)
{
    // An empty or blank reason is refused before any transaction is opened.
    if (reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("请填写作废原因。"));
    // A refusal thrown here means the transaction is never committed.
    DbTransaction tx(dm);
    if (const QString refused = voidRefusal(dm, table, sjxh, lbmc); !refused.isEmpty())
        throw AppError(refused);
    // Loaded before the delete, because the log's cost and digest and the household test below
    // still need it.
    const ReceiptRow row = *Receipts::load(dm, table, sjxh, lbmc);
    const TNamedQuery::Binds key{{"sjxh", sjxh}, {"lbmc", lbmc}};
    // Copying must come before the delete; select * carries every column of the row into the
    // deleted receipts.
    dm.qup.run(QStringLiteral("insert into p_orderd_del select * from %1 where sjxh= :sjxh and lbmc= :lbmc")
                   .arg(tableName(table)),
               key);
    dm.qup.run(QStringLiteral("delete from %1 where sjxh= :sjxh and lbmc= :lbmc").arg(tableName(table)), key);
    NumberRegister::setState(dm, sjxh, lbmc, NumberRegister::kVoided, reason.trimmed());
    EventLog::append(dm, EventLog::Kind::kVoid, lbmc, sjxh,
                     {{QStringLiteral("reason"), reason.trimmed()},
                      {QStringLiteral("from"), tableName(table)},
                      {QStringLiteral("cost"), QString::number(TDemoDM::money(row.cost), 'f', 2)},
                      {EventLog::kDigestField, EventLog::receiptDigest(row)}});
    // Only a current receipt's void clears readings, and only when neither table still holds a
    // receipt of the household.
    if (table == Receipts::Table::Current) {
        // A household left without any receipt starts again from readings 0.
        const bool current = Receipts::hasHousehold(dm, Receipts::Table::Current, row.bhh, row.bhmc);
        const bool history = Receipts::hasHousehold(dm, Receipts::Table::History, row.bhh, row.bhmc);
        if (!current && !history)
            Households::clearReadings(dm, row.bhh, row.bhmc);
    }
    // Events go out only after the commit, so listeners never see a rolled-back change.
    tx.commit();
    emit DataEvents().receiptsChanged();
}

QString reverseRefusal(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    const Operators::Operator &op = Operators::current();
    if (!Operators::allows(op.role, Operators::Action::Reverse))
        return Operators::refusalText(op.role, Operators::Action::Reverse);
    // Role first, then the receipt from either table, not itself a reversing receipt, register
    // state issued, paid, and not paid only in part.
    const auto found = find(dm, sjxh, lbmc);
    if (!found)
        return QStringLiteral("找不到收据 %1，它可能已被作废。").arg(sjxh);
    if (!found->second.hcdh.isEmpty())
        return QStringLiteral("收据 %1 是红冲单，不能再红冲。").arg(sjxh);
    if (const QString refused = stateRefusal(dm, sjxh, lbmc, QStringLiteral("红冲")); !refused.isEmpty())
        return refused;
    if (!isPaid(dm, found->second))
        return QStringLiteral("收据 %1 还没有收款，不需要红冲；如有错误可以直接修改或作废。").arg(sjxh);
    // isPaid counts a partly paid receipt as paid, so this test is what refuses it.
    if (found->second.fkzt == ReceiptTerms::kPartlyPaid)
        return QStringLiteral("收据 %1 只收了部分款项，不能红冲；请先撤销它的收款，或收齐后再红冲。").arg(sjxh);
    return QString();
}

ReceiptRow reverse(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &reason, const QDateTime &when)
{
    if (reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("请填写红冲原因。"));
    DbTransaction tx(dm);
    if (const QString refused = reverseRefusal(dm, sjxh, lbmc); !refused.isEmpty())
        throw AppError(refused);
    // reverseRefusal has just found it, so the dereference holds.
    const ReceiptRow original = find(dm, sjxh, lbmc)->second;

    ReceiptRow r = original;
    r.iid = 0;
    r.sjxh = Serials::FreeSerial(dm, lbmc);
    // Each listed amount and usage is negated, with zero kept as 0 rather than becoming -0.0: a
    // cost of 156.10 becomes -156.10, and qtfy 0 stays 0. Fields not listed, such as readings and
    // prices, are copied unchanged.
    for (double ReceiptRow::*m : {&ReceiptRow::cost, &ReceiptRow::jed, &ReceiptRow::jes, &ReceiptRow::qtfy,
                                  &ReceiptRow::fzfy, &ReceiptRow::cjdl, &ReceiptRow::cjdls, &ReceiptRow::bdl,
                                  &ReceiptRow::hbdl, &ReceiptRow::hjdl, &ReceiptRow::shsld, &ReceiptRow::shsls})
        r.*m = r.*m == 0 ? 0 : -(r.*m);
    // A non-empty hcdh is what reverseRefusal tests to refuse reversing a reversing receipt.
    r.hcdh = original.sjxh;
    r.czy = Operators::current().name;
    r.skr = Operators::current().name;
    r.rq = DateText::fromDate(when.date());
    r.fkzt = ReceiptTerms::kPaid;   // the refund is paid out with it
    Receipts::insert(dm, r);
    // Reloaded so that the register and the refund get the row as it was stored.
    const ReceiptRow stored = *Receipts::load(dm, Receipts::Table::Current, r.sjxh, lbmc);
    // The reversing serial is issued before the original is marked reversed with a link to it.
    NumberRegister::issue(dm, stored, NumberRegister::kReversing, original.sjxh);
    NumberRegister::setState(dm, original.sjxh, lbmc, NumberRegister::kReversed, reason.trimmed(), stored.sjxh);
    // The original's positive cost is passed; the refund that comes back gives the amount and
    // methods for the log.
    const Payments::Payment refund = Payments::refund(dm, original.sjxh, stored.sjxh, lbmc, original.cost, when);
    EventLog::append(dm, EventLog::Kind::kReverse, lbmc, original.sjxh,
                     {{QStringLiteral("reason"), reason.trimmed()},
                      {QStringLiteral("by"), stored.sjxh},
                      {QStringLiteral("refund"), QString::number(refund.je, 'f', 2)},
                      {QStringLiteral("method"), refund.skfs},
                      {EventLog::kDigestField, EventLog::receiptDigest(original)}});
    tx.commit();
    emit DataEvents().receiptsChanged();
    emit DataEvents().paymentsChanged();
    return stored;
}

} // namespace ReceiptBook
