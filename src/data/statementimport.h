#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class TDemoDM;

// 批量收费: the statement a bank or a payment platform (WeChat, Alipay)
// gives of the money residents sent the office, read into lines, each line
// matched to the household that paid, and the matched ones recorded at once
// as the desk would record them one by one (Accounts::pay). Every line
// recorded is remembered by its fingerprint (drjl), so the same statement
// imported twice records nothing twice.
namespace StatementImport {

// One row of incoming money of the statement.
struct Line
{
    int row = 0;          // in the file, from 1
    QDate date;
    QString payer;
    qint64 cents = 0;
    QString remark;
    QTime time;           // when the statement gives one; else invalid
    int occurrence = 1;   // among the lines identical to it in the statement, from 1
    QString problem;      // why the row cannot be read ("" for a good line)
};

struct Parsed
{
    QList<Line> lines;      // incoming money and the rows with a problem, in the file's order
    int headingRow = 0;     // from 1; 0 when no headings were found
    int skipped = 0;        // rows that are no incoming money (blank, zero, paid out)
    QString error;          // the statement cannot be read at all (no headings): why
};

// Finds the headings among the first rows by their words (日期/交易日期/
// 交易时间/入账时间; 付款人/对方户名/对方名称/付款方; 金额/收入金额/交易金额/
// 入账金额; 备注/附言/摘要/用途) and reads the rows below them. Amounts may be
// written "1,234.50" or "¥80.00"; a row without money coming in (blank,
// zero, negative) is skipped; a row whose date or amount cannot be read is
// kept with its problem.
Parsed parse(const QList<QStringList> &cells);

// "2024-03-05", "2024/3/5", "2024-03-05 10:20:00", "20240305", "2024年3月5日";
// invalid when none of those. The time, when the text has one, into *time.
QDate parseDate(const QString &text, QTime *time = nullptr);
// "1,234.50", "¥80.00", "80", "-12.5" as cents; nullopt for no amount.
std::optional<qint64> parseCents(const QString &text);

// The line's stable text: its date (and time), payer, amount, remark and
// its occurrence among identical lines (two equal transfers on one day are
// two payments).
QString fingerprint(const Line &line);

enum class Status { Matched, Ambiguous, Unmatched, AlreadyRecorded, Problem };
// 已匹配, 有歧义, 未匹配, 已导入, 有问题
QString statusText(Status status);

struct Match
{
    Line line;
    Status status = Status::Unmatched;
    QString fingerprint;
    QString hm;               // Matched: the household
    QString hh;
    QString how;              // Matched: by 户号 or by 户名和金额
    QStringList candidates;   // Ambiguous: the households that fit ("name（户号 hh，社区）")
    QString reason;           // Unmatched, Ambiguous, Problem, AlreadyRecorded: why
    QString pays;             // Matched: what the money will pay
    qint64 dueCents = 0;      // Matched: what the household owed (after lines above it)
};

// Matches each line to a household. First a household number (hhb.hh, of
// three characters or more) written in the remark as a token of its own
// (not inside a longer number or code); else the payer's name equal to a
// household's name (hhb.hm, or the name on its unpaid receipts) when the
// amount is exactly what the household owes on the line's day (bills and
// late fees less its balance; a line above for the same household counts
// as paid). A number match takes any amount: less pays part, more leaves
// the rest as balance. A line whose fingerprint is in drjl is already
// recorded; one dated after `today` is a problem.
QList<Match> match(TDemoDM &dm, const QList<Line> &lines, const QDate &today);

// Whether the household can be given money by hand: it is in the household
// list, has receipts or has an account (balance rows). "" when it can,
// else why not.
QString assignRefusal(TDemoDM &dm, const QString &hm);

struct Result
{
    int recorded = 0;
    qint64 cents = 0;
    int paidBills = 0;
    qint64 toBalanceCents = 0;
    int households = 0;
    int skipped = 0;          // already recorded (by now), not matched nor assigned, or with a problem
    QString summary() const;
};

// Records the matched lines and the lines assigned by hand (hmByRow: the
// line's row -> household), all in one transaction of the session's
// operator (who must take payments). A matched line pays every bill its
// household owes on the line's day (the balance first, then the money,
// oldest first; what is left goes to the balance); a line assigned by hand
// is prepaid to its household's balance. The money's time is the line's
// day at 12:00, or its own time. Each line then gets its drjl row; a line
// whose fingerprint is there already is skipped, so nothing is recorded
// twice. Throws AppError (nothing stored) when a payment cannot be
// recorded. The caller says DataEvents().paymentsChanged() after it.
Result record(TDemoDM &dm, const QList<Match> &matches, const QString &method,
              const QHash<int, QString> &hmByRow = {});

// The methods a statement's money came by: 银行转账, 微信, 支付宝.
QStringList methods();

} // namespace StatementImport
