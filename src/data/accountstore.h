#pragma once

#include "data/accountcalc.h"
#include "data/paymentstore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TDemoDM;

// A household's account at the desk (收费台): its bills still owed, the
// late fees on them, its prepaid balance, and the acts that change them.
//
// The books: a bill is a receipt; what pays it is a payment row (skjlb),
// out of money or out of the balance (method kBalanceMethod). Every
// movement of the balance and every late fee settled is a row of zhmx; the
// balance is the sum of their je. One 确定 at the desk is one act (skjyb):
// the amount tendered and the change given back, and every row it wrote
// names it. No row is ever changed: a correction is a reversing row.
// The household is named by its name, as its receipts are.
namespace Accounts {

// The kinds of the balance's rows (zhmx.lx). A reversal keeps the kind of
// the row it reverses and names it (yid).
inline const QString kPrepay = QStringLiteral("预存");
inline const QString kChangeKept = QStringLiteral("找零结余");
inline const QString kBalanceUse = QStringLiteral("余额抵扣");
inline const QString kLateFee = QStringLiteral("滞纳金");
inline const QString kWaiver = QStringLiteral("减免");
inline const QString kRefund = QStringLiteral("退款");
inline const QString kReturned = QStringLiteral("红冲退回");   // a reversed bill's share paid out of the balance, back to it

// The method of a bill's payment out of the balance: no money changes
// hands, so it counts in no takings.
inline const QString kBalanceMethod = QStringLiteral("余额");

struct Bill
{
    QString sjxh;
    QString lbmc;
    QString nf;
    QString yf;
    QString fkzt;
    bool archived = false;
    qint64 costCents = 0;
    qint64 paidCents = 0;
    qint64 owedCents = 0;
    qint64 lateFeeCents = 0;   // still due on it today (after what was paid or waived)
    QString key() const { return sjxh + QLatin1Char('|') + lbmc; }
};

struct Account
{
    QString hm;
    QString hh;
    QString cmc;
    QList<Bill> bills;          // owed, oldest first (year, month, number)
    qint64 billsCents = 0;      // owed on the bills
    qint64 lateFeeCents = 0;    // late fees due
    qint64 balanceCents = 0;    // prepaid
    qint64 totalCents() const { return billsCents + lateFeeCents; }
    // What is left to pay once the balance has paid what it can.
    qint64 dueCents() const { return std::max<qint64>(0, totalCents() - balanceCents); }
};

// The office's late fee rule (off until an office sets it).
AccountCalc::LateFeeRule lateFeeRule(TDemoDM &dm);
// Stores it as the office's: the role must be allowed to change prices.
void storeLateFeeRule(TDemoDM &dm, const AccountCalc::LateFeeRule &rule);
// Why the rule cannot be stored ("" when it can).
QString ruleRefusal(const AccountCalc::LateFeeRule &rule);

// Whether the office has new bills paid out of the households' balances as
// they are made (off until an office sets it), and setting it (the role
// must be allowed to change prices).
bool billsFromBalance(TDemoDM &dm);
void storeBillsFromBalance(TDemoDM &dm, bool on);

// In the caller's transaction (the month's billing): pays each of the new
// bills, given by key, whose household has a balance, out of that balance,
// as one act a household by the session's operator; no money changes hands.
// Nothing when the office does not have it so. Returns how many bills were
// paid in full or in part.
int payNewBillsFromBalance(TDemoDM &dm, const QList<std::pair<QString, QString>> &householdAndKey, const QDateTime &when);

// The household's account on `today`, with the office's late fee rule.
// A household without bills or rows has an empty account (no error): it
// may prepay.
Account load(TDemoDM &dm, const QString &hm, const QDate &today);
// The same with a rule of the caller's (tests, the bench).
Account load(TDemoDM &dm, const QString &hm, const QDate &today, const AccountCalc::LateFeeRule &rule);

struct PayOrder
{
    QString hm;
    QStringList keys;          // Bill::key() of the bills ticked; none: the money is prepaid
    qint64 tenderedCents = 0;  // what the resident hands over
    QString method;            // one of Payments::methods()
    bool keepChange = false;   // 现金: the change is left as balance (找零结余)
    QDateTime when;
};

// One part of an act: what it pays of a bill or of a bill's late fee, and
// from where (the balance or the money).
struct Part
{
    QString key;
    bool lateFee = false;
    bool fromBalance = false;
    qint64 cents = 0;
    bool settles = false;   // the bill is then paid in full
};

struct Plan
{
    QList<Part> parts;           // in the order paid: oldest first, a bill's late fee before it
    qint64 balanceUsedCents = 0;
    qint64 moneyCents = 0;       // of the tendered, what pays bills and fees
    qint64 toBalanceCents = 0;   // of the tendered, what goes to the balance
    QString toBalanceKind;       // kPrepay or kChangeKept
    qint64 changeCents = 0;      // given back
    qint64 dueCents = 0;         // of the bills ticked, after the balance
    qint64 stillOwedCents = 0;   // of the bills ticked, after this act
};

// What the order does to the account, stored nowhere: the screen shows it
// as the clerk types, and pay() stores exactly this. Throws AppError for a
// tendered amount below zero or a bill that is not among the account's.
Plan plan(const Account &account, const PayOrder &order);

struct Outcome
{
    qint64 jyh = 0;
    Plan plan;
    QList<Payments::Payment> payments;   // the bills' payments, in the order paid
};

// Records the order in one transaction by the session's operator, who is
// the payee of every row: the account is read again inside it and planned
// as above. Refused (AppError, nothing stored) for a role that takes no
// payments, an unknown method, a bill no longer owed, or an act that would
// record nothing.
Outcome pay(TDemoDM &dm, const PayOrder &order);

// 退款: pays `cents` of the household's balance back, by `method`, with a
// reason; the role must be allowed (财务). Refused when it is more than the
// balance. Returns the row's key.
qint64 refund(TDemoDM &dm, const QString &hm, qint64 cents, const QString &method, const QString &reason,
              const QDateTime &when);

// 减免: waives `cents` of a bill's late fee due on `when`, with a reason;
// the role must be allowed (财务).
qint64 waive(TDemoDM &dm, const QString &hm, const QString &sjxh, const QString &lbmc, qint64 cents,
             const QString &reason, const QDateTime &when);

// Records, in the caller's transaction, that `cents` paid of a bill out of
// the balance (payment row skid) go back to it: the bill was reversed.
qint64 returnToBalance(TDemoDM &dm, const QString &hm, qint64 cents, const QString &sjxh, const QString &lbmc,
                       qint64 skid, const QDateTime &when, const QString &reason);

// Why the act cannot be reversed by the session's operator ("" when it can):
// a clerk reverses only his own acts of the same day; an act whose prepaid
// money has since been spent is reversed only after what spent it.
QString undoRefusal(TDemoDM &dm, qint64 jyh, const QDate &today);
// 撤销收款 of a whole act: every row it wrote gets its reversing row, each
// bill its state back, in one transaction. Returns the reversing act's key.
qint64 undo(TDemoDM &dm, qint64 jyh, const QString &reason, const QDateTime &when);

// 撤销收款 of a payment row from the takings: the whole act it belongs to,
// or the payment alone when it belongs to none (Payments::undo).
void undoPayment(TDemoDM &dm, qint64 iid, const QString &reason, const QDateTime &when);
QString undoPaymentRefusal(TDemoDM &dm, qint64 iid, const QDate &today);

// One line of a household's statement (对账单).
struct StatementLine
{
    QString when;           // as stored: a bill's date, a row's time
    QString kind;           // 账单, 红冲单, 收款, 余额支付, 预存, 滞纳金, 减免, 退款, 撤销…
    QString text;           // the month and receipt, or the reason
    QString method;
    QString payee;
    qint64 chargeCents = 0;     // what it asks of the household
    qint64 receivedCents = 0;   // what it brings in (negative: paid out)
    qint64 netCents = 0;        // the account after it: balance less what is owed (negative: owes)
};

struct Statement
{
    qint64 openingCents = 0;   // before the first day
    QList<StatementLine> lines;
    qint64 closingCents = 0;   // after the last day
};

// The household's statement from `from` to `to` (both days included; an
// invalid date: no bound). Every line's net moves by received − charge.
Statement statement(TDemoDM &dm, const QString &hm, const QDate &from, const QDate &to);

} // namespace Accounts
