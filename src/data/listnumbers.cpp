#include "data/listnumbers.h"

#include "data/dberror.h"
#include "data/demodm.h"
#include "data/namedquery.h"
#include "data/receiptcolumns.h"
#include "data/sqlengine.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QStringList>

namespace ListNumbers {

namespace {

// Two tables take turns: a query fills the one that does not hold the last
// numbers and, when its result has rows, makes it the one that does. A
// result without rows, or a statement that fails, leaves the last numbers
// standing. The tables are only ever emptied, never dropped: SQLite cannot
// drop a table while any statement of the connection is still reading (a
// long list the grid reads in pieces).
const QString kTables[2] = {QStringLiteral("listed_history"), QStringLiteral("listed_history_b")};
int current = 0;

// On the server, what the connection's tables are like, so that a query
// sends no statement to make or look for what is there already: the
// connection they were made on (TDemoDM::connectionSerial; 0: not known,
// the statements then look) and whether each has its index of the numbers.
// A short result is read without one: its few rows are read whole faster
// than an index is made and dropped again.
quint64 tablesMadeOn = 0;
bool indexed[2] = {false, false};
constexpr qint64 kIndexedFrom = 10000;

QSqlDatabase connection()
{
    return QSqlDatabase::database(TDemoDM::kConnectionName, false);
}

// PostgreSQL (an office's server) or SQLite: they differ here in how a
// table is made and emptied and how the result is numbered.
using SqlEngine::isServer;

// A stretch of the list is read by its numbers, in order. In SQLite the
// number is the table's key, its row id: filling the table in the order of
// the numbers only ever appends. On the server a long result gets an index
// of its numbers, made after the table is filled (a million rows numbered
// keep an index up to date at twice the cost of making it once); the
// statement makes the table only when the connection has none yet, so the
// server has no "already exists" notice to send at every query.
const QString kServerColumns = QStringLiteral("(xh integer not null, iid bigint not null, amount numeric)");

QString createStatement(const QString &table)
{
    if (isServer(connection()))
        return QStringLiteral("do $$ begin if to_regclass('pg_temp.%1') is null then create temp table %1 %2; end if; end $$")
            .arg(table, kServerColumns);
    return QStringLiteral("create temp table if not exists %1 (xh integer primary key, iid bigint not null, amount numeric)")
        .arg(table);
}

// Empties a table of the connection's own for a new result on SQLite,
// which empties a table as a whole for a DELETE without a condition (the
// server truncates it instead, see numberHistory: its temporary tables are
// never vacuumed and deleted rows would pile up).
QString clearStatement(const QString &table)
{
    return QStringLiteral("delete from %1").arg(table);
}

QSqlQuery statement()
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    return q;
}

void run(const QString &sql, const Binds &binds = {})
{
    QSqlQuery q = statement();
    // The server prepares no table definitions (nor TRUNCATE): statements
    // without values run as they are.
    if (binds.empty()) {
        if (!q.exec(sql))
            throw DbError::error(q.lastError(), sql);
        return;
    }
    SqlEngine::NamedValues values;
    for (const auto &b : binds)
        if (sql.contains(QLatin1Char(':') + b.first))
            values.insert(QLatin1Char(':') + b.first, TNamedQuery::toDbValue(b.second));
    SqlEngine::exec(q, sql, values);
}

bool tablesKnown()
{
    return tablesMadeOn == TDemoDM::connectionSerial();
}

} // namespace

QString historyTable()
{
    return kTables[current];
}

void ensureHistoryTable()
{
    if (isServer(connection()) && tablesKnown())
        return;
    run(createStatement(historyTable()));
}

namespace {

// Makes the server's table ready for a new result: made when the
// connection has none, or emptied, without its index of the numbers.
void emptyOnServer(int which)
{
    const QString &table = kTables[which];
    if (!tablesKnown()) {
        run(QStringLiteral("do $$ begin if to_regclass('pg_temp.%1') is null then create temp table %1 %3;"
                           " else if to_regclass('pg_temp.%1_xh') is not null then drop index pg_temp.%1_xh; end if;"
                           " truncate table %1; end if;"
                           " if to_regclass('pg_temp.%2') is null then create temp table %2 %3; end if; end $$")
                .arg(table, kTables[1 - which], kServerColumns));
        // The other table keeps the last numbers, with or without an index
        // (not known here: looked for when it is emptied).
        indexed[which] = false;
        indexed[1 - which] = true;
        tablesMadeOn = TDemoDM::connectionSerial();
        return;
    }
    if (indexed[which])
        run(QStringLiteral("drop index if exists pg_temp.%1_xh").arg(table));
    indexed[which] = false;
    run(QStringLiteral("truncate table %1").arg(table));
}

} // namespace

Result numberHistory(const QString &condition, const QString &order, const Binds &binds)
{
    const int next = 1 - current;
    const QString &table = kTables[next];
    Result result;
    // The engine numbers the result as it reads it, in one statement;
    // nothing of the result passes through the program. The count and
    // total are those of exactly the rows numbered.
    if (isServer(connection())) {
        // The table made, or emptied (its index of the numbers dropped until
        // it is filled), in one go. On the server row_number() over a frame
        // of rows: the default frame compares every row's order keys with
        // the last one's to find its peers, which row_number() never needs.
        // The insert gives the count and total of what it wrote, so the
        // rows are not read a second time.
        // A statement that fails leaves the tables in a state this desk
        // no longer knows: the next query looks again.
        auto forget = qScopeGuard([] { tablesMadeOn = 0; });
        emptyOnServer(next);
        QSqlQuery q = statement();
        SqlEngine::NamedValues values;
        for (const auto &b : binds)
            if (condition.contains(QLatin1Char(':') + b.first))
                values.insert(QLatin1Char(':') + b.first, TNamedQuery::toDbValue(b.second));
        SqlEngine::exec(q,
                        QStringLiteral("with numbered as (insert into %1(xh, iid, amount)"
                                       " select row_number() over (order by %2 rows unbounded preceding), iid, cost from %3 where %4"
                                       " returning amount) select count(*), sum(amount) from numbered")
                            .arg(table, order, QStringLiteral("P_ORDERDBAK"), condition),
                        values);
        if (q.next()) {
            result.count = q.value(0).toLongLong();
            result.total = q.value(1).toDouble();
        }
        if (result.count >= kIndexedFrom) {
            run(QStringLiteral("create unique index %1_xh on %1 (xh)").arg(table));
            indexed[next] = true;
        }
        forget.dismiss();
    } else {
        run(createStatement(table));
        run(clearStatement(table));
        // SQLite gives a row stored without its key the key after the
        // largest one: into the emptied table the rows of the result get
        // 1, 2, 3 ... in the order they are read, at a quarter of the cost
        // of row_number() there (a million rows: 0.3 s against 1.2 s).
        run(QStringLiteral("insert into %1(iid, amount) select iid, cost from %3 where %4 order by %2")
                .arg(table, order, QStringLiteral("P_ORDERDBAK"), condition),
            binds);
        QSqlQuery q = statement();
        const QString sql = QStringLiteral("select count(*), sum(amount) from %1").arg(table);
        if (!q.exec(sql))
            throw DbError::error(q.lastError(), sql);
        if (q.next()) {
            result.count = q.value(0).toLongLong();
            result.total = q.value(1).toDouble();
        }
    }
    if (result.count > 0)
        current = next;
    return result;
}

QString receiptColumns(const QString &row, const QString &number)
{
    QStringList columns;
    for (const ReceiptColumns::Column &c : ReceiptColumns::all()) {
        if (c.name.compare(QLatin1String("pxxh"), Qt::CaseInsensitive) == 0)
            columns << QStringLiteral("%1 as pxxh").arg(number);
        else
            columns << QStringLiteral("%1.%2").arg(row, c.name);
    }
    return columns.join(QLatin1Char(','));
}

} // namespace ListNumbers
