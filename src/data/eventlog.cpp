/*
 * Keeps the log table as a hash chain. Each row's hash is SHA-256 over the previous row's hash and
 * its own columns, joined by a separator character, and the first row chains from 64 zeros.
 * Appender reads the chain's tip once, stamps one time on all its rows, and moves its last number
 * and hash forward after each stored row; both free append functions go through a one-row
 * Appender. checkChain reads the rows in xh order and recomputes the same hash to find the first
 * gap, broken link or altered row.
 */
#include "data/eventlog.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/operators.h"
#include "data/receiptcolumns.h"
#include "data/dberror.h"
#include "data/sqlengine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace EventLog {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QChar kSeparator(0x1f);
// What the first row names as the row before it.
const QString kGenesis(64, QLatin1Char('0'));

QSqlDatabase connection()
{
    // false takes the named connection as it stands, without opening it.
    return QSqlDatabase::database(TDemoDM::kConnectionName, false);
}

QString sha256(const QString &text)
{
    // Hashes the UTF-8 bytes and gives 64 lowercase hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString contentText(const Fields &content)
{
    QStringList lines;
    for (const auto &[name, value] : content) {
        QString v = value;
        // Newlines in a value become spaces so each field stays on one line, which field() relies
        // on when it splits the text again.
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << name + QLatin1Char('=') + v;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString receiptDigest(const ReceiptRow &row)
{
    QStringList parts;
    for (const ReceiptColumns::Column &c : ReceiptColumns::all()) {
        // Key columns and pxxh are left out, so moving a receipt between the tables keeps its
        // digest.
        if ((c.use & ReceiptColumns::Key) || c.name == QLatin1String("pxxh"))
            continue;
        const QVariant v = ReceiptColumns::boundValue(row, c);
        QString text;
        if (c.type == ReceiptColumns::Type::Real || c.type == ReceiptColumns::Type::Money)
            text = QString::number(v.toDouble(), 'g', 17);
        else
            text = v.toString();
        parts << c.name.toLower() + QLatin1Char('=') + text;
    }
    return sha256(parts.join(kSeparator));
}

QString field(const QString &content, const QString &name)
{
    const QString prefix = name + QLatin1Char('=');
    // Gives the first line that starts with name=. Because '=' is part of the prefix, "code" does
    // not match a line "codes=...".
    for (const QString &line : content.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return QString();
}

QString rowHash(const QString &previous, const Row &row)
{
    // qhash and hash are not hashed themselves. previous stands in for the link, which is why
    // checkChain passes its own running hash.
    const QStringList parts{previous, QString::number(row.xh), row.sj, row.czy, row.lx, row.lbmc, row.sjxh, row.nr};
    return sha256(parts.join(kSeparator));
}

static QString insertStatement()
{
    return QStringLiteral("insert into %1(xh, sj, czy, lx, lbmc, sjxh, nr, qhash, hash) values(?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .arg(kTable);
}

std::pair<qint64, QString> tip(QSqlDatabase db)
{
    QSqlQuery q(db);
    // The highest xh is the tip. An empty table gives (0, 64 zeros), so the first appended row
    // gets xh 1.
    if (!q.exec(QStringLiteral("select xh, hash from %1 order by xh desc limit 1").arg(kTable)))
        throw DbError::error(q.lastError());
    if (!q.next())
        return {0, kGenesis};
    return {q.value(0).toLongLong(), q.value(1).toString()};
}

void append(TDemoDM &, const QString &kind, const QString &lbmc, const QString &sjxh, const Fields &content)
{
    // The data module argument is unused; the row goes on its named connection under the current
    // operator's name.
    append(connection(), Operators::current().name, kind, lbmc, sjxh, content);
}

void append(QSqlDatabase db, const QString &operatorName, const QString &kind, const QString &lbmc,
            const QString &sjxh, const Fields &content)
{
    Appender(db, operatorName).add(kind, lbmc, sjxh, content);
}

Appender::Appender(QSqlDatabase db, QString operatorName)
    : m_db(db)
    , m_operator(std::move(operatorName))
    , m_insert(db)
{
    // The tip is read only here, which is why nothing else may append while this Appender is in
    // use.
    std::tie(m_last, m_previous) = tip(db);
    // The rows of one go share the moment they were appended at.
    m_time = QDateTime::currentDateTime().toString(kTimeFormat);
    // The file keeps the insert prepared for the rows of one go; the server
    // takes each row in one round trip (see SqlEngine::exec).
    if (!SqlEngine::isServer(m_db) && !m_insert.prepare(insertStatement()))
        throw DbError::error(m_insert.lastError());
}

// The log row that follows `last` and `previous`, its hash computed.
static Row chained(qint64 last, const QString &previous, const QString &time, const QString &by,
                   const Appender::Item &item)
{
    Row row;
    // Example: after a tip of 41, the new row is 42 and its qhash is row 41's hash.
    row.xh = last + 1;
    row.sj = time;
    row.czy = by;
    row.lx = item.kind;
    row.lbmc = item.lbmc;
    row.sjxh = item.sjxh;
    row.nr = contentText(item.content);
    row.qhash = previous;
    row.hash = rowHash(previous, row);
    return row;
}

static QVariantList valuesOf(const Row &row)
{
    return {row.xh, row.sj, row.czy, row.lx, row.lbmc, row.sjxh, row.nr, row.qhash, row.hash};
}

void Appender::add(const QString &kind, const QString &lbmc, const QString &sjxh, const Fields &content)
{
    const Row row = chained(m_last, m_previous, m_time, m_operator, {kind, lbmc, sjxh, content});
    const QVariantList values = valuesOf(row);
    if (SqlEngine::isServer(m_db)) {
        QSqlQuery q(m_db);
        SqlEngine::exec(q, insertStatement(), values);
    } else {
        for (int i = 0; i < values.size(); ++i)
            m_insert.bindValue(i, values[i]);
        if (!m_insert.exec())
            throw DbError::error(m_insert.lastError());
    }
    // Moved only after the insert succeeded; a throw leaves the Appender at its old tip.
    m_last = row.xh;
    m_previous = row.hash;
}

void Appender::addAll(const QList<Item> &items)
{
    if (items.isEmpty())
        return;
    QVariantList values;
    values.reserve(items.size() * 9);
    qint64 last = m_last;
    QString previous = m_previous;
    for (const Item &item : items) {
        // Works on local copies of the tip, so a failed insert leaves the members unchanged.
        const Row row = chained(last, previous, m_time, m_operator, item);
        values << valuesOf(row);
        last = row.xh;
        previous = row.hash;
    }
    const QString one = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery q(m_db);
    SqlEngine::exec(q,
                    QStringLiteral("insert into %1(xh, sj, czy, lx, lbmc, sjxh, nr, qhash, hash) values %2")
                        .arg(kTable, QStringList(items.size(), one).join(QStringLiteral(", "))),
                    values);
    // The chain moves on only with the rows stored.
    m_last = last;
    m_previous = previous;
}

ChainCheck checkChain(TDemoDM &)
{
    return checkChain(connection());
}

ChainCheck checkChain(QSqlDatabase db)
{
    ChainCheck check;
    QSqlQuery q(db);
    // The rows are read once, in order.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select xh, sj, czy, lx, lbmc, sjxh, nr, qhash, hash from %1 order by xh").arg(kTable)))
        throw DbError::error(q.lastError());
    QString previous = kGenesis;
    qint64 expected = 1;
    while (q.next()) {
        Row row{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                q.value(8).toString()};
        ++check.rows;
        QString fault;
        // Three checks in order: a missing or repeated number, then the link to the row before,
        // then the row's own content. The first fault ends the check. Example: rows 1, 2, 4 stop
        // at row 4, which reports row 3 missing.
        if (row.xh != expected)
            fault = QStringLiteral("日志第 %1 行之前缺少第 %2 行").arg(row.xh).arg(expected);
        else if (row.qhash != previous)
            fault = QStringLiteral("日志第 %1 行记录的前一行校验值与第 %2 行不符").arg(row.xh).arg(row.xh - 1);
        else if (row.hash != rowHash(previous, row))
            fault = QStringLiteral("日志第 %1 行（%2 %3 %4）的内容与它的校验值不符，已被改动")
                        .arg(row.xh)
                        .arg(row.sj, row.lx, row.sjxh);
        if (!fault.isEmpty()) {
            check.ok = false;
            check.firstBad = row.xh;
            check.message = fault;
            return check;
        }
        // The stored hash, now verified, becomes the link the next row must carry.
        previous = row.hash;
        ++expected;
    }
    // Reached only when every row passed, so ok stays true; an empty log reports 0 rows.
    check.message = QStringLiteral("日志共 %1 行，校验链完整").arg(check.rows);
    return check;
}

} // namespace EventLog
