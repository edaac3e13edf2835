// The lists' numbers: the current list numbered as read, the history
// result numbered into the connection's own table, each beside the same
// work as bare SQL statements.
#include "benchcommon.h"
#include "benchdb.h"

#include "data/demodm.h"
#include "data/bookcheck.h"
#include "data/numberregister.h"
#include "data/listnumbers.h"
#include "data/receiptstore.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

void bareInTransaction(const QString &sql)
{
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    db.transaction();
    QSqlQuery q(db);
    q.exec(sql);
    db.commit();
}

// The current list numbers its rows as it reads them (nothing is written):
// the list of 10,000 current receipts read whole with its numbers, beside
// the same rows read without them.
const Bench::Register renumberCurrent(QStringLiteral("renumber-current"), [] {
    BenchDatabase b;
    b.addCurrentReceipts(10000);
    const int reps = 15;
    auto readAll = [](TNamedQuery &q) {
        for (bool more = q.first(); more; more = q.next()) {
        }
        q.close();
    };
    Bench::report(QStringLiteral("renumber-current-10k"), Bench::medianMs(reps, [&b, &readAll] {
                      Receipts::openList(b.dm().P_OrderDADS);
                      readAll(b.dm().P_OrderDADS);
                  }));
    Bench::report(QStringLiteral("renumber-current-10k-bare"), Bench::medianMs(reps, [] {
                      QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
                      q.exec(QStringLiteral("select * from P_ORDERD order by iid desc"));
                      while (q.next()) {
                      }
                  }));
});

// The history's numbers of this desk: the whole history of 100,000 rows
// numbered, and one month (1,000 rows) after the whole, beside the same
// work as bare statements on a table of the connection's own.
const Bench::Register renumberHistory(QStringLiteral("renumber-history"), [] {
    BenchDatabase b;
    b.addHistoryReceipts(100000);
    const int reps = 7;
    const QString all = QStringLiteral("bhmc like '%'");
    const QString oneMonth = QStringLiteral("nf = '2016' and yf = '03'");
    const QString order = QStringLiteral("nf,yf,sjxh,iid");
    auto number = [&order](const QString &where) { ListNumbers::numberHistory(where, order, {}); };
    auto bare = [&order](const QString &where) {
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
        q.exec(QStringLiteral("create temp table if not exists bare_numbers (xh integer primary key, iid bigint, amount numeric)"));
        q.exec(QStringLiteral("delete from bare_numbers"));
        q.exec(QStringLiteral("insert into bare_numbers(iid, amount) select iid, cost from P_ORDERDBAK where %2 order by %1")
                   .arg(order, where));
        q.exec(QStringLiteral("select count(*), sum(amount) from bare_numbers"));
        q.next();
    };
    Bench::report(QStringLiteral("renumber-history-100k"), Bench::medianMs(reps, [&] { number(all); }));
    Bench::report(QStringLiteral("renumber-history-100k-bare"), Bench::medianMs(reps, [&] { bare(all); }));
    Bench::report(QStringLiteral("renumber-history-100k-month-result"),
                  Bench::medianMs(reps, [&] { number(oneMonth); }, [&] { number(all); }));
    Bench::report(QStringLiteral("renumber-history-100k-month-result-bare"),
                  Bench::medianMs(reps, [&] { bare(oneMonth); }, [&] { bare(all); }));
});

} // namespace

namespace {

// The register and the log of a file from before them: the upgrade takes a
// long history in (a state per number, an opening log row with each
// receipt's digest), beside the bare statement that registers the numbers
// alone. Then the check of the whole book (`mtrfee verify`).
const Bench::Register registerAdopt(QStringLiteral("register-adopt"), [] {
    BenchDatabase b;
    b.addHistoryReceipts(100000);
    b.exec(QStringLiteral("drop trigger if exists czrzb_no_delete"));
    const int reps = 3;
    auto clear = [&b] {
        b.exec(QStringLiteral("delete from bciidb"));
        b.exec(QStringLiteral("delete from czrzb"));
    };
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    Bench::report(QStringLiteral("register-adopt-100k"), Bench::medianMs(reps, [&b, db] {
                      DbTransaction tx(b.dm());
                      NumberRegister::adopt(db, QStringLiteral("bench"));
                      tx.commit();
                  }, clear));
    Bench::report(QStringLiteral("register-adopt-100k-bare"), Bench::medianMs(reps, [] {
                      bareInTransaction(QStringLiteral("insert into bciidb(sjxh, lbmc, zt) select sjxh, lbmc, '已开'"
                                                       " from P_ORDERDBAK"));
                  }, clear));
    clear();
    {
        DbTransaction tx(b.dm());
        NumberRegister::adopt(db, QStringLiteral("bench"));
        tx.commit();
    }
    QStringList findings;
    Bench::report(QStringLiteral("book-check-100k"),
                  Bench::medianMs(reps, [&b, &findings] { findings = BookCheck::run(b.dm()).findings; }));
    for (const QString &f : findings.mid(0, 3))
        qWarning("book-check-100k found: %s", qPrintable(f));
});

} // namespace
