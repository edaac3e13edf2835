// Each desk's own list numbers: a query numbers its result 1, 2, 3 ... in
// the connection's own table and writes nothing into the shared receipt
// rows; the list, its count and total, and the batch print's look-ups by
// number read those numbers. Several desks (processes of their own on one
// database, the file or the server's) query different results at once and
// each keeps its own.
#include "common/apperror.h"
#include "common/apppaths.h"
#include "data/demodm.h"
#include "data/historyquery.h"
#include "data/listnumbers.h"
#include "data/receiptstore.h"
#include "data/sqlengine.h"
#include "pgtestserver.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Row
{
    qint64 iid = 0;
    QString sjxh, bhmc, nf, yf;
    double cost = 0;
};

const QStringList kReceiptTables{QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del")};

// 48 history receipts of two buildings over two years, entered out of list
// order; each stored with a sort index of its own (stale, as an older
// program left them), which no list may show.
QList<Row> seedHistory()
{
    QList<Row> rows;
    for (int i = 1; i <= 48; ++i) {
        Row r;
        r.sjxh = QStringLiteral("%1").arg(i * 29 % 97, 8, 10, QLatin1Char('0'));
        r.bhmc = (i % 3 ? QStringLiteral("一号楼") : QStringLiteral("二号楼")) + QString::number(100 + i);
        r.nf = QString::number(2023 + i % 2);
        r.yf = QStringLiteral("%1").arg(i * 7 % 12 + 1, 2, 10, QLatin1Char('0'));
        r.cost = 10 + i * 1.25;
        TestSql::exec(QStringLiteral("insert into P_ORDERDBAK(sjxh, lbmc, bhmc, nf, yf, rq, cost, pxxh)"
                                     " values(:s, '销售单', :b, :nf, :yf, '2024-01-01', :c, :p)"),
                      {{"s", r.sjxh}, {"b", r.bhmc}, {"nf", r.nf}, {"yf", r.yf}, {"c", r.cost}, {"p", i % 5}});
        r.iid = TestSql::value(QStringLiteral("select max(iid) from P_ORDERDBAK")).toLongLong();
        rows << r;
    }
    return rows;
}

// What a query lists, read plainly off the rows: name prefix, year, month
// (empty: any), in the order of year, month, serial number and entry.
QList<Row> reference(QList<Row> rows, const QString &prefix, const QString &year, const QString &month)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row &r) {
                                  return !r.bhmc.startsWith(prefix) || (!year.isEmpty() && r.nf != year)
                                      || (!month.isEmpty() && r.yf != month);
                              }),
               rows.end());
    std::sort(rows.begin(), rows.end(),
              [](const Row &a, const Row &b) { return std::tie(a.nf, a.yf, a.sjxh, a.iid) < std::tie(b.nf, b.yf, b.sjxh, b.iid); });
    return rows;
}

HistoryQuery::Filter filter(const QString &prefix, const QString &year, const QString &month = QString())
{
    HistoryQuery::Filter f;
    f.namePrefix = prefix;
    f.year = year;
    f.month = month;
    return f;
}

// What a desk sees of its last history list, one line each, the same for
// the desk processes and for the reference: the listed receipts with their
// numbers, the count and total, and a batch range's receipts.
QStringList deskView(TDemoDM &dm, const HistoryQuery::Totals &totals, qint64 first, qint64 last)
{
    QStringList out;
    const HistoryQuery::NumberedRows listed = HistoryQuery::numberedRows(1, totals.count);
    const int serial = int(listed.names.indexOf(QStringLiteral("sjxh")));
    for (int i = 0; i < listed.rows.size(); ++i)
        out << QStringLiteral("list %1 %2").arg(listed.numbers[i]).arg(listed.rows[i][serial].toString());
    out << QStringLiteral("count %1 total %2").arg(totals.count).arg(totals.total, 0, 'f', 2);
    out << QStringLiteral("range %1").arg(Receipts::historyInSortRange(dm, first, last));
    for (qint64 n = first; n <= last; ++n) {
        const auto row = Receipts::historyBySortNumber(dm, n);
        out << QStringLiteral("print %1 %2").arg(n).arg(row ? row->sjxh + QLatin1Char('/') + QString::number(row->pxxh) : QStringLiteral("-"));
    }
    return out;
}

QStringList referenceView(const QList<Row> &listed, qint64 first, qint64 last)
{
    QStringList out;
    double total = 0;
    for (int i = 0; i < listed.size(); ++i) {
        out << QStringLiteral("list %1 %2").arg(i + 1).arg(listed[i].sjxh);
        total += listed[i].cost;
    }
    out << QStringLiteral("count %1 total %2").arg(listed.size()).arg(total, 0, 'f', 2);
    out << QStringLiteral("range %1").arg(std::max<qint64>(0, std::min<qint64>(last, listed.size()) - first + 1));
    for (qint64 n = first; n <= last; ++n)
        out << QStringLiteral("print %1 %2").arg(n).arg(n <= listed.size() ? listed[n - 1].sjxh + QLatin1Char('/') + QString::number(n)
                                                                            : QStringLiteral("-"));
    return out;
}

// A desk in a process of its own: opens the database, waits for "query",
// runs the history query of its conditions, says "ready", waits for "go",
// then writes what it sees (deskView) and "end".
int runDesk(const QStringList &args)
{
    // --desk <program folder> <server database's address, "" for the file> <prefix> <year>
    AppPaths::setProgramDir(args.value(2));
    if (!args.value(3).isEmpty()) {
        DbConnection server;
        QString error;
        if (!DbConnection::fromUrl(args.value(3), &server, &error)) {
            std::cout << "error " << error.toStdString() << std::endl;
            return 1;
        }
        TDemoDM::setConnection(server);
    }
    TDemoDM dm;
    if (!dm.open()) {
        std::cout << "error " << dm.lastOpenError().toStdString() << std::endl;
        return 1;
    }
    std::cout << "open" << std::endl;
    std::string line;
    if (!std::getline(std::cin, line) || line != "query")
        return 1;
    try {
        HistoryQuery::Totals totals;
        HistoryQuery::openList(dm, dm.qlshz, filter(args.value(4), args.value(5)), &totals);
        std::cout << "ready" << std::endl;
        if (!std::getline(std::cin, line) || line != "go")
            return 1;
        for (const QString &l : deskView(dm, totals, 2, 5))
            std::cout << l.toStdString() << std::endl;
    } catch (const AppError &e) {
        std::cout << "error " << e.message().toStdString() << std::endl;
        return 1;
    }
    std::cout << "end" << std::endl;
    return 0;
}

// Waits for the desk's next line; empty when none came in time.
QString nextLine(QProcess &desk, int ms = 20000)
{
    while (!desk.canReadLine())
        if (!desk.waitForReadyRead(ms))
            return QString();
    return QString::fromUtf8(desk.readLine()).trimmed();
}

} // namespace

class ListNumbersTest : public QObject
{
    Q_OBJECT

private slots:
    void historyQueryNumbersItsOwnResult_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::newRow("everything") << "" << "" << "";
        QTest::newRow("one building") << "一号楼" << "" << "";
        QTest::newRow("a year of the other") << "二号楼" << "2024" << "";
        QTest::newRow("a month") << "" << "2023" << "08";
        // Nothing listed: the numbers of the query before stay.
        QTest::newRow("nothing") << "无此户" << "" << "";
    }
    void historyQueryNumbersItsOwnResult()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, year);
        QFETCH(QString, month);
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        const QList<Row> rows = seedHistory();
        HistoryQuery::Totals totals;
        // A query before, of one year, whose numbers a result without rows keeps.
        QVERIFY(HistoryQuery::openList(dm, dm.qlshz, filter(QString(), QStringLiteral("2023")), &totals));
        const QString before = TestSql::snapshot(kReceiptTables);

        const bool listed = HistoryQuery::openList(dm, dm.qlshz, filter(prefix, year, month), &totals);
        QList<Row> expected = reference(rows, prefix, year, month);
        QCOMPARE(listed, !expected.isEmpty());
        QCOMPARE(dm.qlshz.isOpen(), listed);
        if (!listed) {
            QCOMPARE(totals.count, qint64(0));
            expected = reference(rows, QString(), QStringLiteral("2023"), QString());
            QVERIFY(HistoryQuery::openList(dm, dm.qlshz, filter(QString(), QStringLiteral("2023")), &totals));
        }
        QCOMPARE(deskView(dm, totals, 2, expected.size() + 1), referenceView(expected, 2, expected.size() + 1));
        // The list's first row carries number 1.
        QCOMPARE(dm.qlshz.value(QStringLiteral("pxxh")).toLongLong(), qint64(1));
        QCOMPARE(dm.qlshz.value(QStringLiteral("sjxh")).toString(), expected.first().sjxh);
        // Not a value of a receipt row changed, the stored sort index included.
        QCOMPARE(TestSql::snapshot(kReceiptTables), before);
    }

    // The export's 序号 is the receipt's number in this desk's list, 0 for a
    // receipt the list does not hold.
    void exportShowsTheDesksNumbers()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        const QList<Row> rows = seedHistory();
        HistoryQuery::Totals totals;
        QVERIFY(HistoryQuery::openList(dm, dm.qlshz, filter(QStringLiteral("二号楼"), QString()), &totals));
        const QList<Row> listed = reference(rows, QStringLiteral("二号楼"), QString(), QString());
        HistoryQuery::openExport(dm.qcx, filter(QString(), QString()));
        int seen = 0;
        for (bool more = dm.qcx.first(); more; more = dm.qcx.next()) {
            const QString sjxh = dm.qcx.value(QStringLiteral("收据号")).toString();
            const QString name = dm.qcx.value(QStringLiteral("户名")).toString();
            qint64 number = 0;
            for (int i = 0; i < listed.size(); ++i)
                if (listed[i].sjxh == sjxh && listed[i].bhmc == name)
                    number = i + 1;
            QCOMPARE(dm.qcx.value(QStringLiteral("序号")).toLongLong(), number);
            ++seen;
        }
        dm.qcx.close();
        QCOMPARE(seen, int(rows.size()));
    }

    // The current list numbers its rows as it reads them: the place in
    // entry order, whatever the rows store; a receipt back with an old key
    // takes its old place. Reading writes nothing.
    void currentListNumberedAsRead()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        for (int i = 1; i <= 5; ++i)
            TestSql::exec(QStringLiteral("insert into P_ORDERD(iid, sjxh, lbmc, pxxh) values(:i, :s, '销售单', 7)"),
                          {{"i", i * 10}, {"s", QStringLiteral("0000000%1").arg(i)}});
        TestSql::exec(QStringLiteral("delete from P_ORDERD where iid = 30"));
        auto listed = [&dm] {
            QStringList out;
            Receipts::openList(dm.P_OrderDADS);
            for (bool more = dm.P_OrderDADS.first(); more; more = dm.P_OrderDADS.next())
                out << QStringLiteral("%1:%2").arg(dm.P_OrderDADS.value(QStringLiteral("iid")).toLongLong())
                           .arg(dm.P_OrderDADS.value(QStringLiteral("pxxh")).toLongLong());
            dm.P_OrderDADS.close();
            return out;
        };
        const QString before = TestSql::snapshot(kReceiptTables);
        QCOMPARE(listed(), (QStringList{"50:4", "40:3", "20:2", "10:1"}));
        QCOMPARE(TestSql::snapshot(kReceiptTables), before);
        TestSql::exec(QStringLiteral("insert into P_ORDERD(iid, sjxh, lbmc, pxxh) values(15, '00000009', '销售单', 99)"));
        QCOMPARE(listed(), (QStringList{"50:5", "40:4", "20:3", "15:2", "10:1"}));
    }

    // A name typed in any letter case finds the names that begin with it,
    // whatever spelling the engine's comparison takes for it.
    void namePrefixIsCaseBlind_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("small letters") << "abc" << QStringList{"Abc一号", "abc二号", "ABC东区"};
        QTest::newRow("capitals") << "ABC" << QStringList{"Abc一号", "abc二号", "ABC东区"};
        QTest::newRow("mixed, then Chinese") << "aBc一" << QStringList{"Abc一号"};
        QTest::newRow("Chinese") << "东区" << QStringList{"东区a", "东区B"};
        QTest::newRow("Chinese and a letter") << "东区A" << QStringList{"东区a"};
        QTest::newRow("not at the start") << "区" << QStringList{};
    }
    void namePrefixIsCaseBlind()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, found);
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        int i = 0;
        for (const char *name : {"Abc一号", "abc二号", "ABC东区", "东区a", "东区B"})
            TestSql::exec(QStringLiteral("insert into P_ORDERDBAK(sjxh, lbmc, bhmc, nf, yf, rq, cost)"
                                         " values(:s, '销售单', :b, '2024', '01', '2024-01-01', 1)"),
                          {{"s", QStringLiteral("%1").arg(++i, 8, 10, QLatin1Char('0'))}, {"b", QString::fromUtf8(name)}});
        HistoryQuery::Totals totals;
        const bool listed = HistoryQuery::openList(dm, dm.qlshz, filter(prefix, QString()), &totals);
        QCOMPARE(listed, !found.isEmpty());
        QStringList names;
        if (listed) {
            const HistoryQuery::NumberedRows rows = HistoryQuery::numberedRows(1, totals.count);
            const int name = int(rows.names.indexOf(QStringLiteral("bhmc")));
            for (const auto &r : rows.rows)
                names << r[name].toString();
        }
        names.sort();
        found.sort();
        QCOMPARE(names, found);
    }

    // Results short and long one after the other, and again on a connection
    // made anew (whose tables of numbers are gone on the server): each is
    // numbered and read by its numbers as a plain reference has it.
    void shortAndLongResultsInTurn()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        const int n = 12000;
        TestSql::exec(QStringLiteral(
            "with recursive g(i) as (select 1 union all select i + 1 from g where i < %1)"
            " insert into P_ORDERDBAK(sjxh, lbmc, bhmc, nf, yf, rq, cost)"
            " select substr(cast(100000000 + i as text), 2), '销售单', '三号楼' || (i %% 50), '2025',"
            " substr(cast(101 + i %% 12 as text), 2), '2025-01-01', i %% 100 + 0.5 from g").arg(n).replace(QLatin1String("%%"), QLatin1String("%")));
        // The reference: serials of a month (or all), in list order.
        auto expected = [n](const QString &month) {
            QStringList serials;
            double total = 0;
            for (int m = 1; m <= 12; ++m)
                for (int i = 1; i <= n; ++i)
                    if (i % 12 + 1 == m && (month.isEmpty() || month.toInt() == m)) {
                        serials << QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
                        total += i % 100 + 0.5;
                    }
            return std::make_pair(serials, total);
        };
        auto check = [&](const QString &month) {
            const auto [serials, total] = expected(month);
            HistoryQuery::Totals totals;
            QVERIFY(HistoryQuery::openList(dm, dm.qlshz, filter(QStringLiteral("三号楼"), QStringLiteral("2025"), month), &totals));
            QCOMPARE(totals.count, qint64(serials.size()));
            QCOMPARE(totals.total, total);
            for (const qint64 at : {qint64(1), qint64(serials.size() / 2), qint64(serials.size() - 2)}) {
                const HistoryQuery::NumberedRows rows = HistoryQuery::numberedRows(at, at + 2);
                const int serial = int(rows.names.indexOf(QStringLiteral("sjxh")));
                QStringList got;
                for (const auto &r : rows.rows)
                    got << r[serial].toString();
                QCOMPARE(rows.numbers, (QList<qint64>{at, at + 1, at + 2}));
                QCOMPARE(got, serials.mid(at - 1, 3));
            }
            const auto last = Receipts::historyBySortNumber(dm, serials.size());
            QVERIFY(last);
            QCOMPARE(last->sjxh, serials.last());
        };
        for (const char *month : {"03", "", "07", "", "11"})
            check(QLatin1String(month));
        dm.close();
        QVERIFY(dm.open());
        for (const char *month : {"05", "", "", "08"})
            check(QLatin1String(month));
    }

    // A numbering that fails keeps the numbers of the last query.
    void failedNumberingKeepsTheLastNumbers()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        const QList<Row> rows = seedHistory();
        HistoryQuery::Totals totals;
        QVERIFY(HistoryQuery::openList(dm, dm.qlshz, filter(QStringLiteral("一号楼"), QStringLiteral("2024")), &totals));
        const QList<Row> listed = reference(rows, QStringLiteral("一号楼"), QStringLiteral("2024"), QString());
        QVERIFY_THROWS_EXCEPTION(AppError, ListNumbers::numberHistory(QStringLiteral("no_such_column = 1"), HistoryQuery::kListOrder, {}));
        QCOMPARE(deskView(dm, totals, 1, 3), referenceView(listed, 1, 3));
    }

    // A query runs while another desk is in the middle of a save (it holds
    // the writers' turn, on the file its write lock, on the server the
    // book's lock, and a changed history row): the query writes nothing
    // shared, so it neither waits for the save nor fails.
    void queryDuringAnotherDesksSave()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        const QList<Row> rows = seedHistory();
        dm.setBusyTimeout(100);
        {
            QString error;
            QVERIFY2(TDemoDM::openSeparate(TDemoDM::connection(), QStringLiteral("otherdesk"), &error), qPrintable(error));
            QSqlDatabase other = QSqlDatabase::database(QStringLiteral("otherdesk"));
            QSqlQuery save(other);
            for (const QString &begin : SqlEngine::beginWriteStatements(SqlEngine::of(other)))
                QVERIFY2(save.exec(begin), qPrintable(save.lastError().text()));
            QVERIFY(save.exec(QStringLiteral("update P_ORDERDBAK set cbr = 'other' where iid = %1").arg(rows.first().iid)));
            HistoryQuery::Totals totals;
            QVERIFY(HistoryQuery::openList(dm, dm.qlshz, filter(QString(), QStringLiteral("2023")), &totals));
            const QList<Row> listed = reference(rows, QString(), QStringLiteral("2023"), QString());
            QCOMPARE(deskView(dm, totals, 1, 2), referenceView(listed, 1, 2));
            Receipts::openList(dm.P_OrderDADS);
            dm.P_OrderDADS.close();
            QVERIFY(save.exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("otherdesk"));
    }

    // A query while another list of the desk is still being read (a long
    // list the grid reads in pieces keeps its statement open): the numbers
    // are replaced all the same, and that list reads on.
    void queryWhileAnotherListIsRead()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        const QList<Row> rows = seedHistory();
        // Read as a grid's list is (TNamedQuery's model): a scrollable
        // result, on SQLite fetched row by row with its statement open.
        QSqlQuery reading(QSqlDatabase::database(TDemoDM::kConnectionName));
        reading.setForwardOnly(false);
        QVERIFY(reading.exec(QStringLiteral("select sjxh from P_ORDERDBAK order by iid")));
        QVERIFY(reading.next());
        for (const QString &year : {QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2023")}) {
            HistoryQuery::Totals totals;
            QVERIFY(HistoryQuery::openList(dm, dm.qlshz, filter(QString(), year), &totals));
            const QList<Row> listed = reference(rows, QString(), year, QString());
            QCOMPARE(deskView(dm, totals, 1, 3), referenceView(listed, 1, 3));
        }
        int read = 1;
        while (reading.next())
            ++read;
        QCOMPARE(read, int(rows.size()));
    }

    // Desks on one database query different results at once (each while
    // the others' numbers stand): each one's list, count, total and batch
    // range are its own.
    void twoDesksEachTheirOwnNumbers()
    {
        TestDatabase db;
        const QString address = db.server.name().isEmpty() ? QString() : PgTestServer::url(db.server.name());
        const QList<Row> rows = seedHistory();
        const QString before = TestSql::snapshot(kReceiptTables);
        struct Desk
        {
            QString prefix, year;
            std::unique_ptr<QProcess> process;
        };
        std::vector<Desk> desks;
        desks.push_back(Desk{QStringLiteral("一号楼"), QStringLiteral("2023"), std::make_unique<QProcess>()});
        desks.push_back(Desk{QString(), QStringLiteral("2024"), std::make_unique<QProcess>()});
        desks.push_back(Desk{QStringLiteral("二号楼"), QString(), std::make_unique<QProcess>()});
        for (Desk &d : desks) {
            d.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            d.process->start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--desk"), AppPaths::programDir(), address, d.prefix, d.year});
            QVERIFY(d.process->waitForStarted());
        }
        for (Desk &d : desks)
            QCOMPARE(nextLine(*d.process), QStringLiteral("open"));
        // Every desk has queried before any reads its list.
        for (Desk &d : desks)
            d.process->write("query\n");
        for (Desk &d : desks)
            QCOMPARE(nextLine(*d.process), QStringLiteral("ready"));
        for (Desk &d : desks)
            d.process->write("go\n");
        for (Desk &d : desks) {
            const QList<Row> listed = reference(rows, d.prefix, d.year, QString());
            QVERIFY(listed.size() >= 5);
            QStringList seen;
            for (QString line = nextLine(*d.process); !line.isEmpty() && line != QLatin1String("end"); line = nextLine(*d.process))
                seen << line;
            QCOMPARE(seen, referenceView(listed, 2, 5));
            QVERIFY(d.process->waitForFinished());
            QCOMPARE(d.process->exitCode(), 0);
        }
        QCOMPARE(TestSql::snapshot(kReceiptTables), before);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--desk")
        return runDesk(app.arguments());
    ListNumbersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_listnumbers.moc"
