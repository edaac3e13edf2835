#pragma once

#include "data/receiptrow.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <utility>

class TDemoDM;

// The log of the receipt book (table czrzb): every issue, void, reversal,
// reprint, payment, price change, employee change and restore appends one
// row, in the transaction of the act it records. The program never changes
// or removes a row. Each row carries the SHA-256 of the row before it and of
// its own content, so a row changed, removed or put in between afterwards
// breaks the chain from that row on.
namespace EventLog {

inline const QString kTable = QStringLiteral("czrzb");

// What a row records (column lx).
namespace Kind {
inline const QString kIssue = QStringLiteral("开票");
inline const QString kModify = QStringLiteral("修改");
inline const QString kVoid = QStringLiteral("作废");
inline const QString kReverse = QStringLiteral("红冲");
inline const QString kReprint = QStringLiteral("补打");
inline const QString kPayment = QStringLiteral("收款");
inline const QString kUndoPayment = QStringLiteral("撤销收款");
inline const QString kPrice = QStringLiteral("改价");
inline const QString kEmployee = QStringLiteral("职员");
inline const QString kRestore = QStringLiteral("恢复备份");
inline const QString kLost = QStringLiteral("丢失");
inline const QString kArchive = QStringLiteral("转历史");
inline const QString kIntegrity = QStringLiteral("完整性检查");   // the full check of the file and what it found
inline const QString kOpening = QStringLiteral("升级登记");   // a receipt of a file from before the log
} // namespace Kind

// The content of a row: named values, kept in this order.
using Fields = QList<std::pair<QString, QString>>;

// The name of the field that holds a receipt's digest.
inline const QString kDigestField = QStringLiteral("digest");

// Appends a row by the session's operator (Operators::current()), now. The
// category and number name the receipt the act concerns ("" for none).
// Throws AppError when the statement fails; the caller's transaction
// decides what is kept.
void append(TDemoDM &dm, const QString &kind, const QString &lbmc, const QString &sjxh, const Fields &content);
// The same on a given connection by a named operator (the schema's upgrade,
// tools that open a file of their own).
void append(QSqlDatabase db, const QString &operatorName, const QString &kind, const QString &lbmc,
            const QString &sjxh, const Fields &content);

// Appends many rows in one go (an upgrade's opening rows): the chain's tip
// and the statement are kept between rows. Inside the caller's transaction;
// nothing else may append meanwhile.
class Appender
{
public:
    Appender(QSqlDatabase db, QString operatorName);
    void add(const QString &kind, const QString &lbmc, const QString &sjxh, const Fields &content);
    // Many rows in one statement, in the order given.
    struct Item
    {
        QString kind;
        QString lbmc;
        QString sjxh;
        Fields content;
    };
    void addAll(const QList<Item> &items);

private:
    QSqlDatabase m_db;
    QString m_operator;
    qint64 m_last = 0;
    QString m_previous;
    QString m_time;
    QSqlQuery m_insert;
};

// The SHA-256 (hex) of a receipt as stored: every column but the key and the
// sort index, which change when a receipt moves between the tables.
QString receiptDigest(const ReceiptRow &row);

// A field's value in a row's content text ("" when it has none).
QString field(const QString &content, const QString &name);

struct Row
{
    qint64 xh = 0;      // 1, 2, 3, ... in order of appending
    QString sj;         // "yyyy-MM-dd hh:mm:ss"
    QString czy;        // operator
    QString lx;         // kind
    QString lbmc;
    QString sjxh;
    QString nr;         // content: "name=value" lines
    QString qhash;      // the hash of the row before (64 zeros for the first)
    QString hash;
};

// The hash a row should carry after a row with hash `previous`.
QString rowHash(const QString &previous, const Row &row);

struct ChainCheck
{
    bool ok = true;
    qint64 rows = 0;
    qint64 firstBad = 0;   // xh of the first row that does not match (0: none)
    QString message;       // what was found, as the operator is told
};

// Recomputes the chain from the first row.
ChainCheck checkChain(TDemoDM &dm);
ChainCheck checkChain(QSqlDatabase db);

// How many rows the log holds and the hash of the last (64 zeros when empty).
std::pair<qint64, QString> tip(QSqlDatabase db);

} // namespace EventLog
