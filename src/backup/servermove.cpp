/*
 * Moves the desk's database file into a server database through a second, named connection, and
 * turns the per-table row counts into the message text. moveUp checks both ends, opens the target
 * under a fresh name, keeps the data module's write transaction open during DatabaseMove::copy,
 * and reads the sums back from the target. The guard object removes the named connection on every
 * exit, thrown errors included.
 */
#include "backup/servermove.h"

#include "common/apperror.h"
#include "data/demodm.h"

#include <QAtomicInt>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

namespace ServerMove {

namespace {

// Removes the named connection when the move ends, however it ends.
struct SeparateConnection
{
    QString name;
    ~SeparateConnection()
    {
        {
            // The handle lives in its own block, so it is destroyed before removeDatabase and Qt
            // does not find the connection still in use.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

} // namespace

QList<DatabaseMove::TableSum> moveUp(TDemoDM &dm, const DbConnection &target)
{
    if (!target.isServer())
        throw AppError(QStringLiteral("请填写服务器上的数据库"));
    if (dm.isServer())
        throw AppError(QStringLiteral("本机已经在使用服务器上的数据库"));
    // The counter gives each call its own name: mtrfee_moveup_0, then mtrfee_moveup_1, and so on.
    // A later move therefore never reuses a name that is still registered.
    static QAtomicInt serial;
    SeparateConnection to{QStringLiteral("mtrfee_moveup_%1").arg(serial.fetchAndAddRelaxed(1))};
    QString why;
    if (!TDemoDM::openSeparate(target, to.name, &why))
        throw AppError(why);
    QSqlDatabase toDb = QSqlDatabase::database(to.name, false);
    QSqlDatabase fromDb = QSqlDatabase::database(TDemoDM::kConnectionName, false);
    // The file's write lock for the whole copy: what is copied is what the
    // file holds, and nothing of this desk writes meanwhile.
    DbTransaction hold(dm);
    DatabaseMove::copy(fromDb, toDb);
    return DatabaseMove::sums(toDb);
}

QString countsText(const QList<DatabaseMove::TableSum> &sums)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("P_ORDERD"), QStringLiteral("当前收据")},   {QStringLiteral("P_ORDERDBAK"), QStringLiteral("历史收据")},
        {QStringLiteral("p_orderd_del"), QStringLiteral("作废收据")}, {QStringLiteral("skjlb"), QStringLiteral("收款记录")},
        {QStringLiteral("hhb"), QStringLiteral("住户")},             {QStringLiteral("zgxxb"), QStringLiteral("员工")},
        {QStringLiteral("bciidb"), QStringLiteral("收据号登记")},     {QStringLiteral("czrzb"), QStringLiteral("操作日志")},
        {QStringLiteral("zhmx"), QStringLiteral("住户账户明细")}};
    QStringList shown, rest;
    qint64 total = 0;
    // Tables in the list get their label with "行". Any other table is listed by its raw name. The
    // total counts every table. For example, P_ORDERD 12, hhb 30 and an unlisted X with 5 rows
    // give "当前收据 12 行，住户 30 行；其他表：X 5；共 47 行", in the order of sums.
    for (const DatabaseMove::TableSum &s : sums) {
        total += s.rows;
        if (names.contains(s.table))
            shown << QStringLiteral("%1 %2 行").arg(names.value(s.table)).arg(s.rows);
        else
            rest << QStringLiteral("%1 %2").arg(s.table).arg(s.rows);
    }
    return QStringLiteral("%1；其他表：%2；共 %3 行").arg(shown.join(QStringLiteral("，")), rest.join(QStringLiteral("，"))).arg(total);
}

} // namespace ServerMove
