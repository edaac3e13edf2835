// Four desks saving, paying and billing at once on one server database:
// every number issued exactly once and without a gap, one live receipt per
// household and month however many desks billed that month at once, every
// receipt paid at most once, and the program's own `verify` finds nothing
// afterwards.
#include "data/demodm.h"
#include "pgtestserver.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

// The desk driver's schedule (deskdriver.cpp): billing run j bills
// community 片区(j % 4 + 1) for month j + 1 of 2025, each of twelve
// households.
constexpr int kCommunities = 4;
constexpr int kHouseholds = 12;
QString community(int j)
{
    return QStringLiteral("片区%1").arg(j % kCommunities + 1);
}
QString month(int j)
{
    return QStringLiteral("%1").arg(j % 12 + 1, 2, 10, QLatin1Char('0'));
}

// One value of a statement on the data module's connection.
QVariant one(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
    if (!q.exec(sql) || !q.next())
        qFatal("%s failed", qPrintable(sql));
    return q.value(0);
}

} // namespace

class DesksTest : public QObject
{
    Q_OBJECT

private slots:
    void fourDesksAtOnce()
    {
        if (!PgTestServer::active())
            QSKIP("several desks share a server database: the PostgreSQL run only");
        QElapsedTimer clock;
        clock.start();
        const QString database = PgTestServer::createDatabase();
        const DbConnection connection = PgTestServer::connection(database);
        constexpr int kDesks = 4;
        constexpr int kSaves = 250;
        // Every desk runs the next billing of the schedule after this many
        // saves: all four run the same month of the same community at about
        // the same time.
        constexpr int kBillEvery = 25;
        constexpr int kRuns = kSaves / kBillEvery;
        // The first desk sets the database up; the others then start together.
        QProcess first;
        first.start(QStringLiteral(MTRFEE_DESK_DRIVER), {connection.toUrl(), QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY(first.waitForFinished(60000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardOutput().constData());

        QList<QProcess *> desks;
        for (int d = 1; d <= kDesks; ++d) {
            auto *p = new QProcess(this);
            p->start(QStringLiteral(MTRFEE_DESK_DRIVER),
                     {connection.toUrl(), QString::number(d), QString::number(kSaves), QString::number(kBillEvery)});
            desks << p;
        }
        QStringList saved, paid, billed;
        QMap<QString, int> billedByRun;   // "community month" -> bills stored
        int busy = 0, refused = 0, emptyRuns = 0;
        for (QProcess *p : desks) {
            QVERIFY(p->waitForFinished(480000));
            const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(p->exitCode() == 0 && !lines.isEmpty() && lines.last() == QLatin1String("done"),
                     qPrintable(lines.mid(qMax(0, int(lines.size()) - 3)).join(QLatin1Char('\n')) + QString::fromUtf8(p->readAllStandardError())));
            for (const QString &line : lines) {
                if (line.startsWith(QLatin1String("saved ")))
                    saved << line.mid(6);
                else if (line.startsWith(QLatin1String("paid ")))
                    paid << line.mid(5);
                else if (line.startsWith(QLatin1String("billed ")))
                    billed << line.mid(7);
                else if (line.startsWith(QLatin1String("billrun "))) {
                    const int stored = line.section(QLatin1Char(' '), 3).toInt();
                    billedByRun[line.section(QLatin1Char(' '), 1, 2)] += stored;
                    emptyRuns += stored == 0 ? 1 : 0;
                } else if (line.startsWith(QLatin1String("refused ")))
                    ++refused;
                else if (line.startsWith(QLatin1String("busy ")))
                    ++busy;
            }
        }
        qInfo("desks done after %lld ms: %d refusals, %d billing runs found their month billed", clock.elapsed(), refused,
              emptyRuns);
        // Every save and run went through (none waited longer than the lock
        // wait); saves and bills share the category's numbers 1..N, each once.
        QCOMPARE(busy, 0);
        QCOMPARE(saved.size(), kDesks * kSaves);
        QCOMPARE(billed.size(), kRuns * kHouseholds);
        const QStringList issued = saved + billed;
        QSet<int> numbers;
        for (const QString &s : issued)
            numbers.insert(s.toInt());
        QCOMPARE(numbers.size(), issued.size());
        QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), int(issued.size()));
        // Each run of the schedule billed its community's households once,
        // whichever desk got there first.
        QCOMPARE(billedByRun.size(), kRuns);
        for (int j = 0; j < kRuns; ++j)
            QCOMPARE(billedByRun.value(community(j) + QLatin1Char(' ') + month(j)), kHouseholds);
        // Each receipt paid at most once, whatever the desks raced for.
        QCOMPARE(QSet<QString>(paid.begin(), paid.end()).size(), paid.size());

        TDemoDM::setConnection(connection);
        {
            TDemoDM dm;
            QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
            QCOMPARE(one(QStringLiteral("select count(*) from bciidb")).toInt(), int(issued.size()));
            QCOMPARE(one(QStringLiteral("select count(distinct sjxh) from bciidb")).toInt(), int(issued.size()));
            QCOMPARE(one(QStringLiteral("select max(cast(sjxh as integer)) from bciidb")).toInt(), int(issued.size()));
            QCOMPARE(one(QStringLiteral("select count(*) from P_ORDERD")).toInt(), int(issued.size()));
            // One receipt per household and month, and the billed months
            // hold exactly their community's households.
            QCOMPARE(one(QStringLiteral("select count(*) from (select bhmc, nf, yf from P_ORDERD"
                                        " group by bhmc, nf, yf having count(*) > 1) d")).toInt(), 0);
            QCOMPARE(one(QStringLiteral("select count(*) from P_ORDERD r join hhb h on h.hm = r.bhmc"
                                        " where r.nf = '2025' and h.cmc <> r.cmc")).toInt(), 0);
            QCOMPARE(one(QStringLiteral("select count(*) from P_ORDERD where nf = '2025'")).toInt(), kRuns * kHouseholds);
            // Paid at most once: one live payment per receipt, and exactly
            // the receipts marked paid have one.
            QCOMPARE(one(QStringLiteral("select count(*) from (select sjxh from skjlb where yid is null"
                                        " group by sjxh, lbmc having count(*) > 1) d")).toInt(), 0);
            QCOMPARE(one(QStringLiteral("select count(*) from P_ORDERD where fkzt = '已付款'")).toInt(),
                     one(QStringLiteral("select count(*) from skjlb where yid is null")).toInt());
            dm.close();
        }
        TDemoDM::setConnection({});

        // The book's own check, as an accountant runs it from a shell.
        QProcess verify;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        verify.setProcessEnvironment(env);
        verify.start(QStringLiteral(MTRFEE_PROGRAM), {QStringLiteral("verify"), connection.toUrl()});
        QVERIFY(verify.waitForFinished(120000));
        QVERIFY2(verify.exitStatus() == QProcess::NormalExit && verify.exitCode() == 0,
                 qPrintable(QString::fromUtf8(verify.readAllStandardOutput() + verify.readAllStandardError())));
        qInfo("checked after %lld ms", clock.elapsed());
        PgTestServer::dropDatabase(database);
    }
};

QTEST_GUILESS_MAIN(DesksTest)
#include "test_desks.moc"
