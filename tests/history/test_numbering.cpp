// The history query's numbering after sequences of queries: every history
// row's number on this desk must be what the plain rule gives — the k-th
// row of the last result that listed rows is k, every other row 0 —
// whatever the rows store (stale sort indexes, NULL) and however the
// results overlap; and the stored sort index of no row ever changes.
// Between the queries the receipt store moves receipts: archiving brings
// the current receipts in, restoring takes one out (the current list then
// numbers it in entry order as it reads it).
#include "historyfixture.h"
#include "enginesql.h"
#include "controls.h"
#include "data/listnumbers.h"
#include "data/receiptstore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <QRadioButton>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <map>

using namespace history_test;

namespace {

struct Row
{
    qint64 iid = 0;
    QString sjxh, bhmc, nf, yf, rq;
    QVariant pxxh;   // as first stored: a number or NULL
};

// The conditions of one query: "name=…;serial=…;from=…;to=…;year=…;month=…"
// and "table=del" for the deleted receipts; "" lists everything.
struct Conditions
{
    QString name, serial, from, to, year, month;
    bool deleted = false;

    static Conditions parse(const QString &text)
    {
        Conditions c;
        for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = part.section(QLatin1Char('='), 0, 0);
            const QString value = part.section(QLatin1Char('='), 1);
            if (key == "name") c.name = value;
            else if (key == "serial") c.serial = value;
            else if (key == "from") c.from = value;
            else if (key == "to") c.to = value;
            else if (key == "year") c.year = value;
            else if (key == "month") c.month = value;
            else if (key == "table") c.deleted = value == "del";
            else qFatal("unknown condition %s", qPrintable(key));
        }
        return c;
    }
    // The history rows the query lists, in its order (year, month, number).
    QList<Row> select(QList<Row> rows) const
    {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [this](const Row &r) {
                                      return !r.bhmc.startsWith(name) || (!serial.isEmpty() && r.sjxh != serial)
                                          || (!from.isEmpty() && (r.rq.isEmpty() || r.rq < from))
                                          || (!to.isEmpty() && (r.rq.isEmpty() || r.rq > to))
                                          || (!year.isEmpty() && r.nf != year) || (!month.isEmpty() && r.yf != month);
                                  }),
                   rows.end());
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            return std::tie(a.nf, a.yf, a.sjxh) < std::tie(b.nf, b.yf, b.sjxh);
        });
        return rows;
    }
};

// The rule as written: a query of the history that lists rows makes its
// k-th row number k; a query that lists nothing, or one of the deleted
// receipts, changes nothing. A history row outside the last result is 0.
std::map<qint64, QVariant> plainNumbers(const std::map<qint64, QVariant> &stored, const std::map<qint64, qint64> &lastResult)
{
    std::map<qint64, QVariant> out;
    for (const auto &entry : stored) {
        const auto it = lastResult.find(entry.first);
        out[entry.first] = it == lastResult.end() ? 0 : it->second;
    }
    return out;
}

// 90 history rows over three years, two buildings; one in seven carries a
// stale number, one in ten none at all.
QList<Row> seed(Fixture &fx)
{
    QList<Row> rows;
    DbTransaction tx;
    for (int i = 1; i <= 90; ++i) {
        Row r;
        r.sjxh = QStringLiteral("%1").arg(i * 37 % 101, 8, 10, QLatin1Char('0'));
        r.bhmc = (i % 2 ? QStringLiteral("一号楼") : QStringLiteral("二号楼")) + QString::number(100 + i);
        r.nf = QString::number(2022 + i % 3);
        r.yf = QStringLiteral("%1").arg(i * 5 % 12 + 1, 2, 10, QLatin1Char('0'));
        r.rq = QDate(r.nf.toInt(), r.yf.toInt(), 1 + i % 28).toString(Qt::ISODate);
        r.iid = fx.insert("P_ORDERDBAK", {r.sjxh, r.bhmc, r.nf, r.yf, r.rq});
        r.pxxh = i % 10 == 0 ? QVariant() : QVariant(i % 7 == 0 ? i : 0);
        fx.exec("update P_ORDERDBAK set pxxh = :p where iid = :iid", {{"p", r.pxxh}, {"iid", r.iid}});
        rows << r;
    }
    // Numbered rows without a date: a date range neither lists them nor
    // may it leave their numbers standing.
    for (int i = 1; i <= 2; ++i) {
        Row r;
        r.sjxh = QStringLiteral("%1").arg(300 + i, 8, 10, QLatin1Char('0'));
        r.bhmc = QStringLiteral("一号楼9%1").arg(i);
        r.nf = QStringLiteral("2022");
        r.yf = QStringLiteral("04");
        r.iid = fx.insert("P_ORDERDBAK", {r.sjxh, r.bhmc, r.nf, r.yf, QStringLiteral("2022-04-02")});
        r.pxxh = 5 + i;
        fx.exec("update P_ORDERDBAK set pxxh = :p, rq = NULL where iid = :iid", {{"p", r.pxxh}, {"iid", r.iid}});
        rows << r;
    }
    fx.insert("p_orderd_del", {"00000201", "一号楼9", "2024", "03"});
    fx.insert("p_orderd_del", {"00000202", "二号楼9", "2023", "05"});
    tx.commit();
    return rows;
}

std::map<qint64, QVariant> storedNumbers(Fixture &, const QString &table = QStringLiteral("P_ORDERDBAK"))
{
    std::map<qint64, QVariant> out;
    TNamedQuery &q = DemoDM().qcx;
    q.openWith(QStringLiteral("select iid, pxxh from %1").arg(table));
    for (bool more = q.first(); more; more = q.next()) {
        const QVariant p = q.value(QStringLiteral("pxxh"));
        out[q.value(QStringLiteral("iid")).toLongLong()] = p.isNull() ? QVariant() : QVariant(p.toLongLong());
    }
    q.close();
    return out;
}

// Each history row's number in this desk's last list (0 outside it).
std::map<qint64, QVariant> desksNumbers()
{
    ListNumbers::ensureHistoryTable();
    std::map<qint64, QVariant> out;
    TNamedQuery &q = DemoDM().qcx;
    q.openWith(QStringLiteral("select h.iid as iid, coalesce(n.xh, 0) as xh from P_ORDERDBAK h left join %1 n on n.iid = h.iid")
                   .arg(ListNumbers::historyTable()));
    for (bool more = q.first(); more; more = q.next())
        out[q.value(QStringLiteral("iid")).toLongLong()] = q.value(QStringLiteral("xh")).toLongLong();
    q.close();
    return out;
}

// iid and number of each row of the current list, as it reads them.
std::map<qint64, QVariant> currentListNumbers()
{
    std::map<qint64, QVariant> out;
    TNamedQuery &q = DemoDM().P_OrderDADS;
    Receipts::openList(q);
    for (bool more = q.first(); more; more = q.next())
        out[q.value(QStringLiteral("iid")).toLongLong()] = q.value(QStringLiteral("pxxh")).toLongLong();
    q.close();
    return out;
}

QString differences(const std::map<qint64, QVariant> &stored, const std::map<qint64, QVariant> &expected)
{
    QStringList out;
    for (const auto &[iid, p] : expected) {
        const auto it = stored.find(iid);
        const QString got = it == stored.end() ? QStringLiteral("missing")
            : it->second.isNull()              ? QStringLiteral("NULL")
                                               : it->second.toString();
        const QString want = p.isNull() ? QStringLiteral("NULL") : p.toString();
        if (got != want)
            out << QStringLiteral("iid %1: %2 instead of %3").arg(iid).arg(got, want);
    }
    if (stored.size() != expected.size())
        out << QStringLiteral("%1 rows instead of %2").arg(stored.size()).arg(expected.size());
    return out.join(QStringLiteral("; "));
}

// Puts four current receipts in (with the sort index an older program may
// have stored: in entry order, one stale and one without any; or, from an
// older file, none); returns them. Their keys follow the history's, as in
// use.
QList<Row> addFour(Fixture &fx, int batch, bool unnumbered)
{
    EngineSql::keysAfter(QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"));
    QList<Row> rows;
    {
        DbTransaction tx;
        for (int i = 1; i <= 4; ++i) {
            Row r;
            r.sjxh = QStringLiteral("%1").arg(500 + batch * 10 + i, 8, 10, QLatin1Char('0'));
            r.bhmc = (i % 2 ? QStringLiteral("一号楼") : QStringLiteral("二号楼")) + QString::number(500 + batch * 10 + i);
            r.nf = QStringLiteral("2024");
            r.yf = QStringLiteral("%1").arg(5 + i % 2, 2, 10, QLatin1Char('0'));
            r.rq = QStringLiteral("2024-0%1-1%2").arg(r.yf.right(1)).arg(i);
            r.iid = fx.insert("P_ORDERD", {r.sjxh, r.bhmc, r.nf, r.yf, r.rq});
            r.pxxh = i == 3 || unnumbered ? QVariant() : QVariant(i == 4 ? 40 : i);
            fx.exec("update P_ORDERD set pxxh = :p where iid = :iid", {{"p", r.pxxh}, {"iid", r.iid}});
            rows << r;
        }
        tx.commit();
    }
    return rows;
}

} // namespace

class TestNumbering : public QObject
{
    Q_OBJECT
private slots:
    void everyRowAsThePlainRuleGives_data();
    void everyRowAsThePlainRuleGives();
};

void TestNumbering::everyRowAsThePlainRuleGives_data()
{
    const QList<std::pair<const char *, QStringList>> cases{
        {"month, year, all, month again", {"year=2023;month=05", "year=2024", "", "year=2023;month=05"}},
        {"name, serial, narrower name", {"name=一号楼", "serial=00000067", "name=二号楼12"}},
        {"date ranges", {"from=2022-03-01;to=2022-09-30", "from=2023-01-01", "to=2022-06-30"}},
        {"rows without a date, then a date range", {"year=2022;month=04", "to=2022-06-30", "year=2022;month=04", "from=2022-01-01"}},
        {"empty result and deleted receipts keep the numbers", {"year=2024;month=02", "name=无此户", "table=del", "year=2024;month=02;name=二号楼"}},
        {"first query lists nothing", {"serial=99999999", "year=2022"}},
        {"same query twice", {"", ""}},
        {"same query after another writer's numbers", {"year=2024", "year=2024", "spoil=00000005", "year=2024", "spoil=00000003", "year=2024",
                           "spoil-other=00000005", "year=2024", "spoil-other=00000003", "year=2024"}},
        {"result inside the last one, then around it", {"year=2024", "year=2024;month=07", "year=2024", "name=一号楼;year=2024"}},
        // The store's moves between queries ("archive": four current receipts
        // into the history, "archive=unnumbered" four without a stored sort
        // index; "restore=<serial>": one back among the current ones).
        {"archive into a numbered history, then its month", {"year=2024", "archive", "year=2024;month=06", "archive", "name=二号楼"}},
        {"archive before any query", {"archive", "", "name=一号楼5"}},
        {"archive receipts without numbers, the same query again", {"year=2023", "archive=unnumbered", "year=2023", "archive=unnumbered", "name=二号楼5"}},
        {"restore a listed row, then the same query", {"year=2024", "restore=00000005", "year=2024", "restore=00000011", "name=一号楼"}},
        {"restore a row outside the list, archive it back", {"year=2023", "restore=00000002", "archive", "year=2023", "restore=00000512", "year=2024"}},
        {"restore a listed row, archive it back", {"year=2024", "restore=00000005", "archive", "name=无此户"}},
        {"restore, then the query lists nothing", {"serial=00000067", "restore=00000067", "serial=00000067", "year=2022"}},
    };
    QTest::addColumn<QStringList>("queries");
    for (const auto &[name, queries] : cases)
        QTest::newRow(name) << queries;
}

void TestNumbering::everyRowAsThePlainRuleGives()
{
    QFETCH(QStringList, queries);
    Fixture fx;
    const QList<Row> rows = seed(fx);
    // What each row stores: it never changes but with the row's moves
    // (and another writer's own).
    std::map<qint64, QVariant> stored;
    for (const Row &r : rows)
        stored[r.iid] = r.pxxh;
    QCOMPARE(differences(storedNumbers(fx), stored), QString());
    std::map<qint64, qint64> lastResult;       // iid -> number of the last result that listed rows

    QList<Row> history = rows;
    QList<Row> current;                        // restored, not yet archived again
    std::map<qint64, QVariant> currentStored;  // what they store
    int batches = 0;
    auto check = [&](const QString &after) {
        QVERIFY2(differences(storedNumbers(fx), stored).isEmpty(),
                 qPrintable(QStringLiteral("stored, after “%1”: %2").arg(after, differences(storedNumbers(fx), stored))));
        QVERIFY2(differences(storedNumbers(fx, QStringLiteral("P_ORDERD")), currentStored).isEmpty(),
                 qPrintable(QStringLiteral("stored current, after “%1”").arg(after)));
        const std::map<qint64, QVariant> expected = plainNumbers(stored, lastResult);
        QVERIFY2(differences(desksNumbers(), expected).isEmpty(),
                 qPrintable(QStringLiteral("numbers, after “%1”: %2").arg(after, differences(desksNumbers(), expected))));
    };
    for (const QString &text : queries) {
        const bool archive = text == QLatin1String("archive") || text == QLatin1String("archive=unnumbered");
        if (archive) {
            for (const Row &r : addFour(fx, ++batches, text != QLatin1String("archive"))) {
                current << r;
                currentStored[r.iid] = r.pxxh;
            }
            Receipts::archiveAll(DemoDM());
            // Every current receipt goes, with what it stores.
            for (const Row &r : current) {
                history << r;
                stored[r.iid] = currentStored.at(r.iid);
            }
            current.clear();
            currentStored.clear();
        } else if (text.startsWith(QLatin1String("restore="))) {
            const QString sjxh = text.section(QLatin1Char('='), 1);
            QVERIFY2(Receipts::inHistory(DemoDM(), sjxh), qPrintable(sjxh));
            Receipts::restore(DemoDM(), sjxh);
            for (auto it = history.begin(); it != history.end();) {
                if (it->sjxh == sjxh) {
                    currentStored[it->iid] = stored.at(it->iid);
                    stored.erase(it->iid);
                    current << *it;
                    it = history.erase(it);
                } else {
                    ++it;
                }
            }
            // The current list numbers them 1, 2, 3 ... in entry order as it reads them.
            std::map<qint64, QVariant> inEntryOrder;
            for (const Row &r : current)
                inEntryOrder[r.iid] = QVariant();
            qint64 k = 0;
            for (auto &entry : inEntryOrder)
                entry.second = ++k;
            QCOMPARE(differences(currentListNumbers(), inEntryOrder), QString());
        }
        if (text.startsWith(QLatin1String("spoil"))) {
            // Another writer leaves a sort index of its own on a row: on this
            // connection or, through the file, on another one. No desk's
            // numbers move.
            const QString sjxh = text.section(QLatin1Char('='), 1);
            const QString sql = QStringLiteral("update P_ORDERDBAK set pxxh = 99 where sjxh = '%1'").arg(sjxh);
            if (text.startsWith(QLatin1String("spoil-other="))) {
                {
                    QSqlDatabase other = QSqlDatabase::cloneDatabase(TDemoDM::kConnectionName, QStringLiteral("other"));
                    QVERIFY(other.open());
                    QSqlQuery q(other);
                    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
                    other.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("other"));
            } else {
                fx.exec(sql);
            }
            for (const Row &r : history)
                if (r.sjxh == sjxh)
                    stored[r.iid] = 99;
        }
        if (archive || text.startsWith(QLatin1String("restore=")) || text.startsWith(QLatin1String("spoil"))) {
            check(text);
            continue;
        }
        const Conditions c = Conditions::parse(text);
        control<QLineEdit>(fx.f(), "Edit15")->setText(c.name);
        control<QLineEdit>(fx.f(), "Edit16")->setText(c.serial);
        control<QLineEdit>(fx.f(), "Edit17")->setText(c.from);
        control<QLineEdit>(fx.f(), "Edit18")->setText(c.to);
        control<QLineEdit>(fx.f(), "Edit23")->setText(c.year);
        control<QComboBox>(fx.f(), "cbbyf")->setEditText(c.month);
        (c.deleted ? control<QRadioButton>(fx.f(), "rbb2") : control<QRadioButton>(fx.f(), "rbb1"))->setChecked(true);
        fx.query();
        QCOMPARE(fx.dialogs.count(), 0);

        if (!c.deleted) {
            const QList<Row> result = c.select(history);
            QStringList serials, numbers;
            for (const Row &r : result) {
                serials << r.sjxh;
                numbers << QString::number(numbers.size() + 1);
            }
            // The test's own reading of the conditions lists what the tab
            // lists, numbered 1, 2, 3 ...
            if (!result.isEmpty()) {
                QCOMPARE(fx.listed(), serials);
                QCOMPARE(fx.listed(QStringLiteral("pxxh")), numbers);
                lastResult.clear();
                qint64 k = 0;
                for (const Row &r : result)
                    lastResult[r.iid] = ++k;
            }
        }
        check(text);
    }
}

QTEST_MAIN(TestNumbering)
#include "test_numbering.moc"
