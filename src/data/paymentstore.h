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
};

// Why the receipt cannot be paid (missing, paid already, not unpaid), as
// the operator is told; empty when it can.
QString refusal(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// Records the payment of the unpaid receipt (current or archived) by the
// session's operator, who is its payee, and marks it paid, both or neither,
// with a row in the log. Throws AppError with a message for the operator
// when the role may not take payments, the receipt is missing, already paid,
// voided or reversed, or the method is not one of methods(); the caller's
// transaction, if any, decides what is kept.
Payment pay(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &method, const QDateTime &when);

// The payment of the receipt that stands (not reversed), if any.
std::optional<Payment> paymentOf(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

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
// payment on its reversing receipt: the amount negated, by the method and
// against the payee of the original payment (现金 and the operator when the
// receipt was paid before payments were recorded). Returns the refund.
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
    double cost = 0;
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

// Unpaid receipts of current and history receipts, per household. A bill
// of 0.00 is owed by no one: it is neither listed nor counted.
Arrears arrears(TDemoDM &dm, const ArrearsFilter &filter);

struct TakingsFilter
{
    QDate from;     // first day
    QDate to;       // last day, included
    QString payee;  // empty: every payee
};

struct TakingsRow
{
    Payment payment;
    QString cmc;
    QString bhh;
    QString bhmc;
    QString nf;
    QString yf;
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

Takings takings(TDemoDM &dm, const TakingsFilter &filter);

// The text of a month's bill in the collection lists and their messages:
// "2024年03月", the one month form of the program (DateText::monthText).
QString monthText(const QString &nf, const QString &yf);

} // namespace Payments
