#include "data/numberregister.h"
#include "data/sqlengine.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/operators.h"
#include "data/receiptcolumns.h"
#include "data/serials.h"
#include "data/sqlportable.h"
#include "data/dberror.h"

#include <optional>

#include <QDateTime>
#include <QSqlError>
#include <optional>
#include <QSqlQuery>
#include <QSqlRecord>

namespace NumberRegister {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The most numbers one receipt may skip (each is registered 作废).
constexpr qint64 kMostSkipped = 1000;

QSqlDatabase connection()
{
    return QSqlDatabase::database(TDemoDM::kConnectionName, false);
}

QSqlQuery query()
{
    return QSqlQuery(connection());
}

QSqlQuery run(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = query();
    QVariantList stored;
    stored.reserve(values.size());
    for (const QVariant &v : values)
        stored << TNamedQuery::toDbValue(v);
    SqlEngine::exec(q, sql, stored);
    return q;
}

QString now()
{
    return QDateTime::currentDateTime().toString(kTimeFormat);
}

bool registered(const QString &sjxh, const QString &lbmc)
{
    QSqlQuery q = run(QStringLiteral("select count(*) from bciidb where sjxh = ? and lbmc = ?"), {sjxh, lbmc});
    return q.next() && q.value(0).toLongLong() > 0;
}

// Raises the category's counter to `number`; it never goes back.
void raiseCounter(const QString &lbmc, qint64 number)
{
    QSqlQuery q = run(QStringLiteral("update sjxhb set sjxh = ? where lbmc = ? and (sjxh is null or sjxh < ?)"),
                      {number, lbmc, number});
    if (q.numRowsAffected() == 0) {
        QSqlQuery has = run(QStringLiteral("select count(*) from sjxhb where lbmc = ?"), {lbmc});
        if (has.next() && has.value(0).toLongLong() == 0)
            run(QStringLiteral("insert into sjxhb(lbmc, sjxh) values(?, ?)"), {lbmc, number});
    }
}

const QString kEntryColumns = QStringLiteral("sjxh, lbmc, zt, kpr, kpsj, czy, czsj, yy, glh, dycs, bhmc, nf, yf, je, bcj");

QString entryPlaceholders()
{
    return QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

// A register row's values in the order of kEntryColumns.
QVariantList entryValues(const Entry &e)
{
    return {e.sjxh, e.lbmc, e.state, e.issuer, e.issuedAt, e.changedBy, e.changedAt, e.reason,
            e.linked.isEmpty() ? QVariant() : QVariant(e.linked), e.prints,
            e.bhmc.isEmpty() ? QVariant() : QVariant(e.bhmc), e.nf.isEmpty() ? QVariant() : QVariant(e.nf),
            e.yf.isEmpty() ? QVariant() : QVariant(e.yf), e.je,
            e.saveKey.isEmpty() ? QVariant() : QVariant(e.saveKey)};
}

void insertRow(const Entry &e)
{
    run(QStringLiteral("insert into bciidb(%1) values%2").arg(kEntryColumns, entryPlaceholders()), entryValues(e));
}

QString money(double value)
{
    return QString::number(TDemoDM::money(value), 'f', 2);
}

// The register's row of a receipt just issued.
Entry issuedEntry(const ReceiptRow &stored, const QString &state, const QString &linked, const QString &by,
                  const QString &when)
{
    Entry e;
    e.sjxh = stored.sjxh;
    e.lbmc = stored.lbmc;
    e.state = state;
    e.issuer = e.changedBy = by;
    e.issuedAt = e.changedAt = when;
    e.linked = linked;
    e.je = TDemoDM::money(stored.cost);
    e.bhmc = stored.bhmc;
    if (state == kIssued) {
        // The live receipt of a household's month is unique (index bciidb_live).
        e.nf = stored.nf;
        e.yf = stored.yf;
    }
    return e;
}

// What the log says of an issue.
EventLog::Fields issueFields(const ReceiptRow &stored, const QString &state, const QString &linked)
{
    return {{QStringLiteral("state"), state},
            {QStringLiteral("bhmc"), stored.bhmc},
            {QStringLiteral("month"), stored.nf + QLatin1Char('-') + stored.yf},
            {QStringLiteral("cost"), money(stored.cost)},
            {QStringLiteral("linked"), linked},
            {EventLog::kDigestField, EventLog::receiptDigest(stored)}};
}

} // namespace

const QStringList &states()
{
    static const QStringList list{kIssued, kVoided, kReversed, kReversing, kLost};
    return list;
}

QString periodTakenText(const QString &bhmc, const QString &nf, const QString &yf)
{
    return QStringLiteral("用户“%1”%2年%3月已经有收据了，同一用户同一月份只能开一张收据。").arg(bhmc, nf, yf);
}

std::optional<Entry> entry(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    Q_UNUSED(dm);
    QSqlQuery q = run(QStringLiteral("select sjxh, lbmc, zt, kpr, kpsj, czy, czsj, yy, glh, dycs, bhmc, nf, yf, je"
                                     " from bciidb where sjxh = ? and lbmc = ?"),
                      {sjxh, lbmc});
    if (!q.next())
        return std::nullopt;
    Entry e;
    e.sjxh = q.value(0).toString();
    e.lbmc = q.value(1).toString();
    e.state = q.value(2).toString();
    e.issuer = q.value(3).toString();
    e.issuedAt = q.value(4).toString();
    e.changedBy = q.value(5).toString();
    e.changedAt = q.value(6).toString();
    e.reason = q.value(7).toString();
    e.linked = q.value(8).toString();
    e.prints = q.value(9).toInt();
    e.bhmc = q.value(10).toString();
    e.nf = q.value(11).toString();
    e.yf = q.value(12).toString();
    e.je = q.value(13).toDouble();
    return e;
}

void issue(TDemoDM &dm, const ReceiptRow &stored, const QString &state, const QString &linked, const QString &saveKey,
           Checked checked)
{
    const qint64 number = Serials::SerialNumber(stored.sjxh);
    // One number, one spelling: "1" is not a second 00000001.
    if (Serials::SerialText(number) != stored.sjxh)
        throw AppError(QStringLiteral("收据号“%1”不是八位数字的号码。").arg(stored.sjxh));
    const QString &lbmc = stored.lbmc;
    // Inside the caller's transaction, which a failure here ends (a save,
    // a reversal): no savepoint of its own, two round trips fewer.
    std::optional<DbTransaction> own;
    if (dm.transactionDepth() == 0)
        own.emplace(dm);
    if (checked != Checked::NumberFreeAndMonthOpen) {
        if (registered(stored.sjxh, lbmc))
            throw AppError(QStringLiteral("收据号 %1 已经使用过，不能再用于另一张收据。").arg(stored.sjxh));
        if (state == kIssued && liveNumber(dm, lbmc, stored.bhmc, stored.nf, stored.yf))
            throw AppError(periodTakenText(stored.bhmc, stored.nf, stored.yf));
    }
    const Operators::Operator &op = Operators::current();
    const QString when = now();

    // Numbers the counter skips on the way are accounted for as voided; a
    // number far beyond the counter is a typing slip, not a skip.
    const qint64 counter = Serials::ReadCounter(dm, lbmc);
    if (number - counter > kMostSkipped)
        throw AppError(QStringLiteral("收据号 %1 比下一个号码 %2 大得太多，请核对收据号。")
                           .arg(stored.sjxh, Serials::SerialText(counter + 1)));
    for (qint64 n = counter + 1; n < number; ++n) {
        const QString skipped = Serials::SerialText(n);
        if (registered(skipped, lbmc))
            continue;
        Entry e;
        e.sjxh = skipped;
        e.lbmc = lbmc;
        e.state = kVoided;
        e.issuer = e.changedBy = op.name;
        e.issuedAt = e.changedAt = when;
        e.reason = QStringLiteral("跳号：收据 %1 使用了更大的号码").arg(stored.sjxh);
        insertRow(e);
        EventLog::append(dm, EventLog::Kind::kVoid, lbmc, skipped, {{QStringLiteral("reason"), e.reason}});
    }

    Entry issued = issuedEntry(stored, state, linked, op.name, when);
    issued.saveKey = saveKey;
    insertRow(issued);
    raiseCounter(lbmc, number);
    EventLog::append(dm, EventLog::Kind::kIssue, lbmc, stored.sjxh, issueFields(stored, state, linked));
    if (own)
        own->commit();
}

struct Batch::Category
{
    QString name;                  // as the first receipt of the batch spells it
    qint64 next = 0;               // the lowest number not yet looked at
    qint64 issued = 0;             // the highest number issued (0: none)
    QSet<QString> registered;      // numbers above the counter in the register
    QSet<QString> pending;         // taken, not yet issued
};

Batch::Batch(TDemoDM &dm)
    : m_dm(dm), m_log(std::make_unique<EventLog::Appender>(connection(), Operators::current().name))
{
}

Batch::~Batch() = default;

QString Batch::monthKey(const QString &lbmc, const QString &nf, const QString &yf)
{
    return lbmc.toCaseFolded() + QLatin1Char('\n') + nf + QLatin1Char('\n') + yf;
}

Batch::Category &Batch::category(const QString &lbmc)
{
    std::shared_ptr<Category> &c = m_categories[lbmc.toCaseFolded()];
    if (!c) {
        c = std::make_shared<Category>();
        c->name = lbmc;
        const qint64 counter = Serials::ReadCounter(m_dm, lbmc);
        c->next = counter + 1;
        // Numbers above the counter are registered only by a restore's
        // losses or an issue that skipped: few, read once.
        QSqlQuery q = run(QStringLiteral("select sjxh from bciidb where lbmc = ? and sjxh > ?"),
                          {lbmc, Serials::SerialText(counter)});
        while (q.next())
            c->registered.insert(q.value(0).toString());
    }
    return *c;
}

std::optional<QString> Batch::liveNumber(const QString &lbmc, const QString &bhmc, const QString &nf, const QString &yf)
{
    const QString month = monthKey(lbmc, nf, yf);
    auto it = m_live.find(month);
    if (it == m_live.end()) {
        it = m_live.insert(month, {});
        QSqlQuery q = run(QStringLiteral("select bhmc, sjxh from bciidb where lbmc = ? and nf = ? and yf = ? and zt = ?"),
                          {lbmc, nf, yf, kIssued});
        while (q.next())
            it->insert(q.value(0).toString().toCaseFolded(), {q.value(0).toString(), q.value(1).toString()});
    }
    // Case-folded for the look-up; a name that differs from the stored one
    // other than in case is one the engine compares in its own way.
    const auto found = it->values(bhmc.toCaseFolded());
    for (const auto &[stored, sjxh] : found)
        if (stored == bhmc)
            return sjxh;
    if (!found.isEmpty())
        return NumberRegister::liveNumber(m_dm, lbmc, bhmc, nf, yf);
    return std::nullopt;
}

QString Batch::take(const ReceiptRow &row)
{
    if (liveNumber(row.lbmc, row.bhmc, row.nf, row.yf))
        throw AppError(periodTakenText(row.bhmc, row.nf, row.yf));
    Category &c = category(row.lbmc);
    for (;; ++c.next) {
        const QString text = Serials::SerialText(c.next);
        if (text.isEmpty())
            throw AppError(Serials::kSerialsUsedUp);
        if (c.registered.contains(text))
            continue;
        ++c.next;
        c.pending.insert(text);
        m_live[monthKey(row.lbmc, row.nf, row.yf)].insert(row.bhmc.toCaseFolded(), {row.bhmc, text});
        return text;
    }
}

void Batch::issueAll(const QList<ReceiptRow> &stored)
{
    if (stored.isEmpty())
        return;
    const QString by = Operators::current().name;
    const QString when = now();
    QVariantList values;
    QList<EventLog::Appender::Item> log;
    for (const ReceiptRow &r : stored) {
        Category &c = category(r.lbmc);
        if (!c.pending.remove(r.sjxh))
            throw AppError(QStringLiteral("收据号 %1 不是本次出账取得的号码。").arg(r.sjxh));
        c.issued = std::max(c.issued, Serials::SerialNumber(r.sjxh));
        values << entryValues(issuedEntry(r, kIssued, QString(), by, when));
        log.append({EventLog::Kind::kIssue, r.lbmc, r.sjxh, issueFields(r, kIssued, QString())});
    }
    run(QStringLiteral("insert into bciidb(%1) values %2")
            .arg(kEntryColumns, QStringList(stored.size(), entryPlaceholders()).join(QStringLiteral(", "))),
        values);
    m_log->addAll(log);
}

void Batch::finish()
{
    for (const std::shared_ptr<Category> &c : std::as_const(m_categories)) {
        if (!c->pending.isEmpty())
            throw AppError(QStringLiteral("取得的收据号 %1 没有登记。").arg(c->pending.values().join(QLatin1Char(' '))));
        if (c->issued > 0)
            raiseCounter(c->name, c->issued);
    }
}

std::optional<QString> savedUnder(TDemoDM &dm, const QString &key)
{
    Q_UNUSED(dm);
    QSqlQuery q = run(QStringLiteral("select sjxh from bciidb where bcj = ?"), {key});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

std::optional<QString> liveNumber(TDemoDM &dm, const QString &lbmc, const QString &bhmc, const QString &nf,
                                  const QString &yf)
{
    Q_UNUSED(dm);
    QSqlQuery q = run(QStringLiteral("select sjxh from bciidb where lbmc = ? and bhmc = ? and nf = ? and yf = ? and zt = ?"),
                      {lbmc, bhmc, nf, yf, kIssued});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void follow(TDemoDM &dm, const ReceiptRow &stored)
{
    if (const auto other = liveNumber(dm, stored.lbmc, stored.bhmc, stored.nf, stored.yf); other && *other != stored.sjxh)
        throw AppError(periodTakenText(stored.bhmc, stored.nf, stored.yf));
    run(QStringLiteral("update bciidb set bhmc = ?, nf = ?, yf = ?, je = ? where sjxh = ? and lbmc = ? and zt = ?"),
        {stored.bhmc, stored.nf, stored.yf, TDemoDM::money(stored.cost), stored.sjxh, stored.lbmc, kIssued});
}

void setState(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &state, const QString &reason,
              const QString &linked)
{
    Q_UNUSED(dm);
    QSqlQuery q = run(QStringLiteral("update bciidb set zt = ?, czy = ?, czsj = ?, yy = ?, glh = coalesce(?, glh)"
                                     " where sjxh = ? and lbmc = ?"),
                      {state, Operators::current().name, now(), reason,
                       linked.isEmpty() ? QVariant() : QVariant(linked), sjxh, lbmc});
    if (q.numRowsAffected() != 1)
        throw AppError(QStringLiteral("收据号 %1 不在号码登记中。").arg(sjxh));
}

void registerLost(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &reason, const QString &bhmc,
                  const QString &nf, const QString &yf, double je)
{
    DbTransaction tx(dm);
    const Operators::Operator &op = Operators::current();
    if (registered(sjxh, lbmc)) {
        run(QStringLiteral("update bciidb set zt = ?, czy = ?, czsj = ?, yy = ? where sjxh = ? and lbmc = ?"),
            {kLost, op.name, now(), reason, sjxh, lbmc});
    } else {
        Entry e;
        e.sjxh = sjxh;
        e.lbmc = lbmc;
        e.state = kLost;
        e.issuer = e.changedBy = op.name;
        e.issuedAt = e.changedAt = now();
        e.reason = reason;
        e.bhmc = bhmc;
        e.nf = nf;   // not live: the month is kept for the report only
        e.yf = yf;
        e.je = TDemoDM::money(je);
        insertRow(e);
    }
    raiseCounter(lbmc, Serials::SerialNumber(sjxh));
    EventLog::append(dm, EventLog::Kind::kLost, lbmc, sjxh,
                     {{QStringLiteral("reason"), reason},
                      {QStringLiteral("bhmc"), bhmc},
                      {QStringLiteral("month"), nf.isEmpty() ? QString() : nf + QLatin1Char('-') + yf},
                      {QStringLiteral("cost"), money(je)}});
    tx.commit();
}

int nextPrint(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    const std::optional<Entry> e = entry(dm, sjxh, lbmc);
    return e ? e->prints + 1 : 1;
}

int countPrint(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    DbTransaction tx(dm);
    const std::optional<Entry> e = entry(dm, sjxh, lbmc);
    if (!e)
        return 1;   // not a stored receipt: nothing to count
    const int ordinal = e->prints + 1;
    if (ordinal > 1)
        Operators::require(Operators::current(), Operators::Action::Reprint);
    run(QStringLiteral("update bciidb set dycs = ? where sjxh = ? and lbmc = ?"), {ordinal, sjxh, lbmc});
    if (ordinal > 1)
        EventLog::append(dm, EventLog::Kind::kReprint, lbmc, sjxh,
                         {{QStringLiteral("ordinal"), QString::number(ordinal)},
                          {QStringLiteral("mark"), reprintMark(ordinal)}});
    tx.commit();
    return ordinal;
}

QString reprintMark(int ordinal)
{
    if (ordinal <= 1)
        return QString();
    return QStringLiteral("补打（第%1次）").arg(ordinal - 1);
}

namespace {

void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError::error(q.lastError(), sql);
}

} // namespace

qint64 adopt(QSqlDatabase db, const QString &operatorName)
{
    const QString by = operatorName;
    const QStringList tables{QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del")};
    for (const QString &t : tables)
        exec(db, QStringLiteral("INSERT INTO bciidb(sjxh, lbmc) SELECT DISTINCT sjxh, lbmc FROM %1 r"
                                " WHERE sjxh IS NOT NULL AND NOT EXISTS"
                                " (SELECT 1 FROM bciidb b WHERE b.sjxh = r.sjxh AND b.lbmc = r.lbmc)")
                     .arg(t));
    // The numbers taken in by this run, by their key (the table lives as
    // long as the connection; a run that stopped half-way left one behind).
    exec(db, QStringLiteral("DROP TABLE IF EXISTS adopted"));
    exec(db, QStringLiteral("CREATE TEMP TABLE adopted AS SELECT sjxh, lbmc FROM bciidb WHERE zt IS NULL"));
    const QString mine = QStringLiteral(" AND EXISTS (SELECT 1 FROM adopted a WHERE a.sjxh = bciidb.sjxh"
                                        " AND a.lbmc = bciidb.lbmc)");
    // Voided: among the deleted receipts only; registered but in no table:
    // removed without a copy.
    exec(db, QStringLiteral("UPDATE bciidb SET zt = '%1', kpr = '%2', czy = '%2', yy = '已删除', bhmc = d.bhmc,"
                            " je = d.cost FROM (SELECT sjxh, lbmc, max(bhmc) AS bhmc, max(cost) AS cost"
                            " FROM p_orderd_del GROUP BY sjxh, lbmc) d WHERE bciidb.sjxh = d.sjxh AND bciidb.lbmc = d.lbmc")
                 .arg(kVoided, by) + mine);
    exec(db, QStringLiteral("UPDATE bciidb SET zt = '%1', kpr = '%2', czy = '%2', yy = '已删除，无留底' WHERE zt IS NULL")
                 .arg(kVoided, by) + mine);
    // Issued: in the current receipts or the history (this wins over a copy
    // among the deleted ones).
    for (const QString &t : {tables[1], tables[0]})
        exec(db, QStringLiteral("UPDATE bciidb SET zt = '%1', kpr = coalesce(nullif(trim(r.skr), ''), '%2'), kpsj = r.rq,"
                                " czy = '%2', yy = NULL, bhmc = r.bhmc, je = r.cost"
                                " FROM %3 r WHERE bciidb.sjxh = r.sjxh AND bciidb.lbmc = r.lbmc")
                     .arg(kIssued, by, t) + mine);
    // The month makes a number the household's live receipt of that month,
    // and a month has one: none for a month that already has its live
    // receipt; among the numbers taken in for one month the current
    // receipt's before the history's, then the lowest number (a receipt
    // without a household holds no month). The month is
    // read from the table the household was read from (the current one when
    // a number is in both).
    exec(db, QStringLiteral("UPDATE bciidb SET nf = m.nf, yf = m.yf FROM (SELECT sjxh, lbmc, nf, yf FROM"
                            " (SELECT r.sjxh, r.lbmc, r.nf, r.yf, b.bhmc, row_number() OVER (PARTITION BY b.lbmc, b.bhmc, r.nf, r.yf"
                            " ORDER BY r.src, r.sjxh) AS k"
                            " FROM (SELECT sjxh, lbmc, nf, yf, 1 AS src FROM P_ORDERD"
                            " UNION ALL SELECT sjxh, lbmc, nf, yf, 2 AS src FROM P_ORDERDBAK h WHERE NOT EXISTS"
                            " (SELECT 1 FROM P_ORDERD c WHERE c.sjxh = h.sjxh AND c.lbmc = h.lbmc)) r"
                            " JOIN adopted a ON a.sjxh = r.sjxh AND a.lbmc = r.lbmc"
                            " JOIN bciidb b ON b.sjxh = r.sjxh AND b.lbmc = r.lbmc"
                            " WHERE b.zt = '%1' AND r.nf IS NOT NULL AND NOT EXISTS (SELECT 1 FROM bciidb o"
                            " WHERE o.zt = '%1' AND o.lbmc = b.lbmc AND o.bhmc = b.bhmc AND o.nf = r.nf AND o.yf = r.yf)) c"
                            " WHERE c.k = 1 OR c.bhmc IS NULL) m WHERE bciidb.sjxh = m.sjxh AND bciidb.lbmc = m.lbmc")
                 .arg(kIssued));
    // The counter covers every registered number.
    exec(db, QStringLiteral("INSERT INTO sjxhb(lbmc, sjxh) SELECT DISTINCT lbmc, 0 FROM bciidb b"
                            " WHERE NOT EXISTS (SELECT 1 FROM sjxhb s WHERE s.lbmc = b.lbmc)"));
    const QString number = SqlPortable::integerOf(db, QStringLiteral("b.sjxh"));
    exec(db, QStringLiteral("UPDATE sjxhb SET sjxh = (SELECT max(%1) FROM bciidb b"
                            " WHERE b.lbmc = sjxhb.lbmc) WHERE coalesce(sjxh, 0) < (SELECT max(%1)"
                            " FROM bciidb b WHERE b.lbmc = sjxhb.lbmc)").arg(number));
    // One opening row in the log per receipt taken in, read and written
    // row by row (a long history is never held in memory).
    EventLog::Appender log(db, by);
    for (const QString &t : tables) {
        QSqlQuery q(db);
        // The server's driver drops a forward-only result as soon as the
        // log's next row is written on the same connection; there the
        // result is kept whole instead.
        q.setForwardOnly(!SqlEngine::isServer(db));
        if (!q.exec(QStringLiteral("SELECT r.* FROM %1 r JOIN adopted a ON a.sjxh = r.sjxh AND a.lbmc = r.lbmc"
                                   " ORDER BY r.iid").arg(t)))
            throw DbError::error(q.lastError());
        // Each column's place in the result, looked up once.
        QList<int> at;
        for (const ReceiptColumns::Column &c : ReceiptColumns::all())
            at << q.record().indexOf(c.name);
        while (q.next()) {
            ReceiptRow row;
            for (int i = 0; i < at.size(); ++i)
                ReceiptColumns::setValue(row, ReceiptColumns::all()[i], q.value(at[i]));
            log.add(EventLog::Kind::kOpening, row.lbmc, row.sjxh,
                    {{QStringLiteral("table"), t}, {EventLog::kDigestField, EventLog::receiptDigest(row)}});
        }
    }
    qint64 adopted = 0;
    QSqlQuery n(db);
    if (n.exec(QStringLiteral("SELECT count(*) FROM adopted")) && n.next())
        adopted = n.value(0).toLongLong();
    n.finish();
    exec(db, QStringLiteral("DROP TABLE adopted"));
    return adopted;
}

qint64 highest(TDemoDM &dm, const QString &lbmc)
{
    Q_UNUSED(dm);
    QSqlQuery q = run(QStringLiteral("select max(%1) from bciidb where lbmc = ?")
                          .arg(SqlPortable::integerOf(connection(), QStringLiteral("sjxh"))),
                      {lbmc});
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace NumberRegister
