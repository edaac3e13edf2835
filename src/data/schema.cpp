#include "data/schema.h"

#include "common/apperror.h"
#include "data/passwords.h"
#include "data/receiptcolumns.h"
#include "data/receiptterms.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/dberror.h"
#include "data/sqlengine.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

QString detailTable(const char *name)
{
    return QStringLiteral(
               "CREATE TABLE %1 (iid INTEGER PRIMARY KEY AUTOINCREMENT, spmc TEXT COLLATE NOCASE,"
               " jkdw TEXT COLLATE NOCASE, je REAL, rq TEXT, lbmc TEXT COLLATE NOCASE,"
               " sjxh TEXT COLLATE NOCASE)")
        .arg(QLatin1String(name));
}

void run(QSqlDatabase &db, const QString &text)
{
    const QString sql = SqlEngine::ddl(SqlEngine::of(db), text);
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError::error(q.lastError(), sql);
}

// Version 1: the tables, the counter row and the first employee.
QStringList version1()
{
    QStringList s;
    // Text columns compare without regard to letter case, as the statements
    // of the program expect of "=" and "like".
    for (const char *t : {"P_ORDERD", "P_ORDERDBAK", "p_orderd_del"})
        s << ReceiptColumns::createStatement(QLatin1String(t));
    s << detailTable("sjmxb") << detailTable("sjmxbbak") << detailTable("sjmxb_del");
    s << QStringLiteral(
        "CREATE TABLE hhb (hh TEXT COLLATE NOCASE, hm TEXT COLLATE NOCASE, cmc TEXT COLLATE NOCASE,"
        " hmpy TEXT COLLATE NOCASE, cmcpy TEXT COLLATE NOCASE, hhpy TEXT COLLATE NOCASE,"
        " dd REAL, dds REAL, iid INTEGER PRIMARY KEY AUTOINCREMENT)");
    s << QStringLiteral(
        "CREATE TABLE zgxxb (zgxm TEXT COLLATE NOCASE, py TEXT COLLATE NOCASE, mm TEXT COLLATE NOCASE,"
        " bz TEXT COLLATE NOCASE, iid INTEGER PRIMARY KEY AUTOINCREMENT)");
    s << QStringLiteral("CREATE TABLE sjxhb (lbmc TEXT COLLATE NOCASE, sjxh INTEGER)");
    s << QStringLiteral("CREATE TABLE bciidb (sjxh TEXT COLLATE NOCASE, lbmc TEXT COLLATE NOCASE)");
    s << QStringLiteral("CREATE TABLE kdfb (hm TEXT COLLATE NOCASE, kdf REAL, hzf REAL)");
    s << QStringLiteral("CREATE TABLE spdwb (iid INTEGER PRIMARY KEY AUTOINCREMENT, spdwmc TEXT COLLATE NOCASE)");
    s << QStringLiteral("CREATE TABLE bzb (iid INTEGER PRIMARY KEY AUTOINCREMENT, bzsm TEXT COLLATE NOCASE)");
    s << QStringLiteral("CREATE TABLE jkdwmcb (iid INTEGER PRIMARY KEY AUTOINCREMENT, jkdwmc TEXT COLLATE NOCASE)");
    s << QStringLiteral("CREATE TABLE lbb (iid INTEGER PRIMARY KEY AUTOINCREMENT, lbmc TEXT COLLATE NOCASE)");

    // Look-ups by key and by prefix (LIKE with NOCASE can use these).
    s << QStringLiteral("CREATE UNIQUE INDEX sjxhb_lbmc ON sjxhb(lbmc)");
    s << QStringLiteral("CREATE UNIQUE INDEX bciidb_key ON bciidb(sjxh, lbmc)");
    s << QStringLiteral("CREATE UNIQUE INDEX zgxxb_py ON zgxxb(py)");
    s << QStringLiteral("CREATE INDEX hhb_hm ON hhb(hm)");
    s << QStringLiteral("CREATE INDEX hhb_hmpy ON hhb(hmpy)");
    s << QStringLiteral("CREATE INDEX hhb_hh ON hhb(hh)");
    s << QStringLiteral("CREATE INDEX kdfb_hm ON kdfb(hm)");
    for (const char *t : {"P_ORDERD", "P_ORDERDBAK", "p_orderd_del"}) {
        s << QStringLiteral("CREATE INDEX %1_sjxh ON %1(sjxh, lbmc)").arg(QLatin1String(t));
        s << QStringLiteral("CREATE INDEX %1_bhmc ON %1(bhmc, nf, yf)").arg(QLatin1String(t));
    }
    s << QStringLiteral("CREATE INDEX P_ORDERDBAK_pxxh ON P_ORDERDBAK(pxxh)");
    s << QStringLiteral("CREATE INDEX P_ORDERDBAK_rq ON P_ORDERDBAK(rq)");
    s << QStringLiteral("CREATE INDEX sjmxbbak_sjxh ON sjmxbbak(sjxh, lbmc)");

    s << QStringLiteral("INSERT INTO sjxhb(lbmc, sjxh) VALUES ('%1', 0)").arg(ReceiptTerms::kCategory);
    s << QStringLiteral("INSERT INTO lbb(lbmc) VALUES ('%1')").arg(ReceiptTerms::kCategory);
    s << QStringLiteral("INSERT INTO zgxxb(zgxm, py, mm, bz) VALUES ('%1', '%2', '%3', '收款人')")
             .arg(Schema::kFirstEmployeeName, Schema::kFirstEmployeeCode, Schema::kDefaultPassword);
    return s;
}

// Version 2: the history list's order (year, month, number) needs no sort.
QStringList version2()
{
    return {QStringLiteral("CREATE INDEX P_ORDERDBAK_order ON P_ORDERDBAK(nf, yf, sjxh)"),
            QStringLiteral("CREATE INDEX p_orderd_del_order ON p_orderd_del(nf, yf, sjxh)")};
}

// Version 3: every history query rewrites the sort index of the whole
// history, and an index on it made that write twice as heavy; the batch
// print's look-up by sort index reads one receipt per three seconds and
// needs no index.
QStringList version3()
{
    return {QStringLiteral("DROP INDEX IF EXISTS P_ORDERDBAK_pxxh")};
}

// Version 4: login passwords are kept as hashes; plain-text passwords of an
// older file are converted, and their old bytes overwritten in the file.
void version4(QSqlDatabase &db)
{
    QSqlQuery read(db);
    if (!read.exec(QStringLiteral("SELECT iid, mm FROM zgxxb")))
        throw DbError::error(read.lastError());
    QList<std::pair<qint64, QString>> plain;
    while (read.next()) {
        const QString mm = read.value(1).toString();
        if (!Passwords::isHashed(mm))
            plain.append({read.value(0).toLongLong(), mm});
    }
    read.finish();
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral("UPDATE zgxxb SET mm = :mm WHERE iid = :iid")))
        throw DbError::error(update.lastError());
    for (const auto &[iid, mm] : plain) {
        update.bindValue(QStringLiteral(":mm"), Passwords::hash(mm));
        update.bindValue(QStringLiteral(":iid"), iid);
        if (!update.exec())
            throw DbError::error(update.lastError());
    }
}

// Version 5: a history query renumbers only the rows that carry a number:
// the receipts of the last result, found through their own small index.
QStringList version5()
{
    return {Schema::numberedHistoryIndex()};
}

// Version 6: collection at the desk. A payment names its receipt by serial
// number and category, which stay with the receipt wherever it moves; one
// payment per receipt. The arrears list reads only the unpaid receipts
// through their own small indexes.
QStringList version6()
{
    QStringList s;
    s << QStringLiteral(
        "CREATE TABLE IF NOT EXISTS skjlb (iid INTEGER PRIMARY KEY AUTOINCREMENT,"
        " sksj TEXT NOT NULL,"                 // date and time of the payment
        " skr TEXT COLLATE NOCASE,"            // payee
        " skfs TEXT COLLATE NOCASE NOT NULL,"  // method
        " je REAL NOT NULL,"                   // amount
        " sjxh TEXT COLLATE NOCASE NOT NULL, lbmc TEXT COLLATE NOCASE NOT NULL,"
        " UNIQUE (sjxh, lbmc))");
    s << QStringLiteral("CREATE INDEX IF NOT EXISTS skjlb_sksj ON skjlb(sksj)");
    for (const char *t : {"P_ORDERD", "P_ORDERDBAK"})
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_unpaid ON %1(cmc, bhmc, nf, yf) WHERE fkzt = '%2'")
                 .arg(QLatin1String(t), ReceiptTerms::kUnpaid);
    return s;
}

// Version 7: the receipt book an accountant can sign.
// - Receipts record their operator (czy) and, on a reversing receipt, the
//   number they reverse (hcdh).
// - The number register (bciidb) keeps a state per number with who, when,
//   why, the household's month and the amount; a household has one live
//   receipt per category and month (a unique index over the live numbers).
// - The log (czrzb): appended, never changed; the triggers refuse a change
//   or a removal made through the program's own connection by mistake.
// - Employees get a role (js); payments may be reversed by a payment of
//   their own (yid, yy), so the one-payment-per-receipt key becomes a check
//   of the live payment.
QStringList version7()
{
    QStringList s;
    for (const char *t : {"P_ORDERD", "P_ORDERDBAK", "p_orderd_del"})
        s << ReceiptColumns::addColumnStatements(QLatin1String(t));
    for (const char *c : {"zt TEXT", "kpr TEXT COLLATE NOCASE", "kpsj TEXT", "czy TEXT COLLATE NOCASE", "czsj TEXT",
                          "yy TEXT", "glh TEXT COLLATE NOCASE", "dycs INTEGER NOT NULL DEFAULT 0",
                          "bhmc TEXT COLLATE NOCASE", "nf TEXT COLLATE NOCASE", "yf TEXT COLLATE NOCASE", "je REAL"})
        s << QStringLiteral("ALTER TABLE bciidb ADD COLUMN %1").arg(QLatin1String(c));
    s << QStringLiteral("ALTER TABLE zgxxb ADD COLUMN js TEXT");
    s << QStringLiteral("UPDATE zgxxb SET js = '%1'").arg(Schema::kFirstEmployeeRole);
    s << QStringLiteral(
        "CREATE TABLE %1 (xh INTEGER PRIMARY KEY, sj TEXT NOT NULL, czy TEXT, lx TEXT NOT NULL,"
        " lbmc TEXT COLLATE NOCASE, sjxh TEXT COLLATE NOCASE, nr TEXT, qhash TEXT NOT NULL, hash TEXT NOT NULL)")
             .arg(Schema::kLogTable);
    s << QStringLiteral("CREATE INDEX %1_receipt ON %1(sjxh, lbmc)").arg(Schema::kLogTable);
    s << QStringLiteral("CREATE TRIGGER %1_no_update BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, '日志不能修改'); END")
             .arg(Schema::kLogTable);
    s << QStringLiteral("CREATE TRIGGER %1_no_delete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, '日志不能删除'); END")
             .arg(Schema::kLogTable);
    s << QStringLiteral(
        "CREATE TABLE skjlb_v7 (iid INTEGER PRIMARY KEY AUTOINCREMENT,"
        " sksj TEXT NOT NULL,"                 // date and time of the payment
        " skr TEXT COLLATE NOCASE,"            // payee: whose takings the row counts in
        " czy TEXT COLLATE NOCASE,"            // operator who recorded the row
        " skfs TEXT COLLATE NOCASE NOT NULL,"  // method
        " je REAL NOT NULL,"                   // amount; negative for a reversal
        " sjxh TEXT COLLATE NOCASE NOT NULL, lbmc TEXT COLLATE NOCASE NOT NULL,"
        " yid INTEGER,"                        // a reversal: the payment it reverses
        " yy TEXT,"                            // a reversal: why
        " fkxh INTEGER NOT NULL DEFAULT 1)");  // a payment: the receipt's 1st, 2nd (after an undo), ...
    s << QStringLiteral("INSERT INTO skjlb_v7(iid, sksj, skr, czy, skfs, je, sjxh, lbmc)"
                        " SELECT iid, sksj, skr, skr, skfs, je, sjxh, lbmc FROM skjlb");
    s << QStringLiteral("DROP TABLE skjlb");
    s << QStringLiteral("ALTER TABLE skjlb_v7 RENAME TO skjlb");
    s << QStringLiteral("CREATE INDEX skjlb_sksj ON skjlb(sksj)");
    s << QStringLiteral("CREATE INDEX skjlb_receipt ON skjlb(sjxh, lbmc)");
    // A payment is reversed once; a receipt's n-th payment is taken once, so
    // two desks paying one receipt at the same moment store one payment.
    s << QStringLiteral("CREATE UNIQUE INDEX skjlb_undo ON skjlb(yid) WHERE yid IS NOT NULL");
    s << QStringLiteral("CREATE UNIQUE INDEX skjlb_once ON skjlb(sjxh, lbmc, fkxh) WHERE yid IS NULL");
    return s;
}

// The register and the log of a file from before them: every number gets a
// state from where its receipt is, and every receipt an opening row in the
// log with its digest.
void version7Register(QSqlDatabase &db)
{
    // A server database is always made at the current version: it has no
    // receipts from before the register.
    if (!SqlEngine::isServer(db))
        NumberRegister::adopt(db, QStringLiteral("（升级前）"));
    run(db, QStringLiteral("CREATE UNIQUE INDEX bciidb_live ON bciidb(lbmc, bhmc, nf, yf) WHERE zt = '%1'"
                           " AND nf IS NOT NULL").arg(NumberRegister::kIssued));
}

// Version 8: what base data keeps of a household besides its name, number,
// community and last readings: its area (mj), persons (rk) and phone (dh).
QStringList version8()
{
    return {QStringLiteral("ALTER TABLE hhb ADD COLUMN mj REAL"), QStringLiteral("ALTER TABLE hhb ADD COLUMN rk INTEGER"),
            QStringLiteral("ALTER TABLE hhb ADD COLUMN dh TEXT COLLATE NOCASE")};
}

// Version 9: several desks on one server.
// - A save carries a key its desk made before the commit (bciidb.bcj): when
//   the connection breaks during the commit, the desk asks for the key once
//   it is back and knows whether the receipt was stored.
// - What belongs to the office, not to one desk (the unit prices, the
//   receipt title), is kept in the database (dwszb: name, value) for every
//   desk alike.
// - The history list's whole order (year, month, number, key) is one index.
//   The file's index on (nf, yf, sjxh) ends in the row id, the key, and
//   gives that order as it is; the server's does not and sorted every group
//   of equal (nf, yf, sjxh) again by the key: two seconds of a list of a
//   million receipts.
QStringList version9()
{
    return {QStringLiteral("CREATE INDEX P_ORDERDBAK_list ON P_ORDERDBAK(nf, yf, sjxh, iid)"),
            QStringLiteral("DROP INDEX IF EXISTS P_ORDERDBAK_order"),
            QStringLiteral("ALTER TABLE bciidb ADD COLUMN bcj TEXT"),
            QStringLiteral("CREATE UNIQUE INDEX bciidb_bcj ON bciidb(bcj) WHERE bcj IS NOT NULL"),
            QStringLiteral("CREATE TABLE dwszb (mc TEXT NOT NULL PRIMARY KEY, z TEXT)")};
}

// Version 10: on the server, what the history list reads of a month comes
// from the list's index alone (its name and total ride along in the index),
// and text compares and orders as SqlEngine::ddl gives it now (see
// SqlEngine::retypeText). The file changes nothing.
void version10(QSqlDatabase &db)
{
    if (!SqlEngine::isServer(db))
        return;
    for (const QString &sql : SqlEngine::retypeText(db))
        run(db, sql);
    run(db, QStringLiteral("DROP INDEX IF EXISTS P_ORDERDBAK_list"));
    run(db, QStringLiteral("CREATE INDEX P_ORDERDBAK_list ON P_ORDERDBAK(nf, yf, sjxh, iid) INCLUDE (bhmc, cost)"));
}

// Version 11: a household's account at the desk.
// - skjyb: one row per act at the desk (one 确定): the household, method,
//   the amount tendered and the change given back; a reversal names the
//   act it reverses.
// - zhmx: every movement of a household's prepaid balance and every late
//   fee settled: 预存, 找零结余, 余额抵扣 (the balance pays a bill), 滞纳金,
//   减免, 退款 and their reversals. je is what the row adds to the balance,
//   znj the late fee it settles. The balance is the sum of je.
// - skjlb.jyh: the act a payment belongs to. A bill may now be paid in
//   parts: its state is then 部分付款, listed by an index of its own.
// Neither new table lets a row be changed or removed.
QStringList version11()
{
    QStringList s;
    s << QStringLiteral("ALTER TABLE skjlb ADD COLUMN jyh INTEGER");
    s << QStringLiteral("CREATE INDEX skjlb_jyh ON skjlb(jyh) WHERE jyh IS NOT NULL");
    s << QStringLiteral(
        "CREATE TABLE skjyb (jyh INTEGER PRIMARY KEY AUTOINCREMENT, sj TEXT NOT NULL,"
        " hm TEXT COLLATE NOCASE NOT NULL, skfs TEXT COLLATE NOCASE,"
        " ys REAL NOT NULL DEFAULT 0,"   // tendered
        " zl REAL NOT NULL DEFAULT 0,"   // change given back
        " skr TEXT COLLATE NOCASE, czy TEXT COLLATE NOCASE, yid INTEGER, yy TEXT)");
    s << QStringLiteral("CREATE INDEX skjyb_sj ON skjyb(sj)");
    s << QStringLiteral("CREATE UNIQUE INDEX skjyb_undo ON skjyb(yid) WHERE yid IS NOT NULL");
    s << QStringLiteral(
        "CREATE TABLE zhmx (iid INTEGER PRIMARY KEY AUTOINCREMENT, sj TEXT NOT NULL,"
        " hm TEXT COLLATE NOCASE NOT NULL, lx TEXT NOT NULL,"
        " je REAL NOT NULL DEFAULT 0, znj REAL NOT NULL DEFAULT 0,"
        " skfs TEXT COLLATE NOCASE, skr TEXT COLLATE NOCASE, czy TEXT COLLATE NOCASE,"
        " sjxh TEXT COLLATE NOCASE, lbmc TEXT COLLATE NOCASE,"
        " skid INTEGER, jyh INTEGER, yid INTEGER, yy TEXT)");
    s << QStringLiteral("CREATE INDEX zhmx_hm ON zhmx(hm)");
    s << QStringLiteral("CREATE INDEX zhmx_sj ON zhmx(sj)");
    s << QStringLiteral("CREATE INDEX zhmx_bill ON zhmx(sjxh, lbmc) WHERE sjxh IS NOT NULL");
    s << QStringLiteral("CREATE INDEX zhmx_jyh ON zhmx(jyh) WHERE jyh IS NOT NULL");
    s << QStringLiteral("CREATE UNIQUE INDEX zhmx_undo ON zhmx(yid) WHERE yid IS NOT NULL");
    for (const char *t : {"skjyb", "zhmx"}) {
        s << QStringLiteral("CREATE TRIGGER %1_no_update BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, '收款记录不能修改'); END")
                 .arg(QLatin1String(t));
        s << QStringLiteral("CREATE TRIGGER %1_no_delete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, '收款记录不能删除'); END")
                 .arg(QLatin1String(t));
    }
    for (const char *t : {"P_ORDERD", "P_ORDERDBAK"})
        s << QStringLiteral("CREATE INDEX %1_partly ON %1(cmc, bhmc, nf, yf) WHERE fkzt = '%2'")
                 .arg(QLatin1String(t), ReceiptTerms::kPartlyPaid);
    return s;
}

// Version 12: the day's close and the statements imported.
// - rjb: a payee's day closed (日结): when, by whom, its count and sum;
//   rjmx: that day's takings per method, as they were when it closed. A
//   closed day takes no more payments of that payee.
// - drjl: each line of a bank or payment platform's statement recorded,
//   by its fingerprint: the same statement imported again records nothing
//   twice.
// None of the three lets a row be changed or removed.
QStringList version12()
{
    QStringList s;
    s << QStringLiteral(
        "CREATE TABLE rjb (iid INTEGER PRIMARY KEY AUTOINCREMENT, rq TEXT NOT NULL, skr TEXT COLLATE NOCASE NOT NULL,"
        " sj TEXT NOT NULL, czy TEXT COLLATE NOCASE, bs INTEGER NOT NULL, je REAL NOT NULL)");
    s << QStringLiteral("CREATE UNIQUE INDEX rjb_day ON rjb(rq, skr)");
    s << QStringLiteral(
        "CREATE TABLE rjmx (iid INTEGER PRIMARY KEY AUTOINCREMENT, rjid INTEGER NOT NULL,"
        " skfs TEXT COLLATE NOCASE NOT NULL, bs INTEGER NOT NULL, je REAL NOT NULL)");
    s << QStringLiteral("CREATE INDEX rjmx_day ON rjmx(rjid)");
    s << QStringLiteral(
        "CREATE TABLE drjl (iid INTEGER PRIMARY KEY AUTOINCREMENT, zw TEXT NOT NULL, sj TEXT NOT NULL,"
        " czy TEXT COLLATE NOCASE, hm TEXT COLLATE NOCASE, je REAL NOT NULL, jyh INTEGER)");
    s << QStringLiteral("CREATE UNIQUE INDEX drjl_zw ON drjl(zw)");
    for (const char *t : {"rjb", "rjmx", "drjl"}) {
        s << QStringLiteral("CREATE TRIGGER %1_no_update BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, '收款记录不能修改'); END")
                 .arg(QLatin1String(t));
        s << QStringLiteral("CREATE TRIGGER %1_no_delete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, '收款记录不能删除'); END")
                 .arg(QLatin1String(t));
    }
    return s;
}

struct Step
{
    QStringList (*statements)() = nullptr;
    void (*code)(QSqlDatabase &) = nullptr;
};

// Each entry brings a file from version i to i + 1.
const QList<Step> &steps()
{
    static const QList<Step> list{{&version1}, {&version2}, {&version3}, {nullptr, &version4}, {&version5}, {&version6}, {&version7, &version7Register}, {&version8}, {&version9}, {nullptr, &version10}, {&version11}, {&version12}};
    return list;
}

// On the server, desks that start together set up or upgrade the database
// one after the other: each waits for this lock, then reads the version
// again. (Any number held for the length of a transaction will do.)
constexpr qint64 kSchemaLock = 0x6d74726665650001;

void applyFrom(QSqlDatabase &db, int from)
{
    const auto &all = steps();
    if (from >= all.size())
        return;
    const SqlEngine::Kind kind = SqlEngine::of(db);
    if (!db.transaction())
        throw DbError::error(db.lastError());
    try {
        if (kind == SqlEngine::Kind::PostgreSQL) {
            QSqlQuery lock(db);
            if (!lock.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock)))
                throw DbError::error(lock.lastError());
            for (const QString &sql : SqlEngine::prepareEmpty(kind))
                run(db, sql);
            from = SqlEngine::schemaVersion(db);
            // An upgrade changes tables other desks are using: only with
            // none of them connected.
            if (from > 0 && from < all.size()) {
                const QList<SqlEngine::Session> others = SqlEngine::otherSessions(db);
                if (!others.isEmpty())
                    throw AppError(QStringLiteral("数据库需要升级，但还有其他电脑连接着它。请让这些电脑先退出本程序，再重新启动：\n%1")
                                       .arg(SqlEngine::describeSessions(others)));
            }
        }
        for (qsizetype v = from; v < all.size(); ++v) {
            if (all[v].statements)
                for (const QString &sql : all[v].statements())
                    run(db, sql);
            if (all[v].code)
                all[v].code(db);
        }
        for (const QString &sql : SqlEngine::keyFollowers(db))
            run(db, sql);
        if (from < all.size())
            run(db, SqlEngine::setSchemaVersionStatement(kind, int(all.size())));
        if (!db.commit())
            throw DbError::error(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace

namespace Schema {

QString numberedHistoryIndex()
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON P_ORDERDBAK(pxxh) WHERE pxxh IS NOT 0")
        .arg(kNumberedHistoryIndexName);
}

int currentVersion()
{
    return int(steps().size());
}

void create(QSqlDatabase &db)
{
    applyFrom(db, 0);
}

void upgrade(QSqlDatabase &db)
{
    const int v = SqlEngine::schemaVersion(db);
    if (v == 0) {
        // A database of ours always carries a version; one without a version
        // that already has tables is someone else's and is left alone.
        QStringList tables = SqlEngine::tableNames(db);
        tables.removeAll(QStringLiteral("mtrfee_schema"));
        if (!tables.isEmpty())
            return;
    }
    applyFrom(db, v);
}

bool hasProgramTables(QSqlDatabase &db)
{
    static const QStringList tables{"P_ORDERD", "P_ORDERDBAK", "p_orderd_del", "sjmxb", "sjmxbbak", "sjmxb_del",
                                    "hhb", "zgxxb", "sjxhb", "bciidb", "kdfb", "spdwb", "bzb", "jkdwmcb", "lbb"};
    QStringList present;
    try {
        present = SqlEngine::tableNames(db);
    } catch (const AppError &) {
        return false;
    }
    for (const QString &table : tables)
        if (!present.contains(table.toLower()))
            return false;
    return true;
}

int textSize(const QString &table, const QString &column)
{
    // Receipts keep what the entry screen and the base data write into them;
    // a household's name and number and an employee's name end up there.
    static const QHash<QString, int> sizes{
        {QStringLiteral("receipt.jkdw"), 200}, {QStringLiteral("receipt.sjxh"), 20},
        {QStringLiteral("receipt.sppy"), 100}, {QStringLiteral("receipt.bzsm"), 20},
        {QStringLiteral("receipt.zg"), 20},    {QStringLiteral("receipt.kj"), 20},
        {QStringLiteral("receipt.skr"), 20},   {QStringLiteral("receipt.lbmc"), 100},
        {QStringLiteral("receipt.fkzt"), 20},  {QStringLiteral("receipt.cmc"), 100},
        {QStringLiteral("receipt.nf"), 4},     {QStringLiteral("receipt.yf"), 2},
        {QStringLiteral("receipt.bzsm1"), 60}, {QStringLiteral("receipt.bhmc"), 100},
        {QStringLiteral("receipt.bhh"), 30},   {QStringLiteral("receipt.cbr"), 255},
        {QStringLiteral("hhb.hm"), 100},       {QStringLiteral("hhb.hh"), 30},
        {QStringLiteral("hhb.cmc"), 100},      {QStringLiteral("hhb.dh"), 30},
        {QStringLiteral("zgxxb.zgxm"), 20},
        {QStringLiteral("zgxxb.py"), 20},      {QStringLiteral("zgxxb.bz"), 20},
        {QStringLiteral("zgxxb.mm"), 64},
    };
    QString t = table.toLower();
    if (t == QLatin1String("p_orderd") || t == QLatin1String("p_orderdbak") || t == QLatin1String("p_orderd_del"))
        t = QStringLiteral("receipt");
    return sizes.value(t + QLatin1Char('.') + column.toLower(), 0);
}

} // namespace Schema
