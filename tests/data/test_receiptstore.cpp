// The receipt column list, the statements built from it, and the stores of
// current receipts and households, on a fresh database.
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "data/receiptcolumns.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/receiptbook.h"
#include "data/sqlengine.h"
#include "scratchdir.h"
#include "enginesql.h"
#include "testdatabase.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

namespace {

using ReceiptColumns::Column;
using ReceiptColumns::Type;

// Test fixture that adds string-based query helpers to TestDatabase, so that tests can compare
// whole rows as lists of texts.
struct Db : TestDatabase
{
    // Runs the statement on the TDemoDM::kConnectionName connection and returns every row in query
    // order, each value turned into a string. A statement that fails aborts the whole run through
    // qFatal rather than failing one test. For example, select count(*) on an empty table gives
    // {{"0"}}.
    QList<QStringList> rows(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
        if (!q.exec(sql))
            qFatal("%s", qPrintable(sql));
        QList<QStringList> out;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c).toString();
            out << row;
        }
        return out;
    }
    // Joins the first row's values with '/' and returns an empty QString when there are no rows.
    // For example, a row {"8", "120"} gives "8/120".
    QString one(const QString &sql) const
    {
        const auto r = rows(sql);
        return r.isEmpty() ? QString() : r.first().join(QLatin1Char('/'));
    }
    // Forwards to TestSql::exec, so that tests can write raw SQL through the fixture without
    // checking results.
    void exec(const QString &sql) const { TestSql::exec(sql); }
};

// A row in which every column holds a value of its own, different for each
// `seed`: a money value with more than four decimals, texts beyond ASCII.
ReceiptRow distinctRow(int seed)
{
    // i numbers the columns from 1 in list order, so each value is seed*1000+i plus a
    // type-specific fraction. For example, with seed 2, an Integer third column gets 2003, a Real
    // one 2003.25, a Money one 2003.123456, and a Text one its name, "-2" and a non-ASCII word.
    ReceiptRow row;
    int i = 0;
    for (const Column &c : ReceiptColumns::all()) {
        ++i;
        QVariant v;
        switch (c.type) {
        case Type::Integer:
            v = qint64(seed * 1000 + i);
            break;
        case Type::Real:
            v = seed * 1000 + i + 0.25;
            break;
        case Type::Money:
            v = seed * 1000 + i + 0.123456;
            break;
        case Type::Text:
            v = QStringLiteral("%1-%2 户").arg(c.name).arg(seed);
            break;
        }
        ReceiptColumns::setValue(row, c, v);
    }
    // The key is zeroed and the receipt number and category are fixed, so every seed yields the
    // same receipt identity. Tests that need separate receipts overwrite sjxh, and an update built
    // from another seed targets this one.
    row.iid = 0;
    row.sjxh = QStringLiteral("00000042");
    row.lbmc = QStringLiteral("销售单");
    return row;
}

// The value the database gives back for a column of the row.
QVariant stored(const ReceiptRow &row, const Column &c)
{
    // Comparing against the bound value rather than the raw member lets the rounding applied on
    // binding count. Money comes back with four decimals, as insertThenLoadGivesEveryColumnBack
    // shows for cost.
    return ReceiptColumns::boundValue(row, c);
}

} // namespace

class ReceiptStoreTest : public QObject
{
    Q_OBJECT

private slots:
    // Checks that names are unique ignoring case and that non-empty fields are unique. It also
    // checks that each column's variant alternative matches its type, that no two columns share a
    // member, and that exactly one column is the key, never also updatable.
    void columnListIsConsistent()
    {
        QSet<QString> names, fields;
        QSet<int> keys;
        int key = 0;
        for (const Column &c : ReceiptColumns::all()) {
            QVERIFY2(!names.contains(c.name.toLower()), qPrintable(c.name));
            names.insert(c.name.toLower());
            if (!c.field.isEmpty()) {
                QVERIFY2(!fields.contains(c.field), qPrintable(c.field));
                fields.insert(c.field);
            }
            // The member holds the column's type, and no two columns share one.
            const int expectedKind = c.type == Type::Integer ? 0 : c.type == Type::Text ? 2 : 1;
            // Integer maps to alternative 0, Text to 2, and both Real and Money to 1. For example,
            // a Money column whose member is the double alternative passes.
            QVERIFY2(int(c.member.index()) == expectedKind, qPrintable(c.name));
            int shared = 0;
            // The count includes the column itself, so 1 means no other column points at the same
            // member.
            for (const Column &d : ReceiptColumns::all())
                shared += d.member == c.member;
            QVERIFY2(shared == 1, qPrintable(c.name));
            if (c.use & ReceiptColumns::Key)
                ++key;
            QVERIFY2(!((c.use & ReceiptColumns::Key) && (c.use & ReceiptColumns::Updatable)), qPrintable(c.name));
        }
        QCOMPARE(key, 1);
        // Lookup ignores case: "BZSM" finds the column spelled "Bzsm", and an unknown name gives a
        // null result.
        QCOMPARE(ReceiptColumns::find(QStringLiteral("BZSM"))->name, QStringLiteral("Bzsm"));
        QVERIFY(!ReceiptColumns::find(QStringLiteral("nosuch")));
    }

    // Rebuilds both statements from the column list in list order and compares them piece by
    // piece. Insert covers every non-key column with a matching :name parameter. Update sets the
    // Updatable columns as "name= :name" and selects the row by sjxh and lbmc.
    void statementsFollowTheColumnList()
    {
        QStringList inserted, params, updated;
        for (const Column &c : ReceiptColumns::all()) {
            if (!(c.use & ReceiptColumns::Key)) {
                inserted << c.name;
                params << QLatin1Char(':') + c.name;
            }
            if (c.use & ReceiptColumns::Updatable)
                updated << QStringLiteral("%1= :%1").arg(c.name);
        }
        const QRegularExpression insert(QStringLiteral("^insert into P_ORDERD\\((.*)\\) values\\((.*)\\)$"));
        const auto m = insert.match(ReceiptColumns::insertStatement(QStringLiteral("P_ORDERD")));
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1).split(QLatin1Char(',')), inserted);
        QCOMPARE(m.captured(2).split(QLatin1Char(',')), params);
        // Only one column is left out of the insert, agreeing with the single key found in
        // columnListIsConsistent.
        QCOMPARE(inserted.size(), ReceiptColumns::all().size() - 1);

        const QRegularExpression update(QStringLiteral("^update P_ORDERD set (.*) where sjxh= :sjxh and lbmc= :lbmc$"));
        const auto u = update.match(ReceiptColumns::updateStatement(QStringLiteral("P_ORDERD")));
        QVERIFY(u.hasMatch());
        QCOMPARE(u.captured(1).split(QLatin1Char(',')), updated);
        // What a changed receipt rewrites: its number, category, household,
        // community, description and the columns no field shows stay.
        QStringList updatable;
        // Keeps the text before '=', so "rq= :rq" becomes "rq".
        for (const QString &s : updated)
            updatable << s.section(QLatin1Char('='), 0, 0);
        QCOMPARE(updatable, (QStringList{"rq", "jkdw", "zg", "kj", "skr", "cost", "fkzt", "nf", "yf", "sccjd", "bccjd",
                                         "bl", "cjdl", "bdl", "hbdl", "hjdl", "dj", "cbr", "sccjds", "bccjds", "cjdls",
                                         "djs", "jed", "jes", "shsld", "shsls", "qtfy", "fzfy"}));
    }

    // The three receipt tables of a new database have exactly these columns,
    // in this order, with these types (on the server: the types its
    // statements make of the column's definition), as the engine's
    // catalogue tells.
    void schemaAgreesWithTheColumnList()
    {
        Db db;
        const bool server = EngineSql::onServer();
        QStringList expected;
        for (const Column &c : ReceiptColumns::all()) {
            QString type = ReceiptColumns::sqlType(c.type);
            // On the server, the column definition is passed through the PostgreSQL DDL
            // translation. The type is the second space-separated word between the first '(' and
            // the final character: "CREATE TABLE t (x typ)" gives "typ".
            if (server) {
                const QString made = SqlEngine::ddl(SqlEngine::Kind::PostgreSQL,
                                                    QStringLiteral("CREATE TABLE t (%1)").arg(ReceiptColumns::definition(c)));
                type = made.mid(made.indexOf(QLatin1Char('(')) + 1).chopped(1).section(QLatin1Char(' '), 1, 1).toLower();
            }
            expected << c.name.toLower() + QLatin1Char(' ') + type;
        }
        for (const QString &table : {Receipts::kCurrentTable, Receipts::kHistoryTable, Receipts::kDeletedTable}) {
            QStringList actual;
            // The leading select 0 puts name and type at indexes 1 and 2, as in SQLite's
            // table_info rows. attnum > 0 skips system columns. The table name is lowercased
            // because PostgreSQL folds unquoted names to lower case.
            const QString catalogue =
                server ? QStringLiteral("select 0, attname, format_type(atttypid, atttypmod) from pg_attribute"
                                        " where attrelid = '%1'::regclass and attnum > 0 and not attisdropped"
                                        " order by attnum").arg(table.toLower())
                       : QStringLiteral("PRAGMA table_info(%1)").arg(table);
            // Names are lowercased on both sides, while types are compared exactly as the
            // catalogue reports them.
            for (const QStringList &r : db.rows(catalogue))
                actual << r.at(1).toLower() + QLatin1Char(' ') + r.at(2);
            QCOMPARE(actual, expected);
        }
    }

    // Inserts one distinct row and reads it back by number and category. Every non-key column must
    // match its bound value, and iid must have been assigned by the database.
    void insertThenLoadGivesEveryColumnBack()
    {
        Db db;
        const ReceiptRow row = distinctRow(1);
        Receipts::insert(DemoDM(), row);
        const std::optional<ReceiptRow> loaded = Receipts::load(DemoDM(), row.sjxh, row.lbmc);
        QVERIFY(loaded);
        QVERIFY(loaded->iid > 0);
        for (const Column &c : ReceiptColumns::all()) {
            if (c.use & ReceiptColumns::Key)
                continue;
            QVERIFY2(ReceiptColumns::value(*loaded, c) == stored(row, c),
                     qPrintable(c.name + QStringLiteral(": ") + ReceiptColumns::value(*loaded, c).toString()));
        }
        // Money keeps four decimals; other reals keep what they were given.
        QCOMPARE(loaded->cost, TDemoDM::money(row.cost));
        // distinctRow gives money six decimals (.123456), so the stored four-decimal value must
        // differ from the original.
        QVERIFY(loaded->cost != row.cost);
        QCOMPARE(loaded->qtfy, row.qtfy);
        // Load needs both sjxh and lbmc to match: a different category or a different number each
        // give an empty result.
        QVERIFY(!Receipts::load(DemoDM(), row.sjxh, QStringLiteral("其它")));
        QVERIFY(!Receipts::load(DemoDM(), QStringLiteral("00000043"), row.lbmc));
    }

    // The change row from seed 3 carries the same sjxh and lbmc as first, so it rewrites first
    // only. Update returns the number of rows it affected, here 1.
    void updateChangesExactlyTheUpdatableColumns()
    {
        Db db;
        const ReceiptRow first = distinctRow(1);
        Receipts::insert(DemoDM(), first);
        ReceiptRow other = distinctRow(2);
        other.sjxh = QStringLiteral("00000050");
        Receipts::insert(DemoDM(), other);
        const ReceiptRow before = *Receipts::load(DemoDM(), first.sjxh, first.lbmc);

        ReceiptRow change = distinctRow(3);
        QCOMPARE(Receipts::update(DemoDM(), change), 1);
        const ReceiptRow after = *Receipts::load(DemoDM(), first.sjxh, first.lbmc);
        for (const Column &c : ReceiptColumns::all()) {
            // Updatable columns must take the change's bound values, and all others, the key
            // included, must keep what was loaded before.
            const QVariant expected = (c.use & ReceiptColumns::Updatable) ? stored(change, c) : ReceiptColumns::value(before, c);
            QVERIFY2(ReceiptColumns::value(after, c) == expected, qPrintable(c.name));
        }
        // The other receipt is untouched; a receipt that is not there changes nothing.
        QCOMPARE(Receipts::load(DemoDM(), other.sjxh, other.lbmc)->skr, other.skr);
        // No receipt has this number, so update must report 0 rows. A full table snapshot taken
        // beforehand must come back unchanged.
        change.sjxh = QStringLiteral("00000099");
        const auto all = db.rows(QStringLiteral("select * from P_ORDERD order by iid"));
        QCOMPARE(Receipts::update(DemoDM(), change), 0);
        QCOMPARE(db.rows(QStringLiteral("select * from P_ORDERD order by iid")), all);
    }

    // A voided receipt leaves the current receipts whole, as a copy of every
    // column among the deleted ones; nothing is removed without a copy.
    void voidsKeepWholeCopies()
    {
        Db db;
        ReceiptRow a = distinctRow(1), b = distinctRow(2), c = distinctRow(3);
        b.sjxh = QStringLiteral("00000002");
        c.sjxh = QStringLiteral("00000003");
        // The loop works on a copy, so a, b and c keep their original fkzt. Each row inserted is
        // marked unpaid.
        for (ReceiptRow r : {a, b, c}) {
            r.fkzt = ReceiptTerms::kUnpaid;
            Receipts::insert(DemoDM(), r);
        }
        TestSql::adoptReceipts();
        // The reference copy is read after adoptReceipts, so it is compared with the row exactly
        // as stored.
        const QStringList copied = db.rows(QStringLiteral("select * from P_ORDERD where sjxh='00000002'")).first();

        ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::Current, b.sjxh, b.lbmc, QStringLiteral("重复"));
        QList<QStringList> kept = db.rows(QStringLiteral("select * from p_orderd_del"));
        QCOMPARE(kept.size(), 1);
        // Every column as it was, but the sort index the renumbering rewrites.
        int pxxh = 0;
        // Finds pxxh's position in the column list. This relies on select * returning columns in
        // list order, which schemaAgreesWithTheColumnList checks.
        while (ReceiptColumns::all()[pxxh].name != QLatin1String("pxxh"))
            ++pxxh;
        kept[0].removeAt(pxxh);
        QStringList expected = copied;
        expected.removeAt(pxxh);
        QCOMPARE(kept.first(), expected);
        // Only b left: a keeps its default number 00000042 and c remains, still in insertion
        // order.
        QCOMPARE(db.rows(QStringLiteral("select sjxh from P_ORDERD order by iid")), (QList<QStringList>{{"00000042"}, {"00000003"}}));

        // A second void adds to the deleted copies instead of replacing them, so two copies remain
        // and one current receipt.
        ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::Current, c.sjxh, c.lbmc, QStringLiteral("重复"));
        QCOMPARE(db.rows(QStringLiteral("select sjxh from P_ORDERD order by iid")), QList<QStringList>{{"00000042"}});
        QCOMPARE(db.one(QStringLiteral("select count(*) from p_orderd_del")), QStringLiteral("2"));
    }

    void listAndTotal()
    {
        Db db;
        // An empty table totals 0.0. 10.25 + 5.5 = 15.75 is exact in binary, so QCOMPARE can check
        // the sum directly.
        QCOMPARE(Receipts::currentTotal(DemoDM()), 0.0);
        ReceiptRow a = distinctRow(1), b = distinctRow(2);
        a.cost = 10.25;
        b.cost = 5.5;
        b.sjxh = QStringLiteral("00000002");
        Receipts::insert(DemoDM(), a);
        Receipts::insert(DemoDM(), b);
        QCOMPARE(Receipts::currentTotal(DemoDM()), 15.75);
        TNamedQuery &q = DemoDM().P_OrderDADS;
        Receipts::openList(q);
        QCOMPARE(q.fetchAll(), 2);
        // b was inserted last, so the newest-first ordering puts it in row 0.
        QCOMPARE(q.value(0, QStringLiteral("sjxh")).toString(), b.sjxh);   // newest first
    }

    void periodAndHouseholdLookups()
    {
        Db db;
        ReceiptRow r = distinctRow(1);
        r.nf = QStringLiteral("2024");
        r.yf = QStringLiteral("03");
        r.bhmc = QStringLiteral("张三");
        r.bhh = QStringLiteral("3-201");
        Receipts::insert(DemoDM(), r);
        ReceiptRow unnumbered = r;
        unnumbered.sjxh = QStringLiteral("00000002");
        unnumbered.bhmc = QStringLiteral("李四");
        unnumbered.bhh.clear();
        Receipts::insert(DemoDM(), unnumbered);
        // The history copy of 张三's receipt is moved to period 2024-02 and number 3-999. Each
        // table's lookup therefore sees a different answer for the same household.
        db.exec(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD where bhmc='张三'"));
        db.exec(QStringLiteral("update P_ORDERDBAK set yf='02', bhh='3-999'"));
        using Receipts::Table;
        TDemoDM &dm = DemoDM();
        QVERIFY(Receipts::hasPeriod(dm, Table::Current, "2024", "03", "张三"));
        QVERIFY(!Receipts::hasPeriod(dm, Table::Current, "2024", "02", "张三"));
        QVERIFY(Receipts::hasPeriod(dm, Table::History, "2024", "02", "张三"));
        QVERIFY(!Receipts::hasPeriod(dm, Table::History, "2024", "03", "张三"));
        // Known by the number when there is one, else by the name.
        QVERIFY(Receipts::hasHousehold(dm, Table::Current, "3-201", "someone else"));
        // A number is given but matches nothing, and the matching name 张三 is not used as a
        // fallback.
        QVERIFY(!Receipts::hasHousehold(dm, Table::Current, "3-202", "张三"));
        QVERIFY(Receipts::hasHousehold(dm, Table::Current, "", "李四"));
        QVERIFY(Receipts::hasHousehold(dm, Table::History, "3-999", ""));
        // 李四 was never copied to history, so the name lookup there fails.
        QVERIFY(!Receipts::hasHousehold(dm, Table::History, "", "李四"));
    }

    // Five receipts of 张三 are entered out of period order. Before 2025-01 the latest is 2024-03
    // (00000005). Before 2024-03, period 2024-02 holds 00000001 and 00000003, and the
    // later-entered 00000003 wins. Before 2024-01 it is 2023-12 (00000004), and before 2023-12
    // nothing is found.
    void latestBefore_data()
    {
        QTest::addColumn<QString>("nf");
        QTest::addColumn<QString>("yf");
        QTest::addColumn<QString>("found");   // sjxh, "" for none
        QTest::newRow("after all") << "2025" << "01" << "00000005";
        QTest::newRow("same year, later month: the last entered of that month") << "2024" << "03" << "00000003";
        QTest::newRow("first month of a year: the year before") << "2024" << "01" << "00000004";
        QTest::newRow("before all") << "2023" << "12" << "";
    }
    void latestBefore()
    {
        QFETCH(QString, nf);
        QFETCH(QString, yf);
        QFETCH(QString, found);
        Db db;
        // Entered out of period order.
        const QList<std::tuple<const char *, const char *, const char *>> receipts{
            {"00000001", "2024", "02"}, {"00000002", "2024", "01"}, {"00000003", "2024", "02"},
            {"00000004", "2023", "12"}, {"00000005", "2024", "03"}};
        for (const auto &[sjxh, y, m] : receipts) {
            ReceiptRow r = distinctRow(1);
            r.sjxh = QString::fromLatin1(sjxh);
            r.nf = QString::fromLatin1(y);
            r.yf = QString::fromLatin1(m);
            r.bhmc = QStringLiteral("张三");
            Receipts::insert(DemoDM(), r);
        }
        // The stranger's 2024-12 period would win the "after all" case if the name did not filter
        // it out. Its name comes from distinctRow(2), not 张三.
        ReceiptRow stranger = distinctRow(2);
        stranger.sjxh = QStringLiteral("00000009");
        stranger.nf = QStringLiteral("2024");
        stranger.yf = QStringLiteral("12");
        Receipts::insert(DemoDM(), stranger);
        // History gets identical rows, so both tables must give the same answer for each case.
        db.exec(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD"));
        for (const Receipts::Table table : {Receipts::Table::Current, Receipts::Table::History}) {
            const auto row = Receipts::latestBefore(DemoDM(), table, QStringLiteral("张三"), nf, yf);
            // An empty result maps to an empty string, which is the "none" case in the data.
            QCOMPARE(row ? row->sjxh : QString(), found);
        }
    }

    // Nothing is remembered before the first save. Saving again for 张三 replaces its row rather
    // than adding one, so kdfb holds one row per name. The first value of the pair is stored in
    // kdf and read back as other, the second in hzf as rent.
    void rememberedFees()
    {
        Db db;
        QVERIFY(!Households::rememberedFees(DemoDM(), QStringLiteral("张三")));
        Households::rememberFees(DemoDM(), QStringLiteral("张三"), {7.5, 100});
        Households::rememberFees(DemoDM(), QStringLiteral("李四"), {1, 2});
        Households::rememberFees(DemoDM(), QStringLiteral("张三"), {8, 120});
        QCOMPARE(db.rows(QStringLiteral("select hm, kdf, hzf from kdfb order by hm")),
                 (QList<QStringList>{{"张三", "8", "120"}, {"李四", "1", "2"}}));
        const auto fees = Households::rememberedFees(DemoDM(), QStringLiteral("张三"));
        QVERIFY(fees);
        QCOMPARE(fees->other, 8.0);
        QCOMPARE(fees->rent, 120.0);
    }

    void householdReadings()
    {
        Db db;
        TDemoDM &dm = DemoDM();
        QVERIFY(!Households::readings(dm, QStringLiteral("张三")));
        Households::saveReadings(dm, QStringLiteral("3-201"), QStringLiteral("张三"), QStringLiteral("温州"), {150, 35});
        // An empty household number is stored as an empty string, and hhpy copies it.
        Households::saveReadings(dm, QString(), QStringLiteral("李四"), QStringLiteral("温州"), {80, 10});
        // A known name keeps its number and community; only the readings change.
        Households::saveReadings(dm, QStringLiteral("9-999"), QStringLiteral("张三"), QStringLiteral("别处"), {170, 40});
        // The hmpy and cmcpy columns get lowercase letters (zs, wz), and hhpy repeats the number.
        // The second save for 张三 left 3-201 and 温州 in place.
        QCOMPARE(db.rows(QStringLiteral("select hh, hm, cmc, hmpy, cmcpy, hhpy, dd, dds from hhb order by iid")),
                 (QList<QStringList>{{"3-201", "张三", "温州", "zs", "wz", "3-201", "170", "40"},
                                     {"", "李四", "温州", "ls", "wz", "", "80", "10"}}));
        QCOMPARE(Households::readings(dm, QStringLiteral("张三"))->electricity, 170.0);
        QCOMPARE(Households::readings(dm, QStringLiteral("张三"))->water, 40.0);

        // By the number when there is one (the name is then not used), else by the name.
        Households::clearReadings(dm, QStringLiteral("3-201"), QStringLiteral("李四"));
        QCOMPARE(db.rows(QStringLiteral("select dd, dds from hhb order by iid")),
                 (QList<QStringList>{{"0", "0"}, {"80", "10"}}));
        // With no number the name selects the row, so both households now read zero.
        Households::clearReadings(dm, QString(), QStringLiteral("李四"));
        QCOMPARE(db.one(QStringLiteral("select count(*) from hhb where dd = 0 and dds = 0")), QStringLiteral("2"));
    }

    void pickerLists()
    {
        Db db;
        TDemoDM &dm = DemoDM();
        // The empty readings set up households only; what matters here is their names and
        // communities.
        Households::saveReadings(dm, QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("温州"), {});
        Households::saveReadings(dm, QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("温州"), {});
        Households::saveReadings(dm, QStringLiteral("3"), QStringLiteral("丙"), QStringLiteral("杭州"), {});
        Households::openAll(dm.ADOQuery2);
        QCOMPARE(dm.ADOQuery2.fetchAll(), 3);
        // Three households share two communities (温州 twice, 杭州 once), so the list has one entry
        // per community.
        Households::openCommunities(dm.ADOQuery1);
        QCOMPARE(dm.ADOQuery1.fetchAll(), 2);
    }

    void aFailingStatementThrows()
    {
        Db db;
        EngineSql::refuseInserts(Receipts::kCurrentTable, QStringLiteral("refused"));
        // With inserts into the current table refused through EngineSql, Receipts::insert must
        // raise AppError. No row may be left in P_ORDERD.
        QVERIFY_THROWS_EXCEPTION(AppError, Receipts::insert(DemoDM(), distinctRow(1)));
        QCOMPARE(db.one(QStringLiteral("select count(*) from P_ORDERD")), QStringLiteral("0"));
    }
};

// QTEST_MAIN supplies main() and runs the private slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ReceiptStoreTest)
#include "test_receiptstore.moc"
