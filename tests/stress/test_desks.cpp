// Four desks saving and paying at once on one server database: every
// number issued exactly once and without a gap, every receipt paid at most
// once, and the book's own check finds nothing afterwards.
#include "data/demodm.h"
#include "pgtestserver.h"

#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class DesksTest : public QObject
{
    Q_OBJECT

private slots:
    void fourDesksAtOnce()
    {
        if (!PgTestServer::active())
            QSKIP("several desks share a server database: the PostgreSQL run only");
        const QString database = PgTestServer::createDatabase();
        const DbConnection connection = PgTestServer::connection(database);
        constexpr int kDesks = 4;
        constexpr int kSaves = 250;
        // The first desk sets the database up; the others then start together.
        QProcess first;
        first.start(QStringLiteral(MTRFEE_DESK_DRIVER), {connection.toUrl(), QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);

        QList<QProcess *> desks;
        for (int d = 1; d <= kDesks; ++d) {
            auto *p = new QProcess(this);
            p->start(QStringLiteral(MTRFEE_DESK_DRIVER), {connection.toUrl(), QString::number(d), QString::number(kSaves)});
            desks << p;
        }
        QStringList saved, paid;
        int busy = 0;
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
                else if (line.startsWith(QLatin1String("busy ")))
                    ++busy;
            }
        }
        // Every save went through (none waited longer than the lock wait),
        // under numbers 1..N, each once.
        QCOMPARE(busy, 0);
        QCOMPARE(saved.size(), kDesks * kSaves);
        QSet<int> numbers;
        for (const QString &s : saved)
            numbers.insert(s.toInt());
        QCOMPARE(numbers.size(), saved.size());
        QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), saved.size());
        // Each receipt paid at most once, whatever the desks raced for.
        QCOMPARE(QSet<QString>(paid.begin(), paid.end()).size(), paid.size());

        TDemoDM::setConnection(connection);
        TDemoDM dm;
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
        QVERIFY(q.exec(QStringLiteral("select count(*), count(distinct sjxh), max(cast(sjxh as integer)) from bciidb")) && q.next());
        QCOMPARE(q.value(0).toInt(), saved.size());
        QCOMPARE(q.value(1).toInt(), saved.size());
        QCOMPARE(q.value(2).toInt(), saved.size());
        QVERIFY(q.exec(QStringLiteral("select count(*) from (select sjxh from skjlb where yid is null group by sjxh, lbmc having count(*) > 1) d")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec(QStringLiteral("select count(*) from skjlb where yid is null")) && q.next());
        const int payments = q.value(0).toInt();
        QVERIFY(q.exec(QStringLiteral("select count(*) from P_ORDERD where fkzt = '已付款'")) && q.next());
        QCOMPARE(q.value(0).toInt(), payments);
        q.finish();
        dm.close();
        TDemoDM::setConnection({});
        PgTestServer::dropDatabase(database);
    }
};

QTEST_GUILESS_MAIN(DesksTest)
#include "test_desks.moc"
