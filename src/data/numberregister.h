#pragma once

#include "data/eventlog.h"
#include "data/receiptrow.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TDemoDM;

// The register of receipt numbers (table bciidb): every number of every
// category that was ever given out has one row and one state, with the
// household, month and amount of its receipt, who issued it and when, and
// who changed its state last, when and why. A number is never given out
// twice, whatever becomes of its receipt; the counter (sjxhb) never goes
// back. The register is the accountant's answer to "is every number
// accounted for".
namespace NumberRegister {

// The states of a number (column zt).
inline const QString kIssued = QStringLiteral("已开");       // issued and stored
inline const QString kVoided = QStringLiteral("作废");       // voided, kept among the deleted receipts
inline const QString kReversed = QStringLiteral("已红冲");   // reversed by a negative receipt (glh)
inline const QString kReversing = QStringLiteral("红冲单");  // a negative receipt reversing glh
inline const QString kLost = QStringLiteral("丢失");         // issued, but lost by a restore or a lost file
// A number between the first and the last that is in no state: a fault the
// report shows rather than hides.
inline const QString kMissing = QStringLiteral("缺号");

// Every state a register row may hold, in the report's order.
const QStringList &states();

struct Entry
{
    QString sjxh;
    QString lbmc;
    QString state;
    QString issuer;      // kpr
    QString issuedAt;    // kpsj, "yyyy-MM-dd hh:mm:ss"
    QString changedBy;   // czy: who set the state last
    QString changedAt;   // czsj
    QString reason;      // yy
    QString linked;      // glh: the reversing (or reversed) number
    int prints = 0;      // dycs: how often the receipt was printed
    QString bhmc;
    QString nf;
    QString yf;
    double je = 0;
    QString saveKey;     // bcj: the key of the save that issued it (see issue())
};

// The register's row of that number, if any.
std::optional<Entry> entry(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// The message that refuses a second live receipt of a household's month.
QString periodTakenText(const QString &bhmc, const QString &nf, const QString &yf);

// Registers the number of a receipt just stored (read back as stored) in
// `state` (kIssued, or kReversing with `linked` the reversed number) by the
// session's operator, raises the counter to it, and logs the issue with the
// receipt's digest. Numbers the counter skips on the way are registered
// 作废 ("跳号"), so no number is ever unaccounted for. Throws AppError when
// the number is registered already, or (kIssued) when the household has a
// live receipt of that category and month: the database refuses it too.
// Runs inside the caller's transaction, when there is one, and a failure
// leaves the caller to roll it back. A save passes the key its desk
// made before the commit: it is stored on the number and committed with the
// receipt or not at all (see savedUnder).
// `checked`: what the caller has found already in the transaction issue()
// runs in (nobody else can write in between), so the register does not ask
// again; its unique keys still refuse what the finding missed.
enum class Checked { Nothing, NumberFreeAndMonthOpen };
void issue(TDemoDM &dm, const ReceiptRow &stored, const QString &state = kIssued, const QString &linked = {},
           const QString &saveKey = {}, Checked checked = Checked::Nothing);

// The numbers of many new live receipts issued in one writing transaction
// (a billing run), with what issue() would ask the register for each
// receipt read once for all of them: the category's counter and the numbers
// registered above it, the month's live receipts, the log's last row. The
// caller's transaction holds the writers' turn, so nothing of that changes
// underneath; the counter is raised once, by finish(), before the commit.
// The register's unique keys refuse, as ever, what this would let through.
class Batch
{
public:
    explicit Batch(TDemoDM &dm);   // inside the caller's writing transaction
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // As liveNumber(), counting the receipts this batch took numbers for.
    std::optional<QString> liveNumber(const QString &lbmc, const QString &bhmc, const QString &nf, const QString &yf);
    // The category's next number that is not registered (Serials::FreeSerial)
    // for the live receipt `row` is about to be: from now on the batch counts
    // the household's month as taken. Throws AppError when it is taken.
    QString take(const ReceiptRow &row);
    // As issue(stored) of each of these live receipts, stored with the
    // numbers take() gave, in the order taken.
    void issueAll(const QList<ReceiptRow> &stored);
    // Raises the counters to the numbers issued.
    void finish();

private:
    struct Category;
    Category &category(const QString &lbmc);
    static QString monthKey(const QString &lbmc, const QString &nf, const QString &yf);
    TDemoDM &m_dm;
    std::unique_ptr<EventLog::Appender> m_log;
    QHash<QString, std::shared_ptr<Category>> m_categories;   // by case-folded name
    // The live receipts of a month, read once: by category and month, then
    // by case-folded household.
    QHash<QString, QMultiHash<QString, std::pair<QString, QString>>> m_live;
};

// The number a save with this key issued, if its transaction was committed.
std::optional<QString> savedUnder(TDemoDM &dm, const QString &key);

// The number of the household's live receipt of that category and month
// (state 已开), if any.
std::optional<QString> liveNumber(TDemoDM &dm, const QString &lbmc, const QString &bhmc, const QString &nf,
                                  const QString &yf);

// A live receipt changed (an unpaid bill modified): its register row takes
// the receipt's month and amount as stored. Throws AppError when that makes
// a second live receipt of the household's month.
void follow(TDemoDM &dm, const ReceiptRow &stored);

// Sets the state of a registered number, by the session's operator, now.
// Throws AppError when the number is not registered.
void setState(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &state, const QString &reason,
              const QString &linked = {});

// Registers a number whose receipt is gone (a restore, a file replaced by an
// older copy) as 丢失 with the reason; the counter is raised to it. A number
// registered already only changes its state when no receipt holds it.
void registerLost(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &reason,
                  const QString &bhmc = {}, const QString &nf = {}, const QString &yf = {}, double je = 0);

// The ordinal the next print of a stored receipt will have: 1 for its first
// print, 2 for the first reprint ("补打（第1次）"), ...
int nextPrint(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// Counts a print of a stored receipt that went out; a print after the
// first needs the Reprint right of the session's operator and is logged as
// 补打. Returns the ordinal the print had. Its own transaction.
int countPrint(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// "补打（第n次）" for the print with ordinal n > 1; "" for the first.
QString reprintMark(int ordinal);

// Takes into the register what it lacks, on a file from before it (the
// upgrade) or after receipts were written by other means: every receipt
// whose number is not registered, and every registered number without a
// state. The state follows from where the receipt is: current or history
// 已开 (the month kept for the first live receipt of a household's month
// only, so two older receipts of one month stay readable and `verify` names
// them), among the deleted ones only 作废, nowhere 作废 without a copy. The
// counter covers every registered number; each receipt taken in gets an
// opening row in the log, by `operatorName`, with its digest. Returns how
// many numbers were taken in.
qint64 adopt(QSqlDatabase db, const QString &operatorName);

// The highest number the register holds in the category (0 when none).
qint64 highest(TDemoDM &dm, const QString &lbmc);

} // namespace NumberRegister
