// The same figures on both engines in one run, side by side: a receipt
// saved, the history tab's whole-history and month queries over 1,000,000
// receipts, the arrears over them, the billing of 2,000 households; and the
// move of the million-receipt database up to the server and back into a new
// file, with every table's rows and digest compared.
//
//   mtrfee_bench engines [--pg postgresql://USER@HOST:PORT/postgres]
//                        [--rows N]
//
// (--rows: a history of N receipts instead of a million, for a quick try.)
//
// The databases are made on SQLite (as the other benches make them) and
// moved up to the server the way "mtrfee move" does it. Without --pg the
// bench starts a throw-away server of its own and stops it at the end;
// with --pg it makes its databases on that server (the user may create
// databases) and drops them at the end. Long (the seed and the moves take
// minutes): runs only when named, "engines". A wrong count anywhere, or a
// table that differs after the moves, ends the program nonzero.
#include "benchcommon.h"
#include "benchdb.h"

#include "billing/billingrun.h"
#include "billing/readingsheet.h"
#include "common/apperror.h"
#include "data/accountstore.h"
#include "data/databasemove.h"
#include "data/dberror.h"
#include "data/demodm.h"
#include "data/historyquery.h"
#include "data/historyrows.h"
#include "data/paymentstore.h"
#include "data/receiptsave.h"
#include "data/receiptstore.h"
#include "data/sqlengine.h"
#include "settings/dbconnection.h"
#include "settings/global.h"
#include "testoperators.h"
#include "typedreceipt.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <tuple>

namespace {

using Kind = SqlEngine::Kind;

// The history's receipts: a million, or "--rows N" for a quick try.
int historyRows()
{
    const int n = Bench::option(QStringLiteral("--rows")).toInt();
    return n > 0 ? n : 1000000;
}
constexpr int kHouseholds = 2000;

const char *engineName(Kind k)
{
    return k == Kind::SQLite ? "SQLite" : "PostgreSQL";
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString cpuModel()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("?");
}

QString memoryTotal()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QByteArray first = f.readLine();
    return QStringLiteral("%1 GB").arg(first.mid(9).trimmed().split(' ').value(0).toDouble() / 1024 / 1024, 0, 'f', 1);
}

// One value of a statement on the connection; a failure is the bench's.
QVariant scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next())
        throw AppError(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
    return q.value(0);
}

void run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw AppError(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
    while (q.next()) {
    }
}

QSqlDatabase dataModule()
{
    return QSqlDatabase::database(TDemoDM::kConnectionName, false);
}

// The figures of both engines, printed as one table at the end.
class Figures
{
public:
    void set(const QString &name, Kind k, double ms, bool bare = false)
    {
        if (!m_order.contains(name))
            m_order << name;
        Row &r = m_rows[name];
        r.bare = bare;
        (k == Kind::SQLite ? r.sqlite : r.server) = ms;
        std::fprintf(stderr, "bench: %s on %s: %.3f ms\n", qPrintable(name), engineName(k), ms);
    }
    std::optional<double> get(const QString &name, Kind k) const
    {
        const Row r = m_rows.value(name);
        const double v = k == Kind::SQLite ? r.sqlite : r.server;
        return v >= 0 ? std::optional<double>(v) : std::nullopt;
    }
    void print() const
    {
        std::printf("%-44s %14s %14s %10s  %s\n", "figure (median)", "SQLite ms", "PostgreSQL ms", "PG/SQLite",
                    "PG within 2x");
        for (const QString &name : m_order) {
            const Row r = m_rows.value(name);
            const bool both = r.sqlite >= 0 && r.server >= 0;
            const double ratio = both && r.sqlite > 0 ? r.server / r.sqlite : 0;
            QString verdict = !both ? QStringLiteral("-") : ratio <= 2.0 ? QStringLiteral("yes") : QStringLiteral("NO");
            if (r.bare)
                verdict = QStringLiteral("(statements alone)");
            std::printf("%-44s %14s %14s %10s  %s\n", qPrintable(name), qPrintable(text(r.sqlite)),
                        qPrintable(text(r.server)), both ? qPrintable(QString::number(ratio, 'f', 2)) : "-",
                        qPrintable(verdict));
        }
        std::fflush(stdout);
    }

private:
    struct Row
    {
        double sqlite = -1, server = -1;
        bool bare = false;
    };
    static QString text(double v) { return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 3); }
    QStringList m_order;
    QHash<QString, Row> m_rows;
};

// The server the bench runs on: the one --pg names, or a throw-away one
// started in a temporary folder and stopped (its folder removed) when
// this ends, whatever way the bench ends.
class Server
{
public:
    Server()
    {
        m_adminUrl = Bench::option(QStringLiteral("--pg"));
        if (m_adminUrl.isEmpty()) {
            m_dir = std::make_unique<QTemporaryDir>();
            QProcess p;
            p.start(QStringLiteral(MTRFEE_PG_TEST_SERVER), {QStringLiteral("start"), m_dir->path()});
            p.waitForFinished(180000);
            m_started = true;
            const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (p.exitCode() != 0 || out.isEmpty())
                throw AppError(QStringLiteral("the test server did not start: %1")
                                   .arg(QString::fromUtf8(p.readAllStandardError())));
            m_adminUrl = out.last().trimmed();
        }
        QString error;
        if (!DbConnection::fromUrl(m_adminUrl, &m_admin, &error) || !m_admin.isServer())
            throw AppError(QStringLiteral("--pg %1: %2").arg(m_adminUrl, error.isEmpty() ? QStringLiteral("no server") : error));
        if (!TDemoDM::openSeparate(m_admin, kAdmin, &error))
            throw AppError(QStringLiteral("cannot reach %1: %2").arg(m_adminUrl, error));
    }
    ~Server()
    {
        // Kept for a look with psql afterwards (on a server of --pg only).
        if (qEnvironmentVariableIsSet("MTRFEE_BENCH_KEEP") && !m_started) {
            std::fprintf(stderr, "bench: databases kept on the server: %s\n", qPrintable(m_made.join(QLatin1Char(' '))));
            m_made.clear();
        }
        for (const QString &name : std::as_const(m_made)) {
            QSqlQuery q(QSqlDatabase::database(kAdmin, false));
            if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)))
                std::fprintf(stderr, "bench: %s stays on the server: %s\n", qPrintable(name), qPrintable(q.lastError().text()));
        }
        if (QSqlDatabase::contains(kAdmin)) {
            QSqlDatabase::database(kAdmin, false).close();
            QSqlDatabase::removeDatabase(kAdmin);
        }
        if (m_started) {
            QProcess::execute(QStringLiteral(MTRFEE_PG_TEST_SERVER), {QStringLiteral("stop"), m_dir->path()});
            std::fprintf(stderr, "bench: the test server is stopped\n");
        }
    }
    // A new empty database on the server, dropped when this ends.
    DbConnection createDatabase(const QString &suffix)
    {
        const QString name = QStringLiteral("mtrfee_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(suffix);
        run(QSqlDatabase::database(kAdmin, false), QStringLiteral("CREATE DATABASE %1").arg(name));
        m_made << name;
        DbConnection c = m_admin;
        c.database = name;
        return c;
    }
    QString version() const { return scalar(QSqlDatabase::database(kAdmin, false), QStringLiteral("show server_version")).toString(); }
    QString setting(const QString &name) const
    {
        return scalar(QSqlDatabase::database(kAdmin, false), QStringLiteral("show %1").arg(name)).toString();
    }
    QString adminUrl() const { return m_adminUrl; }

private:
    static inline const QString kAdmin = QStringLiteral("bench_admin");
    QString m_adminUrl;
    DbConnection m_admin;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_started = false;
    QStringList m_made;
};

// A connection of its own to a database, closed and removed when this ends.
class Separate
{
public:
    Separate(const DbConnection &c, const QString &name) : m_name(name)
    {
        QString error;
        if (!TDemoDM::openSeparate(c, name, &error))
            throw AppError(QStringLiteral("cannot open %1: %2").arg(c.describe(), error));
    }
    ~Separate()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// ---- The databases, made on SQLite ----

// The history of the history bench (ten years, 2,000 households), of which
// the last two months of three households in ten are unpaid, as the
// arrears bench has it.
void seedHistoryFile(const DbConnection &file)
{
    BenchDatabase b(file);
    b.seedHistory(historyRows());
    b.markArrears(historyRows());
    const qint64 rows = scalar(dataModule(), QStringLiteral("select count(*) from P_ORDERDBAK")).toLongLong();
    if (rows != historyRows())
        Bench::fail(QStringLiteral("the seed made %1 history rows, not %2").arg(rows).arg(historyRows()));
}

// The billing bench's database: 2,000 households, six earlier months of
// each in the history.
void seedBillingFile(const DbConnection &file)
{
    BenchDatabase db(file);
    db.addHouseholds(kHouseholds);
    db.seedBillingHistory(kHouseholds);
}

// ---- The move ----

double timedMove(const DbConnection &from, const DbConnection &to)
{
    Separate a(from, QStringLiteral("bench_move_from"));
    Separate b(to, QStringLiteral("bench_move_to"));
    QSqlDatabase fromDb = a.db(), toDb = b.db();
    QElapsedTimer t;
    t.start();
    DatabaseMove::copy(fromDb, toDb);
    return double(t.nsecsElapsed()) / 1e6;
}

QList<DatabaseMove::TableSum> sumsOf(const DbConnection &c)
{
    Separate s(c, QStringLiteral("bench_sums"));
    QSqlDatabase db = s.db();
    return DatabaseMove::sums(db);
}

// The tables of the three databases side by side: rows and digest of each
// equal, or the bench fails.
void compareSums(const QList<DatabaseMove::TableSum> &file, const QList<DatabaseMove::TableSum> &server,
                 const QList<DatabaseMove::TableSum> &back)
{
    std::printf("%-14s %10s %10s %10s  %-32s %s\n", "table", "file", "server", "back", "digest (file)", "equal");
    bool equal = file.size() == server.size() && file.size() == back.size();
    for (qsizetype i = 0; i < file.size() && i < server.size() && i < back.size(); ++i) {
        const bool same = file[i] == server[i] && file[i] == back[i];
        equal = equal && same;
        std::printf("%-14s %10lld %10lld %10lld  %-32s %s\n", qPrintable(file[i].table), file[i].rows, server[i].rows,
                    back[i].rows, qPrintable(file[i].digest), same ? "yes" : "NO");
    }
    std::fflush(stdout);
    if (!equal)
        Bench::fail(QStringLiteral("the moved database differs from its source"));
}

// ---- The figures of one engine ----

// What one engine gave, to be compared with the other's: the same work
// must give the same result on both.
struct Results
{
    QMap<QString, QString> values;
};

struct Query
{
    const char *name;
    HistoryQuery::Filter filter;
    QString where;   // the same conditions as a bare expression
};

HistoryQuery::Filter historyFilter(const QString &prefix, const QString &year, const QString &month)
{
    HistoryQuery::Filter f;
    f.namePrefix = prefix;
    f.year = year;
    f.month = month;
    return f;
}

const QString kOrder = HistoryQuery::kListOrder;

// The least work of a query as bare statements: the first screenful, the
// result numbered in the connection's table bare_numbers, count and total.
// Returns the count.
qint64 bareQuery(Kind k, const QString &where)
{
    QSqlDatabase db = dataModule();
    run(db, QStringLiteral("select * from P_ORDERDBAK where %1 order by %2 limit 40").arg(where, kOrder));
    if (k == Kind::SQLite) {
        run(db, QStringLiteral("delete from bare_numbers"));
        run(db, QStringLiteral("insert into bare_numbers(iid, amount) select iid, cost from P_ORDERDBAK where %2 order by %1")
                    .arg(kOrder, where));
    } else {
        run(db, QStringLiteral("truncate table bare_numbers"));
        run(db, QStringLiteral("insert into bare_numbers(xh, iid, amount)"
                               " select row_number() over (order by %1), iid, cost from P_ORDERDBAK where %2")
                    .arg(kOrder, where));
    }
    return scalar(db, QStringLiteral("select count(*) from bare_numbers")).toLongLong();
}

void historyFigures(Kind k, TDemoDM &dm, Figures &figures, Results &results)
{
    // The bare statements' table of numbers, of this connection.
    run(dataModule(), QStringLiteral("create temp table bare_numbers (xh integer primary key, iid bigint, amount numeric)"));
    THistoryRows rows;
    qint64 shownCount = 0;
    double shownTotal = 0;
    QString firstScreen;
    // The history tab's query: the list numbered, its count and total, the
    // grid's first screen (40 rows) read by their numbers.
    auto listed = [&](const HistoryQuery::Filter &f) {
        HistoryQuery::Totals t;
        if (!HistoryQuery::openList(dm, dm.qlshz, f, &t))
            t = {};
        rows.show(f, t.count);
        firstScreen.clear();
        const int pxxh = int(rows.names().indexOf(QStringLiteral("pxxh")));
        for (int r = 0; r < std::min<qint64>(40, t.count); ++r)
            firstScreen += rows.data(rows.index(r, 0)).toString() + QLatin1Char('/')
                + rows.data(rows.index(r, pxxh)).toString() + QLatin1Char(' ');
        shownCount = t.count;
        shownTotal = t.total;
    };
    // The previous query listed another month of the same district.
    const HistoryQuery::Filter previous = historyFilter(QStringLiteral("东区"), QStringLiteral("2020"), QStringLiteral("07"));
    const QString previousWhere = QStringLiteral("bhmc like '东区%' and nf = '2020' and yf = '07'");
    auto otherMonthListed = [&] { listed(previous); };
    const QList<Query> queries{
        {"history-1m-month", historyFilter(QStringLiteral("东区"), QStringLiteral("2019"), QStringLiteral("03")),
         QStringLiteral("bhmc like '东区%' and nf = '2019' and yf = '03'")},
        {"history-1m-whole", historyFilter({}, {}, {}), QStringLiteral("bhmc like '%'")},
    };
    for (const Query &q : queries) {
        const bool whole = q.filter.year.isEmpty();
        const int reps = whole ? 5 : 21;
        const qint64 expected = scalar(dataModule(), QStringLiteral("select count(*) from P_ORDERDBAK where %1").arg(q.where)).toLongLong();
        const QString name = QLatin1String(q.name);
        figures.set(name, k, Bench::medianMs(reps, [&] { listed(q.filter); }, otherMonthListed));
        // The count shown is the rows that meet the conditions, and the
        // first screen holds the numbers 1, 2, 3 ...
        if (shownCount != expected || (whole && expected != historyRows()))
            Bench::fail(QStringLiteral("%1 on %2 listed %3 rows, not %4").arg(name, QLatin1String(engineName(k))).arg(shownCount).arg(expected));
        const int pxxh = int(rows.names().indexOf(QStringLiteral("pxxh")));
        if (pxxh < 0 || rows.data(rows.index(0, pxxh)).toLongLong() != 1
            || rows.data(rows.index(39, pxxh)).toLongLong() != 40)
            Bench::fail(QStringLiteral("%1 on %2: the first screen is not numbered 1 to 40").arg(name, QLatin1String(engineName(k))));
        results.values[name + QStringLiteral(" count/total/first screen")] =
            QStringLiteral("%1/%2/%3").arg(shownCount).arg(shownTotal, 0, 'f', 2).arg(firstScreen);
        qint64 bareCount = 0;
        figures.set(name + QStringLiteral("-bare"), k,
                    Bench::medianMs(reps, [&] { bareCount = bareQuery(k, q.where); }, [&] { bareQuery(k, previousWhere); }),
                    true);
        if (bareCount != expected)
            Bench::fail(QStringLiteral("%1-bare on %2 numbered %3 rows, not %4").arg(name, QLatin1String(engineName(k))).arg(bareCount).arg(expected));
    }
}

void arrearsFigures(Kind k, TDemoDM &dm, Figures &figures, Results &results)
{
    const qint64 unpaid = scalar(dataModule(), QStringLiteral("select count(*) from P_ORDERDBAK where fkzt = '未付款'")).toLongLong();
    for (const ArrearsCase &c : arrearsCases()) {
        Payments::Arrears a;
        figures.set(QLatin1String(c.name), k, Bench::medianMs(7, [&] { a = Payments::arrears(dm, c.filter); }));
        results.values[QLatin1String(c.name)] =
            QStringLiteral("%1 households, %2 receipts, %3").arg(a.lines.size()).arg(a.count).arg(a.total, 0, 'f', 2);
        const bool wrong = a.count == 0 || (c.filter.cmc.isEmpty() && c.filter.household.isEmpty() && a.count != unpaid);
        if (wrong)
            Bench::fail(QStringLiteral("%1 on %2 found %3 unpaid receipts (%4 in the history)")
                            .arg(QLatin1String(c.name), QLatin1String(engineName(k)))
                            .arg(a.count)
                            .arg(unpaid));
    }
}

void saveFigure(Kind k, TDemoDM &dm, Figures &figures, Results &results)
{
    AsOperator clerk(QStringLiteral("李四"));
    const int saves = 101;
    const qint64 before = scalar(dataModule(), QStringLiteral("select count(*) from P_ORDERD")).toLongLong();
    int n = 0, stored = 0;
    ShownReceipt receipt;
    const double ms = Bench::medianMs(
        saves,
        [&] {
            if (ReceiptSave::saveNew(dm, receipt, {}).result == ReceiptSave::Outcome::Result::Stored)
                ++stored;
        },
        [&] { receipt = typedReceipt(++n, QStringLiteral("2025"), QStringLiteral("01"), QStringLiteral("9")); });
    figures.set(QStringLiteral("save-one-receipt"), k, ms);
    const qint64 after = scalar(dataModule(), QStringLiteral("select count(*) from P_ORDERD")).toLongLong();
    const qint64 numbers = scalar(dataModule(), QStringLiteral("select count(distinct sjxh) from P_ORDERD")).toLongLong();
    if (stored != saves || after - before != saves || numbers != after)
        Bench::fail(QStringLiteral("save-one-receipt on %1: %2 of %3 saves stored, %4 new rows, %5 numbers for %6 rows")
                        .arg(QLatin1String(engineName(k)))
                        .arg(stored)
                        .arg(saves)
                        .arg(after - before)
                        .arg(numbers)
                        .arg(after));
    results.values[QStringLiteral("save-one-receipt")] =
        scalar(dataModule(), QStringLiteral("select sum(cost) from P_ORDERD")).toString().left(12) + QStringLiteral(" total");
}

// The desk over the history: the first household's account with its last
// 20 history bills and 4 current ones owed (late fees by the day), and acts
// each paying another household's 3 bills.
void deskFigures(Kind k, TDemoDM &dm, Figures &figures, Results &results)
{
    AsOperator clerk(QStringLiteral("李四"));
    const QString household = QStringLiteral("东区小区01-1号楼101");
    QSqlDatabase db = dataModule();
    run(db, QStringLiteral("update P_ORDERDBAK set fkzt = '未付款' where iid in (select iid from P_ORDERDBAK"
                           " where bhmc = '%1' order by iid desc limit 20)").arg(household));
    {
        DbTransaction tx(dm);
        const auto bill = [&](const QString &sjxh, const QString &hm, int month, double cost) {
            ReceiptRow row;
            row.sjxh = sjxh;
            row.lbmc = QStringLiteral("销售单");
            row.bhmc = hm;
            row.bhh = hm.right(6);
            row.cmc = QStringLiteral("小区01");
            row.nf = QStringLiteral("2025");
            row.yf = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
            row.rq = QStringLiteral("2025-%1-05").arg(month, 2, 10, QLatin1Char('0'));
            row.cost = cost;
            row.fkzt = QStringLiteral("未付款");
            Receipts::insert(dm, row);
        };
        for (int m = 1; m <= 4; ++m)
            bill(QStringLiteral("9%1").arg(100 + m, 7, 10, QLatin1Char('0')), household, m, 88.8);
        for (int i = 0; i < 120; ++i)
            bill(QStringLiteral("8%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("付款户%1").arg(i / 3), 1 + i % 3,
                 50 + i % 3);
        tx.commit();
    }
    AccountCalc::LateFeeRule rule;
    rule.kind = AccountCalc::LateFeeRule::Kind::Daily;
    rule.perTenThousandPerDay = 5;
    const QDate today(2025, 6, 20);
    Accounts::Account shown;
    figures.set(QStringLiteral("desk-account-24-bills"), k,
                Bench::medianMs(21, [&] { shown = Accounts::load(dm, household, today, rule); }));
    if (shown.bills.size() != 24)
        Bench::fail(QStringLiteral("desk-account on %1 shows %2 bills, not 24").arg(QLatin1String(engineName(k))).arg(shown.bills.size()));
    results.values[QStringLiteral("desk-account-24-bills")] = QStringLiteral("%1 bills, %2 owed, %3 late fees")
                                                                 .arg(shown.bills.size())
                                                                 .arg(shown.billsCents)
                                                                 .arg(shown.lateFeeCents);
    int next = 0;
    qint64 paidCents = 0;
    Accounts::PayOrder order;
    figures.set(QStringLiteral("desk-payment-of-3-bills"), k,
                Bench::medianMs(
                    21,
                    [&] {
                        const Accounts::Outcome done = Accounts::pay(dm, order);
                        if (done.payments.size() != 3)
                            Bench::fail(QStringLiteral("desk-payment on %1 paid %2 bills").arg(QLatin1String(engineName(k))).arg(done.payments.size()));
                        paidCents += done.plan.moneyCents;
                    },
                    [&] {
                        const QString hm = QStringLiteral("付款户%1").arg(next++);
                        const Accounts::Account a = Accounts::load(dm, hm, today);
                        order = {hm, {}, a.dueCents(), QStringLiteral("现金"), false, QDateTime(today, QTime(10, 0))};
                        for (const Accounts::Bill &b : a.bills)
                            order.keys << b.key();
                    }));
    results.values[QStringLiteral("desk-payment-of-3-bills")] = QStringLiteral("%1 cents paid").arg(paidCents);
}

void billingFigure(Kind k, TDemoDM &dm, Figures &figures, Results &results, const QString &dir)
{
    TGlobal global{dir + QStringLiteral("/mtrfee.ini")};
    const QByteArray csv = benchReadingSheet(kHouseholds);
    const Billing::BillSettings settings{"2024", "01", "2024-01-31", "0.56", "3.15", "李四", "王五"};
    QList<int> stored;
    QList<double> checks, stores;
    QSqlDatabase db = dataModule();
    const double ms = Bench::medianMs(
        5,
        [&] {
            QElapsedTimer t;
            t.start();
            const QList<QStringList> cells = ReadingSheet::parseCsv(csv);
            const QList<Billing::CheckedRow> rows =
                BillingRun::preview(dm, ReadingSheet::rowsOf(cells, ReadingSheet::recognise(cells)), "2024", "01");
            checks << double(t.nsecsElapsed()) / 1e6;
            t.restart();
            stored << BillingRun::generate(dm, rows, settings).stored;
            stores << double(t.nsecsElapsed()) / 1e6;
        },
        [&] {
            run(db, QStringLiteral("delete from P_ORDERD"));
            run(db, QStringLiteral("delete from bciidb"));
            run(db, QStringLiteral("update sjxhb set sjxh=0"));
        });
    figures.set(QStringLiteral("billing-2000"), k, ms);
    // Its two halves: the sheet checked against the database, the bills stored.
    std::sort(checks.begin(), checks.end());
    std::sort(stores.begin(), stores.end());
    figures.set(QStringLiteral("billing-2000-check"), k, checks.value(checks.size() / 2));
    figures.set(QStringLiteral("billing-2000-store"), k, stores.value(stores.size() / 2));
    const qint64 bills = scalar(db, QStringLiteral("select count(*) from P_ORDERD")).toLongLong();
    if (stored != QList<int>(5, kHouseholds) || bills != kHouseholds)
        Bench::fail(QStringLiteral("billing-2000 on %1 stored %2 bills (%3 in the table), not %4 each time")
                        .arg(QLatin1String(engineName(k)))
                        .arg(stored.value(0))
                        .arg(bills)
                        .arg(kHouseholds));
    results.values[QStringLiteral("billing-2000")] =
        QStringLiteral("%1 bills, %2").arg(bills).arg(scalar(db, QStringLiteral("select sum(cost) from P_ORDERD")).toDouble(), 0, 'f', 2);
}

QString sqliteVersion(const DbConnection &file)
{
    Separate s(file, QStringLiteral("bench_version"));
    return scalar(s.db(), QStringLiteral("select sqlite_version()")).toString();
}

// The planner's figures of the copied tables, as the server keeps them up
// by itself soon after a move, and SQLite's as the arrears bench makes them.
void analyze(const DbConnection &c)
{
    Separate s(c, QStringLiteral("bench_analyze"));
    run(s.db(), c.isServer() ? QStringLiteral("vacuum analyze") : QStringLiteral("analyze"));
}

const Bench::Register engines(
    QStringLiteral("engines"),
    [] {
        try {
            QElapsedTimer all;
            all.start();
            const QString loadBefore = loadAverage();
            Server server;
            QTemporaryDir work;
            if (qEnvironmentVariableIsSet("MTRFEE_BENCH_KEEP")) {
                work.setAutoRemove(false);
                std::fprintf(stderr, "bench: the files are kept in %s\n", qPrintable(work.path()));
            }
            DbConnection historyFile, billingFile, backFile;
            historyFile.file = work.filePath(QStringLiteral("history.db"));
            billingFile.file = work.filePath(QStringLiteral("billing.db"));
            backFile.file = work.filePath(QStringLiteral("history-back.db"));
            const DbConnection historyServer = server.createDatabase(QStringLiteral("history"));
            const DbConnection billingServer = server.createDatabase(QStringLiteral("billing"));

            QElapsedTimer seed;
            seed.start();
            seedHistoryFile(historyFile);
            seedBillingFile(billingFile);
            std::fprintf(stderr, "bench: seeded the files in %.1f s\n", seed.elapsed() / 1000.0);

            // The move up and back, as "mtrfee move" does it (each direction
            // checks the counts and digests before its commit).
            const double up = timedMove(historyFile, historyServer);
            const double back = timedMove(historyServer, backFile);
            timedMove(billingFile, billingServer);
            compareSums(sumsOf(historyFile), sumsOf(historyServer), sumsOf(backFile));
            std::printf("move-1m-up (file to server): %.1f s\n", up / 1000.0);
            std::printf("move-1m-back (server to new file): %.1f s\n", back / 1000.0);
            std::fflush(stdout);
            QFile::remove(backFile.file);
            for (const DbConnection &c : {historyFile, billingFile, historyServer, billingServer})
                analyze(c);

            Figures figures;
            QMap<Kind, Results> results;
            for (const auto &[kind, history, billing] :
                 {std::tuple{Kind::SQLite, historyFile, billingFile}, std::tuple{Kind::PostgreSQL, historyServer, billingServer}}) {
                {
                    BenchDatabase b(history);
                    historyFigures(kind, b.dm(), figures, results[kind]);
                    arrearsFigures(kind, b.dm(), figures, results[kind]);
                    saveFigure(kind, b.dm(), figures, results[kind]);
                    deskFigures(kind, b.dm(), figures, results[kind]);
                }
                {
                    BenchDatabase b(billing);
                    billingFigure(kind, b.dm(), figures, results[kind], b.dir());
                }
            }
            TDemoDM::setConnection(DbConnection{});

            // The same work gave the same result on both.
            for (auto it = results[Kind::SQLite].values.cbegin(); it != results[Kind::SQLite].values.cend(); ++it)
                if (results[Kind::PostgreSQL].values.value(it.key()) != it.value())
                    Bench::fail(QStringLiteral("%1 differs: SQLite %2, PostgreSQL %3")
                                    .arg(it.key(), it.value().left(200), results[Kind::PostgreSQL].values.value(it.key()).left(200)));

            std::printf("\nmachine: %s, %d cores, %s memory, %s; load before %s, after %s\n", qPrintable(cpuModel()),
                        QThread::idealThreadCount(), qPrintable(memoryTotal()), qPrintable(QSysInfo::prettyProductName()),
                        qPrintable(loadBefore), qPrintable(loadAverage()));
            std::printf("engines: SQLite %s (file); PostgreSQL %s (%s, shared_buffers %s, work_mem %s, fsync %s,"
                        " synchronous_commit %s)\n",
                        qPrintable(sqliteVersion(historyFile)), qPrintable(server.version()),
                        Bench::option(QStringLiteral("--pg")).isEmpty() ? "throw-away server of the tests" : "--pg",
                        qPrintable(server.setting(QStringLiteral("shared_buffers"))),
                        qPrintable(server.setting(QStringLiteral("work_mem"))),
                        qPrintable(server.setting(QStringLiteral("fsync"))),
                        qPrintable(server.setting(QStringLiteral("synchronous_commit"))));
            figures.print();
            const auto whole = figures.get(QStringLiteral("history-1m-whole"), Kind::SQLite);
            const auto month = figures.get(QStringLiteral("history-1m-month"), Kind::SQLite);
            std::printf("SQLite whole history under 1 s: %s; month under 20 ms: %s\n",
                        whole && *whole < 1000 ? "yes" : "NO", month && *month < 20 ? "yes" : "NO");
            std::printf("bench: %.0f s in all\n", all.elapsed() / 1000.0);
        } catch (const AppError &e) {
            Bench::fail(DbError::describe(e));
        } catch (const std::exception &e) {
            Bench::fail(QString::fromLocal8Bit(e.what()));
        }
    },
    true);

} // namespace
