/*
 * Stores, reads, counts and moves receipts among the current, history and voided receipt tables.
 * Most steps run on one of the data module's named queries, closing or reopening it each time so
 * the next call finds it free; insertAll uses a plain QSqlQuery on the data module's connection
 * instead. Rows are bound and read column by column from ReceiptColumns::all(), so insert, update,
 * insertAll and load all follow that one list. archiveAll and restore open their own DbTransaction
 * and commit only after their last statement; the other writes run inside whatever transaction the
 * caller holds.
 */
#include "data/receiptstore.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/listnumbers.h"
#include "data/operators.h"
#include "data/receiptcolumns.h"
#include "data/sqlengine.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Receipts {

namespace {

// A Deleted value leaves the switch and reaches the return after it, so any value other than
// Current or History names the voided table.
QString tableName(Table table)
{
    switch (table) {
    case Table::Current:
        return kCurrentTable;
    case Table::History:
        return kHistoryTable;
    case Table::Deleted:
        break;
    }
    return kDeletedTable;
}

// The row the query stands on.
ReceiptRow readRow(const TNamedQuery &q)
{
    // Each column of ReceiptColumns::all() is read by its name from the current record, the key
    // included.
    ReceiptRow row;
    for (const ReceiptColumns::Column &c : ReceiptColumns::all())
        ReceiptColumns::setValue(row, c, q.value(c.name));
    return row;
}

} // namespace

// Key columns are never bound, so the database assigns the key and the row's own key value is
// ignored.
void insert(TDemoDM &dm, const ReceiptRow &row)
{
    TNamedQuery &q = dm.qinshz;
    q.close();
    q.setSql(ReceiptColumns::insertStatement(kCurrentTable));
    for (const ReceiptColumns::Column &c : ReceiptColumns::all())
        if (!(c.use & ReceiptColumns::Key))
            q.bind(c.name, ReceiptColumns::boundValue(row, c));
    q.exec();
}

// Builds one statement for all rows: the non-key columns once, then a placeholder group per row,
// with values laid out row after row in that same column order. For 3 rows and 20 stored columns
// that is 60 values after three "(?,…)" groups.
QList<ReceiptRow> insertAll(TDemoDM &dm, const QList<ReceiptRow> &rows)
{
    Q_UNUSED(dm);
    if (rows.isEmpty())
        return {};
    QStringList columns;
    QList<const ReceiptColumns::Column *> stored;
    for (const ReceiptColumns::Column &c : ReceiptColumns::all())
        if (!(c.use & ReceiptColumns::Key)) {
            columns << c.name;
            stored << &c;
        }
    // One row's placeholder group, e.g. "(?,?,?)" for three stored columns.
    const QString one = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    QVariantList values;
    values.reserve(rows.size() * columns.size());
    for (const ReceiptRow &row : rows)
        for (const ReceiptColumns::Column *c : stored)
            values << TNamedQuery::toDbValue(ReceiptColumns::boundValue(row, *c));
    // Both engines give back what they stored, keys included.
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    q.setForwardOnly(true);
    SqlEngine::exec(q,
                    QStringLiteral("insert into %1(%2) values %3 returning *")
                        .arg(kCurrentTable, columns.join(QLatin1Char(',')), QStringList(rows.size(), one).join(QLatin1Char(','))),
                    values);
    // Column positions are looked up once by name in the returned record, so reading does not
    // depend on the order in which the engine lists the columns.
    const QSqlRecord rec = q.record();
    QList<int> at;
    for (const ReceiptColumns::Column &c : ReceiptColumns::all())
        at << rec.indexOf(c.name);
    QHash<QString, ReceiptRow> bySerial;
    while (q.next()) {
        ReceiptRow row;
        for (qsizetype i = 0; i < ReceiptColumns::all().size(); ++i)
            ReceiptColumns::setValue(row, ReceiptColumns::all()[i], q.value(at[i]));
        // Stored rows are keyed by number rather than taken in returned order; two rows given with
        // the same number both get the one row stored last under it.
        bySerial.insert(row.sjxh, row);
    }
    QList<ReceiptRow> out;
    for (const ReceiptRow &row : rows) {
        const auto it = bySerial.constFind(row.sjxh);
        // A given row that did not come back fails the whole call; the caller's transaction
        // decides what is kept.
        if (it == bySerial.cend())
            throw AppError(QStringLiteral("收据 %1 保存后没有读回。").arg(row.sjxh));
        out << *it;
    }
    return out;
}

// The updatable columns are bound as new values, while sjxh and lbmc are bound separately as the
// statement's key, so a row changes only the receipt of that number and category.
int update(TDemoDM &dm, const ReceiptRow &row)
{
    TNamedQuery &q = dm.qup;
    q.close();
    q.setSql(ReceiptColumns::updateStatement(kCurrentTable));
    for (const ReceiptColumns::Column &c : ReceiptColumns::all())
        if (c.use & ReceiptColumns::Updatable)
            q.bind(c.name, ReceiptColumns::boundValue(row, c));
    q.bind(QStringLiteral("sjxh"), row.sjxh);
    q.bind(QStringLiteral("lbmc"), row.lbmc);
    q.exec();
    // 0 means no current receipt had that number and category.
    return q.rowsAffected();
}

std::optional<ReceiptRow> load(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    return load(dm, Table::Current, sjxh, lbmc);
}

// Only the first row the query stands on is read; the query is closed before returning so qcx is
// free for the caller.
std::optional<ReceiptRow> load(TDemoDM &dm, Table table, const QString &sjxh, const QString &lbmc)
{
    TNamedQuery &q = dm.qcx;
    q.openWith(QStringLiteral("select * from %1 where sjxh= :sjxh and lbmc= :lbmc ").arg(tableName(table)),
               {{"sjxh", sjxh}, {"lbmc", lbmc}});
    std::optional<ReceiptRow> row;
    if (!q.isEmpty())
        row = readRow(q);
    q.close();
    return row;
}

qint64 count(TDemoDM &dm, Table table)
{
    return dm.qcx.count(QStringLiteral("select count(*) as expr1001 from %1").arg(tableName(table)));
}

void archiveAll(TDemoDM &dm)
{
    // The operator's right is checked before the transaction opens, so a refused operator touches
    // nothing.
    Operators::require(Operators::current(), Operators::Action::ArchiveReceipts);
    DbTransaction tx(dm);
    // Counted inside the transaction, before the move, so the logged number is the number of rows
    // that move.
    const qint64 moved = count(dm, Table::Current);
    // select * copies by column position, so both tables must keep the same columns in the same
    // order.
    dm.qup.run(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD"));
    dm.qup.run(QStringLiteral("delete from P_ORDERD"));
    // The receipts move unchanged (their digests stay); the log says when.
    if (moved > 0)
        EventLog::append(dm, EventLog::Kind::kArchive, QString(), QString(),
                         {{QStringLiteral("receipts"), QString::number(moved)}});
    // An exception thrown by any step above leaves this commit unreached.
    tx.commit();
}

bool inHistory(TDemoDM &dm, const QString &sjxh)
{
    return dm.qcx.count(QStringLiteral("select count(*) as expr1001 from P_ORDERDBAK where sjxh= :sjxh "), {{"sjxh", sjxh}})
        > 0;
}

bool inCurrent(TDemoDM &dm, const QString &sjxh)
{
    return dm.qcx.count(QStringLiteral("select count(*) as expr1001 from P_ORDERD where sjxh= :sjxh "), {{"sjxh", sjxh}}) > 0;
}

QString restoreTakenText(const QString &sjxh)
{
    return QStringLiteral("当前单据中已有单据号为 %1 的收据，不能恢复这张历史收据；当前的那张收据保持不变。").arg(sjxh);
}

void restore(TDemoDM &dm, const QString &sjxh)
{
    const TNamedQuery::Binds key{{"sjxh", sjxh}};
    DbTransaction tx(dm);
    // Checked inside the transaction: a current receipt of that number is
    // never replaced.
    if (inCurrent(dm, sjxh))
        throw AppError(restoreTakenText(sjxh));
    TNamedQuery &u = dm.qup;
    // The current detail rows of the number are cleared first, so copying them back from the
    // history cannot double them.
    u.run(QStringLiteral("delete from sjmxb where sjxh= :sjxh "), key);
    u.run(QStringLiteral("insert into sjmxb select * from sjmxbbak where sjxh= :sjxh "), key);
    // The receipt keeps its key unless a current receipt has it (a history
    // not archived from this file's current receipts); then it gets a new one.
    if (dm.qcx.count(QStringLiteral("select count(*) as expr1001 from P_ORDERDBAK h join P_ORDERD c on c.iid = h.iid"
                                    " where h.sjxh= :sjxh"),
                     key)
        == 0) {
        // The whole history row is copied, key included.
        u.run(QStringLiteral("insert into P_ORDERD select * from P_ORDERDBAK where sjxh= :sjxh "), key);
    } else {
        QStringList columns;
        for (const ReceiptColumns::Column &c : ReceiptColumns::all())
            if (!(c.use & ReceiptColumns::Key))
                columns << c.name;
        // Only the non-key columns are copied here, so the database assigns a fresh key instead of
        // reusing one a current receipt holds.
        u.run(QStringLiteral("insert into P_ORDERD(%1) select %1 from P_ORDERDBAK where sjxh= :sjxh ")
                  .arg(columns.join(QLatin1Char(','))),
              key);
    }
    // Both history copies are removed only after the current ones exist, within the same
    // transaction.
    u.run(QStringLiteral("delete from P_ORDERDBAK where sjxh= :sjxh "), key);
    u.run(QStringLiteral("delete from sjmxbbak where sjxh= :sjxh "), key);
    tx.commit();
}

void openList(TNamedQuery &query)
{
    // Numbered as read: the place of each in entry order.
    query.openWith(QStringLiteral("select %1 from P_ORDERD d order by d.iid desc")
                       .arg(ListNumbers::receiptColumns(QStringLiteral("d"), ListNumbers::kCurrentNumber)));
}

double currentTotal(TDemoDM &dm)
{
    TNamedQuery &q = dm.qcount;
    q.openWith(QStringLiteral("select sum(cost) as expr1001 from P_ORDERD"));
    const double total = q.isEmpty() ? 0 : q.value(QStringLiteral("expr1001")).toDouble();
    q.close();
    return total;
}

bool hasPeriod(TDemoDM &dm, Table table, const QString &nf, const QString &yf, const QString &bhmc)
{
    // Year, month and household name must all match exactly as stored.
    return dm.qcx.count(QStringLiteral("select count(*) as expr1001 from %1 where nf= :nf and yf= :yf and bhmc= :bhmc ")
                            .arg(tableName(table)),
                        {{"nf", nf}, {"yf", yf}, {"bhmc", bhmc}})
        != 0;
}

bool hasHousehold(TDemoDM &dm, Table table, const QString &bhh, const QString &bhmc)
{
    // %2 fills both the column name and the parameter name, so the second arg() chooses which
    // column is compared.
    const QString sql = QStringLiteral("select count(*) as expr1001  from %1 where %2= :%2 ").arg(tableName(table));
    // A non-empty household number takes precedence; the name is used only when the number is
    // empty.
    if (!bhh.isEmpty())
        return dm.qcx.count(sql.arg(QStringLiteral("bhh")), {{"bhh", bhh}}) != 0;
    return dm.qcx.count(sql.arg(QStringLiteral("bhmc")), {{"bhmc", bhmc}}) != 0;
}

std::optional<ReceiptRow> latestBefore(TDemoDM &dm, Table table, const QString &bhmc, const QString &nf,
                                       const QString &yf)
{
    TNamedQuery &q = dm.qsq;
    // The year is bound twice under two names (nf and nf2) because the statement uses it in two
    // places.
    q.openWith(QStringLiteral("select * from %1 where  bhmc= :bhmc and (nf< :nf or (nf= :nf2 and yf< :yf)) order by nf, yf, iid ")
                   .arg(tableName(table)),
               {{"bhmc", bhmc}, {"nf", nf}, {"nf2", nf}, {"yf", yf}});
    std::optional<ReceiptRow> row;
    // Rows are sorted ascending by year, month and key, so the last one is the latest period and,
    // within it, the highest key.
    if (q.last())
        row = readRow(q);
    q.close();
    return row;
}

std::optional<ReceiptRow> historyBySortNumber(TDemoDM &dm, qint64 pxxh)
{
    // The list table is ensured before it is joined.
    ListNumbers::ensureHistoryTable();
    TNamedQuery &q = dm.qlsmx;
    q.openWith(QStringLiteral("select %1 from %2 n join P_ORDERDBAK h on h.iid = n.iid where n.xh= :xh")
                   .arg(ListNumbers::receiptColumns(QStringLiteral("h"), QStringLiteral("n.xh")), ListNumbers::historyTable()),
               {{"xh", pxxh}});
    std::optional<ReceiptRow> row;
    if (!q.isEmpty())
        row = readRow(q);
    q.close();
    return row;
}

qint64 historyInSortRange(TDemoDM &dm, qint64 first, qint64 last)
{
    ListNumbers::ensureHistoryTable();
    // between includes both ends: first 3, last 5 counts receipts numbered 3, 4 and 5.
    return dm.qlsmx.count(QStringLiteral("select count(*) as expr1001 from %1 n join P_ORDERDBAK h on h.iid = n.iid"
                                         " where n.xh between :a and :b")
                              .arg(ListNumbers::historyTable()),
                          {{"a", first}, {"b", last}});
}

} // namespace Receipts
