// A database file of every older version, with receipts, households and
// employees in it, opens as the program opens its file at start: it is
// brought to the current version with every row as it was, and it then has
// the shape of a file made new.
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/householdstore.h"
#include "data/passwords.h"
#include "data/receiptstore.h"
#include "data/schema.h"
#include "data/serials.h"
#include "testdatabase.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <tuple>

namespace {

const QString kCat = QStringLiteral("销售单");

// The columns a table of db has, in order ("" when there is no such table).
QString columnsOf(QSqlDatabase db, const QString &table)
{
    QSqlQuery q(db);
    QStringList names;
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        while (q.next())
            names << q.value(1).toString();
    return names.join(QStringLiteral(", "));
}

const QStringList &keptTables()
{
    static const QStringList tables{QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"),
                                    QStringLiteral("p_orderd_del"), QStringLiteral("hhb"), QStringLiteral("kdfb"),
                                    QStringLiteral("sjxhb"), QStringLiteral("bciidb"), QStringLiteral("lbb"),
                                    QStringLiteral("skjlb")};
    return tables;
}

// What must come through an upgrade unchanged: every row of the old file in
// the columns it had then (an upgrade adds columns, it changes none). The
// passwords are apart: before version 4 they are plain text, which the
// upgrade replaces.
using Columns = QHash<QString, QString>;
Columns oldColumns(QSqlDatabase db)
{
    Columns columns;
    for (const QString &t : keptTables())
        if (const QString c = columnsOf(db, t); !c.isEmpty())
            columns[t] = c;
    return columns;
}

QStringList contents(QSqlDatabase db, const Columns &columns)
{
    QStringList all;
    for (const QString &t : keptTables())
        if (columns.contains(t))
            all << TestSql::rows(db, t, columns[t]);
    all << TestSql::rows(db, QStringLiteral("zgxxb"), QStringLiteral("iid, zgxm, py, bz"));
    return all;
}

// The tables and indexes of a file, by kind and name.
QStringList shape(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select type || ' ' || name || ' on ' || tbl_name from sqlite_master"
                          " where name not like 'sqlite_%' order by type, name"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList freshShape()
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fresh"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            Schema::create(db);
            out = shape(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
    return out;
}

} // namespace

class SchemaVersionsTest : public QObject
{
    Q_OBJECT

private slots:
    void olderFileOpensIntact_data()
    {
        QTest::addColumn<int>("version");
        for (int v = 1; v < Schema::currentVersion(); ++v)
            QTest::addRow("version %d", v) << v;
    }

    void olderFileOpensIntact()
    {
        QFETCH(int, version);
        QCOMPARE(Schema::currentVersion(), 12);   // a new version gets its fixture here
        ScratchDir dir;
        QStringList before;
        Columns columns;
        QStringList passwordsBefore;
        {
            // Made at version 1, used, then brought up step by step as the
            // program of each version did.
            QVERIFY(OldDatabase::write(dir.file(TDemoDM::kDatabaseFileName), version, true));
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(dir.file(TDemoDM::kDatabaseFileName));
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
            QCOMPARE(q.value(0).toInt(), version);
            q.finish();
            columns = oldColumns(old);
            before = contents(old, columns);
            passwordsBefore = TestSql::rows(old, QStringLiteral("zgxxb"), QStringLiteral("mm"));
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        QCOMPARE(before.size(), 6 + 4 + 2 + 1 + 6 + 1 + (version >= 6 ? 3 : 0) + 2);

        TDemoDM dm;
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        // The handle goes before the data module closes the connection.
        const auto db = [] { return QSqlDatabase::database(TDemoDM::kConnectionName); };
        {
            QSqlQuery q(db());
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
            QCOMPARE(q.value(0).toInt(), Schema::currentVersion());
        }
        QCOMPARE(contents(db(), columns), before);
        QCOMPARE(shape(db()), freshShape());

        // The passwords are hashes that the login accepts, letter case aside;
        // those that were hashes already are kept as they were.
        const QStringList passwordsAfter = TestSql::rows(db(), QStringLiteral("zgxxb"), QStringLiteral("mm"));
        QCOMPARE(passwordsAfter.size(), 2);
        if (version >= 4)
            QCOMPARE(passwordsAfter, passwordsBefore);
        else
            QVERIFY(passwordsAfter != passwordsBefore);
        QVERIFY(Employees::passwordMatches(dm, QStringLiteral("admin"), Schema::kDefaultPassword));
        QVERIFY(Employees::passwordMatches(dm, QStringLiteral("LiSi"), QStringLiteral("LISI-pw")));
        QVERIFY(!Employees::passwordMatches(dm, QStringLiteral("lisi"), QStringLiteral("Lisi-PW ")));
        QCOMPARE(Employees::codes(dm), (QStringList{"admin", "lisi"}));
        QCOMPARE(Employees::namesOfType(dm, QStringLiteral("抄表人")), QStringList{"李四"});

        // The program's stores read what was there.
        QCOMPARE(Receipts::count(dm, Receipts::Table::Current), 2);
        QCOMPARE(Receipts::count(dm, Receipts::Table::History), 2);
        QCOMPARE(Receipts::count(dm, Receipts::Table::Deleted), 2);
        const std::optional<ReceiptRow> r = Receipts::load(dm, QStringLiteral("00000006"), kCat);
        QVERIFY(r);
        QCOMPARE(r->iid, 8);
        QCOMPARE(r->bhmc, QStringLiteral("O'Brien 李"));
        QCOMPARE(r->rq, QStringLiteral("2023-11-30 17:45:09"));
        QCOMPARE(r->bzsm1, QString());
        QCOMPARE(r->dj, 0.5123);
        QCOMPARE(r->jed, 27.8765);
        QCOMPARE(r->cost, 102.2256);
        QVERIFY(Receipts::inHistory(dm, QStringLiteral("00000002")));
        const std::optional<Households::Readings> readings = Households::readings(dm, QStringLiteral("O'Brien 李"));
        QVERIFY(readings);
        QCOMPARE(readings->electricity, 1252.5);
        QCOMPARE(readings->water, 90.0);
        const std::optional<Households::Fees> fees = Households::rememberedFees(dm, QStringLiteral("王小二"));
        QVERIFY(fees);
        QCOMPARE(fees->rent, 250.75);
        QCOMPARE(Serials::ReadCounter(dm, kCat), 6);
        QCOMPARE(Serials::FreeSerial(dm, kCat), QStringLiteral("00000007"));

        // Opened again it is left as it is.
        dm.close();
        QVERIFY(dm.open());
        QCOMPARE(contents(db(), columns), before);
        dm.close();
    }

    // A file of version 7 gets the households' area, persons and phone,
    // empty, and keeps every household with its last readings; base data
    // then saves them, the readings as they were when none is given.
    void version7HouseholdsGainAreaPersonsAndPhone()
    {
        ScratchDir dir;
        QVERIFY(OldDatabase::write(dir.file(TDemoDM::kDatabaseFileName), 7, true));
        QStringList householdsBefore;
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(dir.file(TDemoDM::kDatabaseFileName));
            QVERIFY(old.open());
            QCOMPARE(columnsOf(old, QStringLiteral("hhb")), QStringLiteral("hh, hm, cmc, hmpy, cmcpy, hhpy, dd, dds, iid"));
            householdsBefore = TestSql::rows(old, QStringLiteral("hhb"), QStringLiteral("hh, hm, cmc, dd, dds, iid"));
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        QVERIFY(!householdsBefore.isEmpty());

        TDemoDM dm;
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        const auto db = [] { return QSqlDatabase::database(TDemoDM::kConnectionName); };
        QCOMPARE(columnsOf(db(), QStringLiteral("hhb")),
                 QStringLiteral("hh, hm, cmc, hmpy, cmcpy, hhpy, dd, dds, iid, mj, rk, dh"));
        QCOMPARE(TestSql::rows(db(), QStringLiteral("hhb"), QStringLiteral("hh, hm, cmc, dd, dds, iid")), householdsBefore);
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from hhb where mj is not null or rk is not null or dh is not null")).toInt(), 0);

        Households::Household h;
        h.name = QStringLiteral("O'Brien 李");
        h.number = QStringLiteral("7-701");
        h.area = 60.5;
        h.persons = 2;
        h.phone = QStringLiteral("0577-1234");
        Households::save(dm, h);
        QCOMPARE(TestSql::rows(db(), QStringLiteral("hhb"), QStringLiteral("hh, dd, dds, mj, rk, dh")).filter(QStringLiteral("7-701")),
                 QStringList{QStringLiteral("hhb|QString:7-701|double:1252.5|double:90|double:60.5|qlonglong:2|QString:0577-1234")});
        dm.close();
    }

    // A file of version 6 (payments, numbers without a state) comes to the
    // register and the log: every number in the state its receipt's table
    // gives it, every receipt an opening row in a sound chain, every
    // payment as it was, every employee an administrator.
    void version6FileComesIntoTheRegister()
    {
        ScratchDir dir;
        QVERIFY(OldDatabase::write(dir.file(TDemoDM::kDatabaseFileName), 6, true));
        TDemoDM dm;
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        const auto db = [] { return QSqlDatabase::database(TDemoDM::kConnectionName); };

        struct Expected
        {
            const char *sjxh;
            QString state;
            const char *bhmc;
            double je;
        };
        const QList<Expected> numbers{
            {"00000001", NumberRegister::kIssued, "张三", 103.3356},       // history
            {"00000002", NumberRegister::kIssued, "王小二", 104.4456},     // history
            {"00000003", NumberRegister::kVoided, "赵六", 105.5556},       // deleted
            {"00000004", NumberRegister::kVoided, "赵六", 106.6656},       // deleted
            {"00000005", NumberRegister::kIssued, "张三", 101.1156},       // current
            {"00000006", NumberRegister::kIssued, "O'Brien 李", 102.2256}, // current
        };
        for (const Expected &e : numbers) {
            const std::optional<NumberRegister::Entry> entry = NumberRegister::entry(dm, QLatin1String(e.sjxh), kCat);
            QVERIFY2(entry, e.sjxh);
            QCOMPARE(entry->state, e.state);
            QCOMPARE(entry->bhmc, QString::fromUtf8(e.bhmc));
            QCOMPARE(entry->je, e.je);
        }
        QCOMPARE(TestSql::rows(db(), QStringLiteral("bciidb"), QStringLiteral("count(*), count(zt)")),
                 QStringList{QStringLiteral("bciidb|qlonglong:6|qlonglong:6")});
        QCOMPARE(NumberRegister::highest(dm, kCat), 6);
        QCOMPARE(Serials::FreeSerial(dm, kCat), QStringLiteral("00000007"));

        // One opening row per receipt, carrying the receipt's digest, in a
        // chain that checks.
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("select sjxh, nr from czrzb where lx = '%1' order by sjxh").arg(EventLog::Kind::kOpening)));
        QStringList opened;
        QHash<QString, QString> digests;
        while (q.next()) {
            opened << q.value(0).toString();
            digests[q.value(0).toString()] = EventLog::field(q.value(1).toString(), EventLog::kDigestField);
        }
        q.finish();
        QCOMPARE(opened, (QStringList{"00000001", "00000002", "00000003", "00000004", "00000005", "00000006"}));
        for (const QString &sjxh : {QStringLiteral("00000005"), QStringLiteral("00000006")}) {
            const std::optional<ReceiptRow> r = Receipts::load(dm, Receipts::Table::Current, sjxh, kCat);
            QVERIFY(r);
            QCOMPARE(digests.value(sjxh), EventLog::receiptDigest(*r));
        }
        const EventLog::ChainCheck chain = EventLog::checkChain(dm);
        QVERIFY2(chain.ok, qPrintable(chain.message));
        QCOMPARE(chain.rows, 6);

        // The payments are there, each as the payment of its receipt.
        for (const auto &[iid, sjxh, je] : {std::tuple{1, "00000001", 103.3356}, std::tuple{2, "00000002", 104.4456},
                                            std::tuple{4, "00000006", 102.2256}}) {
            const std::optional<Payments::Payment> p = Payments::paymentById(dm, iid);
            QVERIFY(p);
            QCOMPARE(p->sjxh, QLatin1String(sjxh));
            QCOMPARE(p->je, je);
            QCOMPARE(p->yid, 0);
        }

        // Every employee is an administrator.
        for (const QString &code : Employees::codes(dm)) {
            const std::optional<Operators::Operator> op = Operators::load(dm, code);
            QVERIFY2(op, qPrintable(code));
            QCOMPARE(op->role, Operators::Role::Admin);
        }

        // Opened again, nothing is taken in twice.
        const QStringList register_ = TestSql::rows(db(), QStringLiteral("bciidb"));
        dm.close();
        QVERIFY(dm.open());
        QCOMPARE(TestSql::rows(db(), QStringLiteral("bciidb")), register_);
        QCOMPARE(EventLog::checkChain(dm).rows, 6);
        dm.close();
    }
};

QTEST_GUILESS_MAIN(SchemaVersionsTest)
#include "test_schemaversions.moc"
