#include "data/listnumbers.h"

#include "data/dberror.h"
#include "data/demodm.h"
#include "data/namedquery.h"
#include "data/receiptcolumns.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace ListNumbers {

namespace {

// The table a query fills before it takes the place of the last numbers.
const QString kNextTable = QStringLiteral("listed_history_next");

QString createStatement(const QString &table, bool ifMissing)
{
    // The number is the table's key (in SQLite its row id): a stretch of
    // the list is read by it in order, and filling the table in the order
    // of the numbers only ever appends.
    return QStringLiteral("create temp table %1%2 (xh integer primary key, iid bigint not null, amount numeric)")
        .arg(ifMissing ? QStringLiteral("if not exists ") : QString(), table);
}

QSqlQuery statement()
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    q.setForwardOnly(true);
    return q;
}

void run(const QString &sql, const Binds &binds = {})
{
    QSqlQuery q = statement();
    if (!q.prepare(sql))
        throw DbError::error(q.lastError(), sql);
    for (const auto &b : binds)
        if (sql.contains(QLatin1Char(':') + b.first))
            q.bindValue(QLatin1Char(':') + b.first, TNamedQuery::toDbValue(b.second));
    if (!q.exec())
        throw DbError::error(q.lastError(), sql);
}

} // namespace

void ensureHistoryTable()
{
    run(createStatement(kHistoryTable, true));
}

Result numberHistory(const QString &condition, const QString &order, const Binds &binds)
{
    // The new numbers go into a table of their own first: a result without
    // rows, or a statement that fails, leaves the last numbers standing.
    run(QStringLiteral("drop table if exists %1").arg(kNextTable));
    run(createStatement(kNextTable, false));
    bool replaced = false;
    try {
        // The engine numbers the result as it reads it, in one statement;
        // nothing of the result passes through the program.
        run(QStringLiteral("insert into %1(xh, iid, amount)"
                           " select row_number() over (order by %2), iid, cost from %3 where %4")
                .arg(kNextTable, order, QStringLiteral("P_ORDERDBAK"), condition),
            binds);
        // Count and total of exactly the rows numbered.
        Result result;
        {
            QSqlQuery q = statement();
            const QString sql = QStringLiteral("select count(*), sum(amount) from %1").arg(kNextTable);
            if (!q.exec(sql))
                throw DbError::error(q.lastError(), sql);
            if (q.next()) {
                result.count = q.value(0).toLongLong();
                result.total = q.value(1).toDouble();
            }
        }
        if (result.count > 0) {
            run(QStringLiteral("drop table if exists %1").arg(kHistoryTable));
            run(QStringLiteral("alter table %1 rename to %2").arg(kNextTable, kHistoryTable));
            replaced = true;
        }
        if (!replaced)
            run(QStringLiteral("drop table if exists %1").arg(kNextTable));
        return result;
    } catch (...) {
        if (!replaced) {
            try {
                run(QStringLiteral("drop table if exists %1").arg(kNextTable));
            } catch (...) {
            }
        }
        throw;
    }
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
