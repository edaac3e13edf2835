/*
 * Gives the benches a throwaway database: the constructor points the program folder at a temporary
 * directory and opens the data module there, and the fill functions write generated rows through
 * the module's named connection. seedHistory builds a whole history in one recursive SQL
 * statement, markArrears picks rows by repeating its arithmetic on iid, and seedArrearsHistory
 * chains the two and refreshes statistics. benchReadingSheet and seedBillingHistory produce data
 * keyed like addHouseholds' rows, and arrearsCases gives filters written in seedHistory's formats.
 */
#include "benchdb.h"

#include "benchcommon.h"

#include "common/apppaths.h"
#include "data/demodm.h"
#include "data/receiptterms.h"
#include "data/serials.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

BenchDatabase::BenchDatabase() : BenchDatabase(DbConnection{})
{
}

BenchDatabase::BenchDatabase(const DbConnection &where)
{
    // Folder and connection are set before the data module is created below, so it is built with
    // them.
    AppPaths::setProgramDir(m_dir.path());
    TDemoDM::setConnection(where);
    // For looking at a seeded file afterwards with the sqlite3 shell.
    if (qEnvironmentVariableIsSet("MTRFEE_BENCH_KEEP")) {
        m_dir.setAutoRemove(false);
        std::fprintf(stderr, "bench: database kept in %s\n", qPrintable(m_dir.path()));
    }
    m_dm = std::make_unique<TDemoDM>();
    if (!m_dm->open())
        std::fprintf(stderr, "bench: cannot open database: %s\n", qPrintable(m_dm->lastOpenError()));
}

BenchDatabase::~BenchDatabase()
{
    m_dm.reset();
}

void BenchDatabase::exec(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
    if (!q.exec(sql))
        Bench::fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
}

namespace {
void addReceipts(const QString &table, int count, int serialBase)
{
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    // One transaction and one prepared statement for all rows; the sixteen binds below must follow
    // the placeholders' order, so 1000 + i lands in sccjd and 1050 + i in bccjd.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
                  "insert into %1 (BILLID, ITEMNO, GOODSID, QTY, PRICE, TAXRATE, DISC, EXEQTY, STOPED, CANCELED, rq, jkdw, sjxh,"
                  " sppy, Bzsm, zg, kj, skr, cost, pxxh, lbmc, fkzt, cmc, nf, yf, bzsm1, bhmc, bhh, sccjd, bccjd, bl, cjdl,"
                  " bdl, hbdl, hjdl, dj, cbr, sccjds, bccjds, cjdls, djs, jed, jes, shsld, shsls, qtfy, fzfy)"
                  " values (1,1,1,1,1,1,1,1,1,1, ?, '1', ?, '    ', '    ', '  ', '  ', '张三', ?, 0, '销售单', '已付款', '温州',"
                  " ?, ?, ?, ?, ?, ?, ?, 1, ?, 0, 0, 0, 0.5, '李四', ?, ?, ?, 2, ?, ?, 0, 0, 0, 100)")
                  .arg(table));
    for (int i = 0; i < count; ++i) {
        // Months advance every 1,000 rows and years every 12,000, wrapping after ten years: i =
        // 13,500 gives 2016-02.
        const int year = 2015 + (i / 12000) % 10;
        const int month = 1 + (i / 1000) % 12;
        const QString nf = QString::number(year);
        const QString yf = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        q.addBindValue(QStringLiteral("%1-%2-05").arg(nf, yf));
        // serialBase keeps current receipts at 1 upward and history at 1,000,001 upward, apart
        // while count stays under a million.
        q.addBindValue(Serials::SerialText(serialBase + i + 1));
        q.addBindValue(156.1);
        q.addBindValue(nf);
        q.addBindValue(yf);
        q.addBindValue(ReceiptTerms::billDescription(nf, yf));
        q.addBindValue(QStringLiteral("%1号楼%2").arg(i % 50 + 1).arg(100 + i % 1000));
        q.addBindValue(QStringLiteral("%1-%2").arg(i % 50 + 1).arg(100 + i % 1000));
        q.addBindValue(1000.0 + i);
        q.addBindValue(1050.0 + i);
        q.addBindValue(50.0);
        q.addBindValue(20.0);
        q.addBindValue(35.0);
        q.addBindValue(15.0);
        q.addBindValue(25.0);
        q.addBindValue(30.0);
        // The first failed insert ends the loop; rows inserted before it are still committed
        // below.
        if (!q.exec()) {
            std::fprintf(stderr, "bench: insert: %s\n", qPrintable(q.lastError().text()));
            break;
        }
    }
    db.commit();
}
} // namespace

void BenchDatabase::addCurrentReceipts(int count)
{
    addReceipts(QStringLiteral("P_ORDERD"), count, 0);
}

void BenchDatabase::addHistoryReceipts(int count)
{
    addReceipts(QStringLiteral("P_ORDERDBAK"), count, 1000000);
}

void BenchDatabase::seedHistory(int count)
{
    // Rows per month over 120 months, rounded up: count 1,000,000 gives 8,334, and the last month
    // gets the remaining 8,254.
    const int perMonth = (count + 119) / 120;
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    db.transaction();
    // In the SQL, m is the month counted from 2015-01 and h the household 0 to 1999; h = 1234 is
    // district 1234 / 500 + 1 = 3, community 13, building 34 / 20 + 1 = 2, room 101 + 14 = 115, so
    // bhh is 13-2-115.
    exec(QStringLiteral(
             "with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < @COUNT@),"
             " g as (select i, i / @PER@ as m, (i % @PER@) % 2000 as h from n)"
             " insert into P_ORDERDBAK (BILLID, ITEMNO, GOODSID, QTY, PRICE, TAXRATE, DISC, EXEQTY, STOPED, CANCELED,"
             " rq, jkdw, sjxh, sppy, Bzsm, zg, kj, skr, cost, pxxh, lbmc, fkzt, cmc, nf, yf, bzsm1, bhmc, bhh,"
             " sccjd, bccjd, bl, cjdl, bdl, hbdl, hjdl, dj, cbr, sccjds, bccjds, cjdls, djs, jed, jes, shsld, shsls,"
             " qtfy, fzfy)"
             " select 1,1,1,1,1,1,1,1,0,0,"
             " printf('%04d-%02d-05', 2015 + m / 12, 1 + m % 12), '1', printf('%08d', i + 1),"
             " '    ', '    ', '  ', '  ', '张三', 100 + (i % 97) * 0.5, 0, '销售单', '已付款',"
             " printf('小区%02d', h / 100 + 1), printf('%04d', 2015 + m / 12), printf('%02d', 1 + m % 12),"
             " printf('%04d年%02d月电费', 2015 + m / 12, 1 + m % 12),"
             " printf('%s区小区%02d-%d号楼%d', substr('东西南北', h / 500 + 1, 1), h / 100 + 1, (h % 100) / 20 + 1,"
             " 101 + h % 20),"
             " printf('%02d-%d-%d', h / 100 + 1, (h % 100) / 20 + 1, 101 + h % 20),"
             " 1000 + m * 50, 1050 + m * 50, 1, 50, 0, 0, 50, 0.5, '李四', 300 + m * 5, 305 + m * 5, 5, 2, 25, 10,"
             " 0, 0, 0, 100 from g")
             .replace(QStringLiteral("@COUNT@"), QString::number(count))
             .replace(QStringLiteral("@PER@"), QString::number(perMonth)));
    db.commit();
}

void BenchDatabase::addHouseholds(int count)
{
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into hhb(hh, hm, cmc, hmpy, cmcpy, hhpy, dd, dds) values(?, ?, '温州', ?, 'wz', ?, 0, 0)"));
    static const char *const initials = "abcdefghjklmnpqrstwxyz";
    for (int i = 0; i < count; ++i) {
        const QString hh = QStringLiteral("%1-%2").arg(i / 1000 + 1).arg(i % 1000 + 100);
        QString py;
        // Three letters from a 22-letter set, lowest base-22 digit first: i = 23 gives b, b, a;
        // the codes repeat after 10,648 households.
        for (int k = 0, v = i; k < 3; ++k, v /= 22)
            py += QLatin1Char(initials[v % 22]);
        q.addBindValue(hh);
        q.addBindValue(QStringLiteral("住户%1").arg(i));
        q.addBindValue(py);
        q.addBindValue(hh);
        q.exec();
    }
    db.commit();
}

void BenchDatabase::markArrears(int count)
{
    // The seed's household of a row is ((iid - 1) % per month) % 2000.
    const int perMonth = (count + 119) / 120;
    // Valid only when seedHistory filled an empty P_ORDERDBAK whose iid starts at 1; households
    // whose number ends in 0, 1 or 2 are marked, e.g. h = 1231 but not h = 1235.
    exec(QStringLiteral("update P_ORDERDBAK set fkzt = '未付款' where nf = '2024' and yf in ('11', '12')"
                        " and ((iid - 1) % %1) % 2000 % 10 < 3")
             .arg(perMonth));
}

void BenchDatabase::seedArrearsHistory(int count, const QStringList &more)
{
    QElapsedTimer seedTime;
    seedTime.start();
    seedHistory(count);
    markArrears(count);
    for (const QString &sql : more)
        exec(sql);
    // Statistics are gathered last, so they cover whatever the `more` statements changed.
    exec(QStringLiteral("analyze"));
    std::fprintf(stderr, "bench: seeded %d history rows in %.1f s\n", count, seedTime.elapsed() / 1000.0);
}

void BenchDatabase::seedBillingHistory(int households)
{
    // The recursion yields i = 0 to households × 6 − 1: six rows for household i / 6, month 07 + i
    // % 6, meter rising 50 a month; households 2 gives twelve rows, i = 7 being 住户1 in month 08.
    exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1)"
        " insert into P_ORDERDBAK(bhmc,nf,yf,cjdl,cjdls,bccjd,bccjds,sjxh,lbmc,fkzt)"
        " select '住户' || (i / 6), '2023', printf('%02d', 7 + i % 6), 50, 5, 1000 + (i % 6) * 50, 100 + (i % 6) * 5,"
        " printf('9%07d', i), '销售单', '已付款' from n").arg(households * 6 - 1));
}

QByteArray benchReadingSheet(int households)
{
    // Rows match addHouseholds' households, previous readings left empty: i = 1005 gives 2-105,
    // meter 1300 + 25 + 0.5 = 1325.5, water 130 + 6 = 136.
    QByteArray csv = "社区,户号,户名,上月电表数,上月水表数,本月电表数,本月水表数\n";
    for (int i = 0; i < households; ++i)
        csv += QStringLiteral("温州,%1-%2,住户%3,,,%4,%5\n")
                   .arg(i / 1000 + 1).arg(i % 1000 + 100).arg(i).arg(1300 + i % 70 + 0.5).arg(130 + i % 9)
                   .toUtf8();
    return csv;
}

// The texts follow seedHistory's formats: 02-1-101 is the bhh of household h = 100, and 东区小区02
// begins the names of community 02.
QList<ArrearsCase> arrearsCases()
{
    return {
        {"arrears-1m-all", {}},
        {"arrears-1m-community", {QStringLiteral("小区03"), {}, 0, 0}},
        {"arrears-1m-household-range", {{}, QStringLiteral("02-1-101"), Payments::period(2024, 1), Payments::period(2024, 12)}},
        {"arrears-1m-name-part", {{}, QStringLiteral("东区小区02"), 0, 0}},
    };
}
