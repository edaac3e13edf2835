/*
 * Works out what putting a backup in place of the live SQLite database would lose, and later
 * records that loss in the restored database. compare opens the live file read only under a named
 * connection of its own and attaches the backup as schema "bak". readLoss then collects the
 * receipts, payments and register numbers that main holds and bak lacks, plus the highest number
 * each category had issued. summary and sheetRows turn a Loss into the question text and the
 * workbook rows. record writes the whole Loss into the restored database in one transaction.
 */
#include "data/restoreloss.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/dberror.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace RestoreLoss {

namespace {

// Rounds through TDemoDM::money first and then prints two decimals, so 12.5 becomes "12.50".
QString money(double value)
{
    return QString::number(TDemoDM::money(value), 'f', 2);
}

bool hasTable(QSqlDatabase &db, const QString &schema, const QString &table)
{
    // Schema and table are spliced into the SQL text, so only fixed names are passed in; the name
    // matches regardless of case, and a failed query also gives false.
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = '%2' collate nocase")
                      .arg(schema, table))
        && q.next() && q.value(0).toInt() > 0;
}

// Runs a query; false and the engine's reason when it fails.
bool select(QSqlQuery &q, const QString &sql, QString *why)
{
    // Each result is read once, front to back, so the query need not keep rows it has passed.
    q.setForwardOnly(true);
    if (q.exec(sql))
        return true;
    *why = DbError::describe(q.lastError());
    return false;
}

// Appends to loss. On the first failing query it returns false with why set and leaves loss partly
// filled; compare then discards it.
bool readLoss(QSqlDatabase &db, Loss &loss, QString *why)
{
    // Receipts of the current and the history tables whose number the backup
    // holds in neither.
    const QString inBackup = QStringLiteral(
        "exists (select 1 from bak.P_ORDERD x where x.sjxh = r.sjxh and x.lbmc = r.lbmc)"
        " or exists (select 1 from bak.P_ORDERDBAK x where x.sjxh = r.sjxh and x.lbmc = r.lbmc)");
    // A receipt is kept if its (sjxh, lbmc) appears in either backup table. So a receipt that
    // moved between the current and history tables after the backup was made is not reported;
    // where records which live table it came from.
    for (const auto &[table, where] : {std::pair{QStringLiteral("P_ORDERD"), QStringLiteral("当前")},
                                       std::pair{QStringLiteral("P_ORDERDBAK"), QStringLiteral("历史")}}) {
        QSqlQuery q(db);
        if (!select(q, QStringLiteral("select lbmc, sjxh, bhmc, nf, yf, cost, fkzt, rq from main.%1 r where not (%2)"
                                      " order by lbmc, sjxh").arg(table, inBackup), why))
            return false;
        while (q.next())
            loss.receipts << Receipt{where, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                     q.value(3).toString(), q.value(4).toString(), q.value(5).toDouble(),
                                     q.value(6).toString(), q.value(7).toString()};
    }

    // Payments the backup does not hold (same row, same money).
    if (hasTable(db, QStringLiteral("main"), QStringLiteral("skjlb"))) {
        // With no skjlb in the backup, known stays empty and every live payment counts as lost. A
        // payment whose iid matches but whose amount or time differs also counts as lost.
        const QString known = hasTable(db, QStringLiteral("bak"), QStringLiteral("skjlb"))
            ? QStringLiteral(" where not exists (select 1 from bak.skjlb x where x.iid = p.iid and x.sjxh = p.sjxh"
                             " and x.lbmc = p.lbmc and x.je = p.je and x.sksj = p.sksj)")
            : QString();
        QSqlQuery q(db);
        if (!select(q, QStringLiteral("select iid, sksj, skr, skfs, je, sjxh, lbmc from main.skjlb p%1 order by iid")
                           .arg(known), why))
            return false;
        while (q.next())
            loss.payments << Payment{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                     q.value(3).toString(), q.value(4).toDouble(), q.value(5).toString(),
                                     q.value(6).toString()};
    }

    // Registered numbers the backup's register lacks.
    {
        // Without a register in the backup, every live number is listed. Casting sjxh to an
        // integer in the order puts "9" before "10".
        const QString known = hasTable(db, QStringLiteral("bak"), QStringLiteral("bciidb"))
            ? QStringLiteral(" where not exists (select 1 from bak.bciidb x where x.sjxh = b.sjxh and x.lbmc = b.lbmc)")
            : QString();
        QSqlQuery q(db);
        if (!select(q, QStringLiteral("select lbmc, sjxh, zt from main.bciidb b%1 order by lbmc, cast(sjxh as integer)")
                           .arg(known), why))
            return false;
        while (q.next())
            loss.numbers << Number{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }

    // What the database gave out, counter and register.
    QSqlQuery q(db);
    // Takes each category's highest number from the counter and the register together. A counter
    // of 12 and register numbers up to 15 give 15; coalesce turns a missing counter value into 0.
    if (!select(q, QStringLiteral("select lbmc, max(n) from (select lbmc, coalesce(cast(sjxh as integer), 0) as n"
                                  " from main.sjxhb union all select lbmc, cast(sjxh as integer) from main.bciidb)"
                                  " where lbmc is not null group by lbmc"), why))
        return false;
    // Categories whose highest number is 0 or less get no mark.
    while (q.next())
        if (q.value(1).toLongLong() > 0)
            loss.issued[q.value(0).toString()] = q.value(1).toLongLong();
    return true;
}

} // namespace

double Loss::receiptsTotal() const
{
    // Sums the raw amounts and rounds only once, at the end.
    double sum = 0;
    for (const Receipt &r : receipts)
        sum += r.cost;
    return TDemoDM::money(sum);
}

double Loss::paymentsTotal() const
{
    double sum = 0;
    for (const Payment &p : payments)
        sum += p.je;
    return TDemoDM::money(sum);
}

std::optional<Loss> compare(const QString &database, const QString &backup, QString *why)
{
    // The message names the database file when it is missing, and otherwise the backup.
    if (!QFileInfo(database).isFile() || !QFileInfo(backup).isFile()) {
        *why = QStringLiteral("文件 %1 不存在。").arg(QFileInfo(database).isFile() ? backup : database);
        return std::nullopt;
    }
    static const QString kName = QStringLiteral("mtrfee_restore_loss");
    std::optional<Loss> out;
    {
        // db lives only in this block, so no handle to the connection remains when removeDatabase
        // runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(database);
        // compare never writes to the live file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *why = DbError::describe(db.lastError());
        } else {
            QSqlQuery attach(db);
            // Binding the backup path as a parameter means quotes in the path cannot break the
            // statement.
            attach.prepare(QStringLiteral("ATTACH DATABASE ? AS bak"));
            attach.addBindValue(backup);
            if (!attach.exec()) {
                *why = DbError::describe(attach.lastError());
            } else {
                Loss loss;
                if (readLoss(db, loss, why))
                    out = loss;
                // Detaches whether or not readLoss succeeded; the result of the detach is not
                // checked.
                QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE bak"));
            }
            db.close();
        }
    }
    // Runs on every path, including when the open or the attach failed.
    QSqlDatabase::removeDatabase(kName);
    return out;
}

QString summary(const Loss &loss)
{
    // Counts and totals cover only receipts and payments; register numbers are not mentioned.
    return QStringLiteral("将丢失 %1 张收据（合计 %2 元）和 %3 笔收款（合计 %4 元）")
        .arg(loss.receipts.size())
        .arg(money(loss.receiptsTotal()))
        .arg(loss.payments.size())
        .arg(money(loss.paymentsTotal()));
}

QList<QStringList> sheetRows(const Loss &loss, const QString &backup)
{
    // Numbers as text with their leading zeros ("NO.00000012"), months as
    // "2024-03": a plain number would go into the workbook as a number.
    const auto number = [](const QString &sjxh) { return QStringLiteral("NO.") + sjxh; };
    const auto month = [](const QString &nf, const QString &yf) {
        // A month stays blank only when both parts are empty; with one part empty the result is
        // "2024-" or "-03".
        return nf.isEmpty() && yf.isEmpty() ? QString() : nf + QLatin1Char('-') + yf;
    };
    QList<QStringList> rows;
    // Heading row: the title, the backup's file name and the time the sheet was made.
    rows << QStringList{QStringLiteral("恢复备份前不在备份中的数据"), QFileInfo(backup).fileName(),
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    rows << QStringList{summary(loss)};
    rows << QStringList{};
    rows << QStringList{QStringLiteral("收据"), QStringLiteral("类别"), QStringLiteral("收据号"), QStringLiteral("户名"),
                        QStringLiteral("月份"), QStringLiteral("金额"), QStringLiteral("付款状态"), QStringLiteral("日期")};
    for (const Receipt &r : loss.receipts)
        rows << QStringList{r.where, r.lbmc, number(r.sjxh), r.bhmc, month(r.nf, r.yf), money(r.cost), r.fkzt, r.rq};
    rows << QStringList{};
    rows << QStringList{QStringLiteral("收款"), QStringLiteral("类别"), QStringLiteral("收据号"), QStringLiteral("收款时间"),
                        QStringLiteral("收款人"), QStringLiteral("方式"), QStringLiteral("金额"), QStringLiteral("收款编号")};
    for (const Payment &p : loss.payments)
        rows << QStringList{QString(), p.lbmc, number(p.sjxh), p.sksj, p.skr, p.skfs, money(p.je), QString::number(p.iid)};
    rows << QStringList{};
    rows << QStringList{QStringLiteral("号码登记"), QStringLiteral("类别"), QStringLiteral("收据号"),
                        QStringLiteral("原状态")};
    for (const Number &n : loss.numbers)
        rows << QStringList{QString(), n.lbmc, number(n.sjxh), n.state};
    return rows;
}

void record(TDemoDM &dm, const Loss &loss, const QString &backup, const QString &keptCopy, const QString &workbook)
{
    const QString reason = QStringLiteral("恢复备份%1时不在备份中").arg(QFileInfo(backup).fileName());
    // All the writes below share one transaction, which commits only after the restore row is
    // appended.
    DbTransaction tx(dm);
    // Remembers the numbers already registered with their receipt's household, month and amount.
    // The register loop below then skips them instead of registering them again without those
    // details.
    QList<std::pair<QString, QString>> done;
    for (const Receipt &r : loss.receipts) {
        NumberRegister::registerLost(dm, r.sjxh, r.lbmc, reason, r.bhmc, r.nf, r.yf, r.cost);
        done << std::pair{r.lbmc, r.sjxh};
    }
    // Loss::numbers also contains the receipts' own numbers, so this check is what keeps them from
    // being registered twice.
    for (const Number &n : loss.numbers)
        if (!done.contains(std::pair{n.lbmc, n.sjxh}))
            NumberRegister::registerLost(dm, n.sjxh, n.lbmc, reason);
    for (const Payment &p : loss.payments)
        EventLog::append(dm, EventLog::Kind::kLost, p.lbmc, p.sjxh,
                         {{QStringLiteral("reason"), reason},
                          {QStringLiteral("payment"), QString::number(p.iid)},
                          {QStringLiteral("time"), p.sksj},
                          {QStringLiteral("payee"), p.skr},
                          {QStringLiteral("method"), p.skfs},
                          {QStringLiteral("amount"), money(p.je)}});
    // Numbers the replaced database had counted past without a register row.
    NumberMark::recover(dm, loss.issued, reason);
    // One closing row names the backup, the kept copy and the workbook, and holds the counts and
    // totals as rounded text.
    EventLog::append(dm, EventLog::Kind::kRestore, QString(), QString(),
                     {{QStringLiteral("backup"), backup},
                      {QStringLiteral("kept"), keptCopy},
                      {QStringLiteral("workbook"), workbook},
                      {QStringLiteral("receipts"), QString::number(loss.receipts.size())},
                      {QStringLiteral("receiptsTotal"), money(loss.receiptsTotal())},
                      {QStringLiteral("payments"), QString::number(loss.payments.size())},
                      {QStringLiteral("paymentsTotal"), money(loss.paymentsTotal())},
                      {QStringLiteral("numbers"), QString::number(loss.numbers.size())}});
    tx.commit();
}

} // namespace RestoreLoss
