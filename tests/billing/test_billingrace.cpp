// Two desks (two processes of the program, each with its own connection)
// bill the same month for the same households: both have checked the sheet
// and are at the question before either stores. Each household is billed
// once; the later run is refused inside its transaction and says so.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Runs a query that must yield one row and returns its first column as an integer; any failure to
// run it or an empty result stops the whole test with the statement and the driver's error.
qint64 count(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

} // namespace

class BillingRaceTest : public QObject
{
    Q_OBJECT

private slots:
    void twoDesksBillTheMonthOnce()
    {
        // Everything the desks and the checks touch lives in this directory, so runs never share a
        // database and it is removed when the test ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto file = [&](const QString &name) { return dir.path() + QLatin1Char('/') + name; };
        const QString driver = QStringLiteral(MTRFEE_BILLING_DRIVER);

        // The database, made by the program, with ten households.
        QProcess init;
        // This first run is given a sheet name that is never written; the test only waits for it
        // to end, then reads the database file it leaves in the directory.
        init.start(driver, {dir.path(), file(QStringLiteral("none.csv")), file(QStringLiteral("go"))});
        QVERIFY(init.waitForFinished(60000));
        {
            // Uses a named connection of its own; it is closed in this scope and removed after it,
            // once the handle is gone.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(file(QStringLiteral("qmvDemo.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (int i = 1; i <= 10; ++i)
                QVERIFY2(q.exec(QStringLiteral("insert into hhb(hh, hm, cmc, dd, dds) values('A-%1', '住户%1', '东区', 100, 10)")
                                    .arg(i)),
                         qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        // Each household's electricity reading is 150 + i (151 to 160), above the stored 100, and
        // water is 15, above 10, so every row can become a bill.
        QByteArray csv = "户名,本月电表数,本月水表数\n";
        for (int i = 1; i <= 10; ++i)
            csv += QStringLiteral("住户%1,%2,15\n").arg(i).arg(150 + i).toUtf8();
        {
            QFile f(file(QStringLiteral("sheet.csv")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(csv);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets both desk processes run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        std::unique_ptr<QProcess> desks[2];
        for (auto &desk : desks) {
            desk = std::make_unique<QProcess>();
            desk->setProcessEnvironment(env);
            // Both desks get the same directory, sheet and go-file path, so they bill the same
            // households and month.
            desk->start(driver, {dir.path(), file(QStringLiteral("sheet.csv")), file(QStringLiteral("go"))});
            QVERIFY(desk->waitForStarted());
        }
        // Both are at the question, their checks done.
        QString out[2];
        for (int d = 0; d < 2; ++d) {
            // Output is appended on each poll, so text read earlier is kept while waiting up to a
            // minute for "asking".
            QTRY_VERIFY_WITH_TIMEOUT((out[d] += QString::fromUtf8(desks[d]->readAllStandardOutput())).contains(
                                         QStringLiteral("asking")),
                                     60000);
        }
        {
            // The go file is created only after both desks have printed "asking", so both have
            // finished their checks before either stores.
            QFile go(file(QStringLiteral("go")));
            QVERIFY(go.open(QIODevice::WriteOnly));
        }
        for (int d = 0; d < 2; ++d) {
            QVERIFY(desks[d]->waitForFinished(60000));
            QCOMPARE(desks[d]->exitCode(), 0);
            // Output printed after "asking", including the result of storing, is read once the
            // process has exited.
            out[d] += QString::fromUtf8(desks[d]->readAllStandardOutput());
        }
        const QString both = out[0] + QStringLiteral("\n----\n") + out[1];
        const int stored = int(out[0].contains(QStringLiteral("已生成10张收据"))) + int(out[1].contains(QStringLiteral("已生成10张收据")));
        const int refused = int(out[0].contains(QStringLiteral("没有生成收据："))) + int(out[1].contains(QStringLiteral("没有生成收据：")));
        // Exactly one desk stores all ten bills and the other is refused; a single string would
        // pass if both desks said the same thing.
        QVERIFY2(stored == 1 && refused == 1, qPrintable(both));
        QVERIFY2(both.contains(QStringLiteral("本次出账没有保存任何账单")), qPrintable(both));

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file(QStringLiteral("qmvDemo.db")));
        QVERIFY(db.open());
        QCOMPARE(count(db, QStringLiteral("select count(*) from P_ORDERD where nf='2024' and yf='03'")), 10);
        QCOMPARE(count(db, QStringLiteral("select count(distinct bhmc) from P_ORDERD where nf='2024' and yf='03'")), 10);
        QCOMPARE(count(db, QStringLiteral("select count(*) from bciidb where zt='已开'")), 10);
        // Ten bills took receipt numbers and the highest stored is 10.
        QCOMPARE(count(db, QStringLiteral("select max(sjxh) from sjxhb")), 10);
        db.close();
        // The handle is dropped before removeDatabase, so the connection is no longer in use when
        // it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
};

QTEST_GUILESS_MAIN(BillingRaceTest)
#include "test_billingrace.moc"
