#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TDemoDM;

// Payments taken at the desk (table skjlb) and the lists built on them: the
// households' arrears and the takings of a period. A receipt is paid once;
// its payment names it by serial number and category, so it stays with the
// receipt when the receipt is archived or restored.
namespace Payments {

// The ways a household can pay, in the order they are offered.
const QStringList &methods();

struct Payment
{
    QString sksj;   // date and time, "yyyy-mm-dd hh:mm:ss"
    QString skr;    // payee: whose takings it counts in (who took the money)
    QString skfs;   // method
    double je = 0;  // amount; negative for a reversal or a refund
    QString sjxh;
    QString lbmc;
    qint64 iid = 0;
    qint64 yid = 0;   // a reversal: the payment it reverses (0: none)
    QString yy;       // a reversal: why
    QString czy;      // the operator who recorded it (a reversal: who reversed it)
    qint64 jyh = 0;   // the act at the desk it belongs to (0: none)
};

// Why the receipt cannot be paid (missing, paid already, not unpaid), as
// the operator is told; empty when it can.
QString refusal(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// Records the payment of what is still owed of the receipt (current or
// archived, unpaid or paid in part) by the session's operator, who is its
// payee, and marks it paid, both or neither,
// with a row in the log. Throws AppError with a message for the operator
// when the role may not take payments, the receipt is missing, already paid,
// voided or reversed, or the method is not one of methods(); the caller's
// transaction, if any, decides what is kept.
Payment pay(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &method, const QDateTime &when);

// Records, in the caller's transaction and without the checks of pay(), a
// payment of `cents` of the receipt by `method` (or out of the balance) as
// part of the desk's act `jyh`, with its log row; the receipt is then 已付款
// when its payments reach its amount, else 部分付款. The caller has checked
// that so much is owed.
Payment payPart(TDemoDM &dm, const QString &sjxh, const QString &lbmc, qint64 cents, const QString &method,
                const QDateTime &when, qint64 jyh);

// Records, in the caller's transaction, the reversal of the payment row
// `iid` as part of the reversing act `jyh`, and gives the receipt the state
// its remaining payments make. The caller has checked that it may.
Payment reversePart(TDemoDM &dm, qint64 iid, const QString &reason, const QDateTime &when, qint64 jyh);

// The payment of the receipt that stands (not reversed), if any; the last
// one when it was paid in parts.
std::optional<Payment> paymentOf(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// What was received for a receipt, as its print shows it: the payments
// that stand (not reversed, not reversals), the last one's time and payee,
// their methods in the order they were taken, what they add up to, and
// whether that is the whole of the receipt. nullopt when nothing stands, or
// what stands adds up to nothing or less (a reversing receipt's refund).
struct Received
{
    QString sksj;      // the last payment's date and time
    QString skr;       // the last payment's payee
    QStringList skfs;  // the methods, each once
    double je = 0;     // what the standing payments add up to
    bool whole = false;
};
std::optional<Received> received(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// The payment row with that key, if any.
std::optional<Payment> paymentById(TDemoDM &dm, qint64 iid);

// Why the payment cannot be reversed by the session's operator ("" when it
// can): a clerk reverses only the payments taken by him the same day.
QString undoRefusal(TDemoDM &dm, qint64 iid, const QDate &today);

// 撤销收款: records a reversing payment (the amount negated, the same method
// and payee, so it counts against the takings the payment counted in, the
// reason, the session's operator, `when`) and returns the bill
// to unpaid; the original row stays as it is. One transaction. Throws
// AppError (undoRefusal, an empty reason) with nothing changed.
Payment undo(TDemoDM &dm, qint64 iid, const QString &reason, const QDateTime &when);

// Records, in the caller's transaction, the refund of a reversed receipt's
// payments on its reversing receipt: each payment that stands negated, by
// its method and against its payee (现金 and the operator, the whole amount,
// when the receipt was paid before payments were recorded). What was paid
// out of the household's balance goes back to it. Returns the refund: the
// amount refunded in all, the methods joined by "、".
Payment refund(TDemoDM &dm, const QString &originalSjxh, const QString &reversingSjxh, const QString &lbmc,
               double amount, const QDateTime &when);

// Year and month as one number (2024-03 is 202403), 0 for no bound.
inline int period(int year, int month) { return year * 100 + month; }

struct ArrearsFilter
{
    QString cmc;        // community; empty: all
    QString household;  // part of the household's name, or its number; empty: all
    int fromPeriod = 0;
    int toPeriod = 0;
};

struct UnpaidReceipt
{
    QString sjxh;
    QString lbmc;
    QString nf;
    QString yf;
    double cost = 0;      // what is still owed of it
    double billed = 0;    // its amount
    bool partly = false;  // paid in part
    bool archived = false;
};

struct ArrearsLine
{
    QString cmc;
    QString bhh;
    QString bhmc;
    int months = 0;     // distinct billing months
    double sum = 0;
    QList<UnpaidReceipt> receipts;  // by year and month
};

struct Arrears
{
    QList<ArrearsLine> lines;  // by community, household number (in natural order) and name
    int count = 0;             // unpaid receipts
    double total = 0;
};

// Unpaid receipts of current and history receipts, per household, and the
// ones paid in part with what is still owed of them. A bill of 0.00 is owed
// by no one: it is neither listed nor counted.
Arrears arrears(TDemoDM &dm, const ArrearsFilter &filter);

struct TakingsFilter
{
    QDate from;     // first day
    QDate to;       // last day, included
    QString payee;  // empty: every payee
};

struct TakingsRow
{
    Payment payment;   // a row of the balance: iid 0, its money (je + znj)
    QString cmc;
    QString bhh;
    QString bhmc;
    QString nf;
    QString yf;
    QString kind;      // 收款 for a bill's payment, else the balance row's kind (预存, 滞纳金, 退款, …)
};

struct MethodSum
{
    QString method;
    int count = 0;
    double sum = 0;
};

struct Takings
{
    QList<MethodSum> byMethod;  // every method that took something, in methods() order
    QList<TakingsRow> rows;     // by time of payment
    int count = 0;
    double total = 0;
};

// The money taken in the period: the bills' payments and the balance's
// rows that moved money (预存, 找零结余, 滞纳金 paid in money, 退款), with
// their reversals. What the balance paid moved no money and is not listed.
Takings takings(TDemoDM &dm, const TakingsFilter &filter);

// The text of a month's bill in the collection lists and their messages:
// "2024年03月", the one month form of the program (DateText::monthText).
QString monthText(const QString &nf, const QString &yf);

} // namespace Payments
