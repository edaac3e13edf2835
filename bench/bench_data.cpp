// Serial numbers and sort index: renumbering current receipts and the
// history result, each beside the same work as one bare SQL statement.
#include "benchcommon.h"
#include "benchdb.h"

#include "data/demodm.h"
#include "data/bookcheck.h"
#include "data/numberregister.h"
#include "data/serials.h"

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

const Bench::Register renumberCurrent(QStringLiteral("renumber-current"), [] {
    BenchDatabase b;
    b.addCurrentReceipts(10000);
    const int reps = 15;
    // Every row out of place: a full rewrite.
    auto scramble = [&b] { b.exec(QStringLiteral("update P_ORDERD set pxxh = 0")); };
    Bench::report(QStringLiteral("renumber-current-10k"),
                  Bench::medianMs(reps, [&b] { Serials::RenumberCurrentReceipts(b.dm()); }, scramble));
    Bench::report(QStringLiteral("renumber-current-10k-bare"),
                  Bench::medianMs(reps, [] {
                      bareInTransaction(QStringLiteral(
                          "update p_orderd set pxxh = r.k from (select iid, row_number() over (order by iid) as k"
                          " from p_orderd) as r where p_orderd.iid = r.iid"));
                  }, scramble));
    // The usual case after a save: one new receipt at the end.
    Serials::RenumberCurrentReceipts(b.dm());
    auto appendOne = [&b] {
        b.exec(QStringLiteral("delete from P_ORDERD where iid = (select max(iid) from P_ORDERD)"));
        b.addCurrentReceipts(1);
    };
    Bench::report(QStringLiteral("renumber-current-10k-after-save"),
                  Bench::medianMs(reps, [&b] { Serials::RenumberCurrentReceipts(b.dm()); }, appendOne));
});

const Bench::Register renumberHistory(QStringLiteral("renumber-history"), [] {
    BenchDatabase b;
    b.addHistoryReceipts(100000);
    const int reps = 7;
    auto resultIids = [](const QString &where) {
        QList<qint64> iids;
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
        q.exec(QStringLiteral("select iid from P_ORDERDBAK %1 order by nf, yf, sjxh").arg(where));
        while (q.next())
            iids << q.value(0).toLongLong();
        return iids;
    };
    const QList<qint64> all = resultIids(QString());
    const QList<qint64> oneMonth = resultIids(QStringLiteral("where nf = '2016' and yf = '03'"));
    auto scramble = [&b] { b.exec(QStringLiteral("update P_ORDERDBAK set pxxh = 7")); };
    Bench::report(QStringLiteral("renumber-history-100k"),
                  Bench::medianMs(reps, [&] { Serials::RenumberHistoryResult(b.dm(), all); }, scramble));
    Bench::report(QStringLiteral("renumber-history-100k-bare"),
                  Bench::medianMs(reps, [] {
                      bareInTransaction(QStringLiteral(
                          "update P_ORDERDBAK set pxxh = coalesce((select r.k from (select iid, row_number() over"
                          " (order by nf, yf, sjxh) as k from P_ORDERDBAK) r where r.iid = P_ORDERDBAK.iid), 0)"));
                  }, scramble));
    // A result of one month (1,000 rows) after an earlier full result.
    auto previousFull = [&] { Serials::RenumberHistoryResult(b.dm(), all); };
    Bench::report(QStringLiteral("renumber-history-100k-month-result"),
                  Bench::medianMs(reps, [&] { Serials::RenumberHistoryResult(b.dm(), oneMonth); }, previousFull));
    Bench::report(QStringLiteral("renumber-history-100k-month-result-bare"),
                  Bench::medianMs(reps, [] {
                      bareInTransaction(QStringLiteral(
                          "update P_ORDERDBAK set pxxh = coalesce((select r.k from (select iid, row_number() over"
                          " (order by nf, yf, sjxh) as k from P_ORDERDBAK where nf = '2016' and yf = '03') r"
                          " where r.iid = P_ORDERDBAK.iid), 0)"));
                  }, previousFull));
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
