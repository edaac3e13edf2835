#include "data/databasemove.h"

#include "common/apperror.h"
#include "data/dberror.h"
#include "data/schema.h"
#include "data/sqlengine.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace DatabaseMove {

namespace {

// Rows written by one statement: few enough for any statement length,
// many enough that a million rows are not a million round trips.
constexpr int kBatchRows = 250;

QSqlQuery exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError::error(q.lastError(), sql.left(400));
    return q;
}

qint64 count(QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool isNumber(const QSqlField &field)
{
    const int type = field.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

// A value as both engines agree on it.
QByteArray canonical(const QVariant &value, bool number)
{
    if (value.isNull())
        return QByteArrayLiteral("\x01N");
    if (number) {
        const double v = value.toDouble();
        return QByteArray::number(std::round(v * 10000.0) / 10000.0, 'f', 4);
    }
    return value.toString().toUtf8();
}

// The columns of a table as the database has them, lower case.
QStringList columnsOf(QSqlDatabase &db, const QString &table)
{
    const QSqlRecord record = exec(db, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).record();
    QStringList out;
    for (int i = 0; i < record.count(); ++i)
        out << record.fieldName(i).toLower();
    return out;
}

// A target holds nothing but what a new database is made with: no
// receipts, no log, no payments, no households.
bool freshlyMade(QSqlDatabase &db)
{
    for (const QString &t : {QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del"),
                             QStringLiteral("bciidb"), Schema::kLogTable, QStringLiteral("skjlb"), QStringLiteral("skjyb"),
                             QStringLiteral("zhmx"), QStringLiteral("hhb")})
        if (count(db, t) > 0)
            return false;
    return true;
}

} // namespace

const QStringList &tables()
{
    static const QStringList list{
        QStringLiteral("zgxxb"), QStringLiteral("lbb"),     QStringLiteral("sjxhb"),       QStringLiteral("bciidb"),
        QStringLiteral("hhb"),   QStringLiteral("kdfb"),    QStringLiteral("spdwb"),       QStringLiteral("bzb"),
        QStringLiteral("jkdwmcb"), QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del"),
        QStringLiteral("sjmxb"), QStringLiteral("sjmxbbak"), QStringLiteral("sjmxb_del"),  QStringLiteral("skjlb"),
        QStringLiteral("skjyb"), QStringLiteral("zhmx"), QStringLiteral("rjb"), QStringLiteral("rjmx"),
        QStringLiteral("drjl"), QStringLiteral("dwszb"), Schema::kLogTable};
    return list;
}

QList<TableSum> sums(QSqlDatabase &db)
{
    QList<TableSum> out;
    for (const QString &table : tables()) {
        QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM %1").arg(table));
        const QSqlRecord record = q.record();
        // Columns by name, so that their order in either database does not count.
        QList<std::pair<QString, int>> order;
        for (int i = 0; i < record.count(); ++i)
            order.append({record.fieldName(i).toLower(), i});
        std::sort(order.begin(), order.end());
        QList<bool> number;
        for (const auto &[name, i] : order)
            number << isNumber(record.field(i));
        TableSum sum{table, 0, {}};
        // The rows' hashes added up: the same for the same rows in any order.
        quint64 a = 0, b = 0;
        while (q.next()) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            for (int k = 0; k < order.size(); ++k) {
                h.addData(canonical(q.value(order[k].second), number[k]));
                h.addData(QByteArrayView("\x1f", 1));
            }
            const QByteArray d = h.result();
            quint64 x = 0, y = 0;
            memcpy(&x, d.constData(), 8);
            memcpy(&y, d.constData() + 8, 8);
            a += x;
            b ^= y;
            ++sum.rows;
        }
        sum.digest = QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
        out << sum;
    }
    return out;
}

void copy(QSqlDatabase &from, QSqlDatabase &to, const Progress &progress)
{
    // Check: the source is a database of this program; the target has none
    // of its data.
    if (!Schema::hasProgramTables(from))
        throw AppError(QStringLiteral("源数据库不是本程序的数据库，没有迁移"));
    Schema::upgrade(from);
    const QStringList present = SqlEngine::tableNames(to);
    bool hasAny = false;
    for (const QString &t : tables())
        hasAny = hasAny || present.contains(t.toLower());
    if (hasAny && (!Schema::hasProgramTables(to) || SqlEngine::schemaVersion(to) != Schema::currentVersion() || !freshlyMade(to)))
        throw AppError(QStringLiteral("目标数据库里已经有数据，没有迁移。请迁移到一个新建的空数据库。"));
    // A desk connected to the target server database would write into it
    // while it is filled.
    if (SqlEngine::isServer(to)) {
        const QList<SqlEngine::Session> others = SqlEngine::otherSessions(to);
        if (!others.isEmpty())
            throw AppError(QStringLiteral("目标数据库还有其他电脑连接着，没有迁移。请让这些电脑先退出本程序：\n%1")
                               .arg(SqlEngine::describeSessions(others)));
    }
    if (!hasAny)
        Schema::create(to);

    // Read: every table as of one moment, whatever other desks write to the
    // source meanwhile: a snapshot on the server; on a file a savepoint,
    // which keeps its read lock and also works inside a transaction the
    // caller holds (a desk holding its own file while it moves it up).
    const bool serverSource = SqlEngine::isServer(from);
    exec(from, serverSource ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                            : QStringLiteral("SAVEPOINT move_read"));
    auto endRead = qScopeGuard([&] {
        QSqlQuery end(from);
        if (serverSource)
            end.exec(QStringLiteral("ROLLBACK"));
        else
            end.exec(QStringLiteral("RELEASE move_read"));
    });

    qint64 total = 0;
    for (const QString &t : tables())
        total += count(from, t);

    // Store, all in one transaction of the target.
    const bool server = SqlEngine::isServer(to);
    if (!to.transaction())
        throw DbError::error(to.lastError());
    auto rollback = qScopeGuard([&] { to.rollback(); });
    // What a new database is made with (the first employee, the first
    // category and its counter) gives way to the source's rows.
    for (const QString &t : tables())
        if (t != Schema::kLogTable)
            exec(to, QStringLiteral("DELETE FROM %1").arg(t));

    qint64 done = 0;
    for (const QString &table : tables()) {
        const QStringList targetColumns = columnsOf(to, table);
        QSqlQuery read = exec(from, QStringLiteral("SELECT * FROM %1").arg(table));
        const QSqlRecord record = read.record();
        QStringList names;
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i).toLower();
            if (!targetColumns.contains(name))
                throw AppError(QStringLiteral("目标数据库的表 %1 没有列 %2，没有迁移").arg(table, name));
            names << name;
        }
        const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, names.join(QLatin1Char(',')));
        QSqlDriver *driver = to.driver();
        QStringList rows;
        auto flush = [&] {
            if (rows.isEmpty())
                return;
            exec(to, head + rows.join(QLatin1Char(',')));
            done += rows.size();
            rows.clear();
            if (progress && !progress(table, done, total))
                throw AppError(QStringLiteral("迁移已取消，目标数据库没有写入任何数据"));
        };
        while (read.next()) {
            QStringList values;
            for (int i = 0; i < record.count(); ++i) {
                QSqlField field = record.field(i);
                const QVariant v = read.value(i);
                if (v.isNull()) {
                    values << QStringLiteral("NULL");
                    continue;
                }
                // Numbers go over as their exact text; texts quoted by the
                // target's own driver.
                if (isNumber(field) || v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int
                    || v.metaType().id() == QMetaType::ULongLong) {
                    bool ok = false;
                    const QString text = v.toString();
                    text.toDouble(&ok);
                    if (ok) {
                        values << text;
                        continue;
                    }
                }
                QSqlField text(field.name(), QMetaType(QMetaType::QString));
                text.setValue(v.toString());
                values << driver->formatValue(text);
            }
            rows << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
            if (rows.size() >= kBatchRows)
                flush();
        }
        flush();
        // New rows of the target go on after the copied keys.
        if (server && targetColumns.contains(QStringLiteral("iid")))
            exec(to, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'iid'), (SELECT coalesce(max(iid), 0) + 1 FROM %1), false)")
                         .arg(table.toLower()));
    }

    // Check before the commit: the same rows and the same values.
    const QList<TableSum> before = sums(from);
    const QList<TableSum> after = sums(to);
    for (qsizetype i = 0; i < before.size(); ++i)
        if (!(before[i] == after[i]))
            throw AppError(QStringLiteral("迁移后表 %1 的内容与源数据库不一致（源 %2 行，目标 %3 行），没有迁移")
                               .arg(before[i].table)
                               .arg(before[i].rows)
                               .arg(after[i].rows));
    if (!to.commit())
        throw DbError::error(to.lastError());
    rollback.dismiss();
}

} // namespace DatabaseMove
