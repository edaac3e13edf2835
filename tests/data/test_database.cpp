/*
 * Tests of the data module's database layer: creating and reopening the file, its schema,
 * case-blind text on both engines, whole-row copies keeping their ids, values written into
 * statement text, transactions that fail, lock waits, the upgrade of an old file's passwords,
 * damaged files with their header and full checks, and the clerk's error texts. The three helpers
 * in the anonymous namespace read one value, insert one receipt and read a file's bytes. Each slot
 * that touches the database sets up its own, through TestDatabase or through a ScratchDir with a
 * TDemoDM. Direct QSqlQuery work goes through the connection named TDemoDM::kConnectionName, the
 * same one TestSql uses, so both see the same transaction and rows. Slots that inspect the file
 * itself are marked with MTRFEE_SQLITE_ONLY, with a text naming what only SQLite has.
 */
#include "common/apperror.h"
#include "damagedfile.h"
#include "data/databasefile.h"
#include "data/dberror.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/eventlog.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/serials.h"
#include "data/sqlengine.h"
#include "faulttrigger.h"
#include "pgtestserver.h"
#include "login/formdl.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "testdatabase.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

namespace {

// Reads the first value TestSql::value returns as a 64-bit integer, so callers pass either a
// count(*) or a single selected column such as an iid or a max().
qint64 count(const QString &sql, const TestSql::Binds &binds = {})
{
    return TestSql::value(sql, binds).toLongLong();
}

// Inserts one receipt with BILLID 1, category 销售单, pxxh 1 and cost 10.5 into the table named by
// the caller. The table name is formatted into the text, while sjxh, bhmc and rq are bound. The
// date defaults to a QDate; callers pass a QDateTime to test how dates and date-times compare.
void insertReceipt(const QString &table, const QString &sjxh, const QString &name, const QVariant &rq = QDate(2024, 3, 5))
{
    TestSql::exec(QStringLiteral("insert into %1 (BILLID, sjxh, lbmc, bhmc, rq, pxxh, cost) values (1, :sjxh, '销售单', :bhmc, :rq, 1, 10.5)").arg(table),
            {{"sjxh", sjxh}, {"bhmc", name}, {"rq", rq}});
}

// A missing or unreadable file reads as empty bytes, so contains() checks on it come out false
// instead of stopping the test.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Every slot builds its own database or uses none at all, so the slots can run in any order.
class DatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    // The first open of a directory with no file creates the file, every table, the serial counter
    // row and the first employee. It leaves no qmvDemo.db.new behind, restricts the file to its
    // owner and never stores the default password as text. A second open keeps the rows that are
    // already there.
    void firstOpenCreatesSchemaAndInitialRows()
    {
        MTRFEE_SQLITE_ONLY("the file, its mode and its table list");
        ScratchDir dir;
        TDemoDM dm;
        // The file must not exist beforehand, so the open below is what creates it.
        QVERIFY(!QFile::exists(dir.file("qmvDemo.db")));
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        QVERIFY(QFile::exists(dir.file("qmvDemo.db")));
        QVERIFY(!QFile::exists(dir.file("qmvDemo.db.new")));

        // The fifteen tables the schema must create. Each is looked up by exact name in
        // sqlite_master and must appear exactly once.
        const QStringList tables{"P_ORDERD", "P_ORDERDBAK", "p_orderd_del", "sjmxb", "sjmxbbak", "sjmxb_del",
                                 "hhb", "zgxxb", "sjxhb", "bciidb", "kdfb", "spdwb", "bzb", "jkdwmcb", "lbb"};
        for (const QString &t : tables)
            QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from sqlite_master where type='table' and name= :n"), {{"n", t}}), 1);
        // count() reads the selected sjxh value here, not a count: the 销售单 serial starts at zero.
        // The next line checks that sjxhb holds only that one row.
        QCOMPARE(count(QStringLiteral("select sjxh as expr1001 from sjxhb where lbmc='销售单'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from sjxhb")), 1);
        // The first employee is created with the bz 收款人 and can log in with the default password.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from zgxxb where py= :py and bz='收款人'"),
                       {{"py", Schema::kFirstEmployeeCode}}), 1);
        QVERIFY(Employees::passwordMatches(dm, Schema::kFirstEmployeeCode, Schema::kDefaultPassword));
        // The file and its side files are for the owner only, and the default
        // password is not in it as text.
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("qmvDemo.db*")}, QDir::Files)) {
            struct stat st{};
            QCOMPARE(::stat(QFile::encodeName(dir.file(name)).constData(), &st), 0);
            // Masking with 0777 keeps only the permission bits; 0600 means read and write for the
            // owner and nothing for group or others.
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
        }
        // The UTF-8 bytes of the default password must appear nowhere in the file, so it can only
        // be stored in some other form.
        QVERIFY(!fileBytes(dir.file("qmvDemo.db")).contains(Schema::kDefaultPassword.toUtf8()));

        // The three receipt tables have the same columns in the same order.
        QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
        auto columns = [&db](const QString &table) {
            QStringList cols;
            QSqlQuery q(db);
            q.exec(QStringLiteral("pragma table_info(%1)").arg(table));
            while (q.next())
                cols << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
            return cols;
        };
        QCOMPARE(columns("P_ORDERDBAK"), columns("P_ORDERD"));
        QCOMPARE(columns("p_orderd_del"), columns("P_ORDERD"));
        // P_ORDERD has 50 columns, and the two tables above must match it column for column.
        QCOMPARE(columns("P_ORDERD").size(), 50);

        // A second open of the now existing file keeps its rows.
        TestSql::exec(QStringLiteral("insert into hhb(hm) values('张三')"));
        // Close and reopen: the row inserted into hhb just before must survive, so opening an
        // existing file must not rebuild its tables.
        dm.close();
        QVERIFY(dm.open());
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from hhb")), 1);
    }

    // Text comparisons ignore the case of letters, whether written with =, with like, with a
    // literal or with a bound value. Table names also match in any case.
    void textComparisonsIgnoreCase()
    {
        TestDatabase db;
        TestSql::exec(QStringLiteral("insert into hhb(hh, hm, hmpy) values('A-101', '阳光小区', 'ygxq')"));
        // The employee code is looked up upper-cased and still finds the one row stored by the
        // schema.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from zgxxb where py= :py "),
                       {{"py", Schema::kFirstEmployeeCode.toUpper()}}), 1);
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from hhb where hmpy like 'YG%'")), 1);
        // A bound like pattern in mixed case, YgX%, still matches the lower-case 'ygxq'.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from hhb where hmpy like :p"), {{"p", "YgX%"}}), 1);
        // Equality ignores case too, not only like: 'a-101' finds the stored 'A-101'.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from hhb where hh = 'a-101'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from hhb where hm like '阳光%'")), 1);
        // Table names differ only in case in the statements.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from P_ORDERDbak")), 0);
        // The table was created as p_orderd_del; writing it as P_ORDERD_del must still find it.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from P_ORDERD_del")), 0);
    }

    // Case-blind text on both engines: A-Z fold to a-z (what other letters
    // do is the server's language setting), and names order by their
    // characters' codes, as in the file.
    void textFoldsAndOrdersAlikeOnBothEngines_data()
    {
        // stored is what goes into hm, sought is the value compared against it, and found is
        // whether one row should match.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sought");
        QTest::addColumn<bool>("found");
        QTest::newRow("latin") << "Zhang Wei" << "zhang wei" << true;
        QTest::newRow("latin prefix") << "Zhang Wei" << "ZH%" << true;
        QTest::newRow("chinese") << "阳光小区" << "阳光小区" << true;
        QTest::newRow("chinese prefix") << "阳光小区" << "阳光%" << true;
        // "阳光" has no trailing %, so it is compared with =, and a part of the name does not equal
        // the whole name.
        QTest::newRow("other name") << "阳光小区" << "阳光" << false;
    }

    void textFoldsAndOrdersAlikeOnBothEngines()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sought);
        QFETCH(bool, found);
        TestDatabase db;
        TestSql::exec(QStringLiteral("insert into hhb(hh, hm) values('1', :hm)"), {{"hm", stored}});
        // A sought value ending in % is used as a like pattern and anything else with =. For
        // example, "ZH%" goes through like and matches "Zhang Wei" without regard to case.
        const QString op = sought.endsWith(QLatin1Char('%')) ? QStringLiteral("like") : QStringLiteral("=");
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from hhb where hm %1 :hm").arg(op), {{"hm", sought}}),
                 found ? 1 : 0);
        // The order of a list of names.
        const QStringList names{QStringLiteral("东区"), QStringLiteral("b"), QStringLiteral("é"), QStringLiteral("A"),
                                QStringLiteral("Z"), QStringLiteral("a"), QStringLiteral("E"), QStringLiteral("ä")};
        // The eight names get hh values k0 to k7, so the select below picks them by the 'k%'
        // prefix and leaves out the row inserted above with hh '1'.
        for (int i = 0; i < names.size(); ++i)
            TestSql::exec(QStringLiteral("insert into hhb(hh, hm) values(:hh, :hm)"),
                          {{"hh", QStringLiteral("k%1").arg(i)}, {"hm", names[i]}});
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
        // hh breaks ties between names that compare equal without case. "A" (k3) and "a" (k5) tie,
        // so "A" comes first.
        QVERIFY(q.exec(QStringLiteral("select hm from hhb where hh like 'k%' order by hm, hh")));
        QStringList ordered;
        while (q.next())
            ordered << q.value(0).toString();
        // Case folding turns E into e (0x65) and Z into z (0x7A), so they sort after b (0x62). ä
        // (U+00E4) and é (U+00E9) are not folded and sort by their codes after the ASCII letters,
        // and 东 sorts last.
        QCOMPARE(ordered.join(QLatin1Char(' ')), QStringLiteral("A a b E Z ä é 东区"));
    }

    // Copies made with select * carry the iid column along, so a row keeps its id when it moves
    // between the current, archive and deleted tables. A row added afterwards takes the next id.
    void wholeRowCopiesKeepIid()
    {
        TestDatabase db;
        insertReceipt("P_ORDERD", "00000001", "甲");
        insertReceipt("P_ORDERD", "00000002", "乙");
        insertReceipt("P_ORDERD", "00000003", "丙");
        // Removing the first row leaves gaps in the ids. The copies below must still carry 2 and 3
        // rather than being numbered afresh.
        TestSql::exec(QStringLiteral("delete from P_ORDERD where sjxh='00000001'"));

        // Only 00000002 goes to the deleted table, and its iid must equal the one it has in
        // P_ORDERD.
        TestSql::exec(QStringLiteral("insert into p_orderd_del select * from p_orderd where sjxh= :sjxh and lbmc= :lbmc"),
                {{"sjxh", "00000002"}, {"lbmc", "销售单"}});
        TestSql::exec(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD"));
        QCOMPARE(count(QStringLiteral("select iid as expr1001 from p_orderd_del where sjxh='00000002'")),
                 count(QStringLiteral("select iid as expr1001 from P_ORDERD where sjxh='00000002'")));
        // The join requires the same iid together with the same sjxh, name, date and cost. Finding
        // 2 rows means both copies kept all of these.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from P_ORDERDBAK b join P_ORDERD c on b.iid=c.iid and b.sjxh=c.sjxh and b.bhmc=c.bhmc and b.rq=c.rq and b.cost=c.cost")), 2);

        // Moving back and forth keeps the ids, and new rows never reuse one.
        TestSql::exec(QStringLiteral("delete from P_ORDERD"));
        // After P_ORDERD is emptied, 00000003 comes back from the archive with its iid of 3.
        TestSql::exec(QStringLiteral("insert into P_ORDERD select * from P_ORDERDBAK where sjxh='00000003'"));
        insertReceipt("P_ORDERD", "00000004", "丁");
        QCOMPARE(count(QStringLiteral("select iid as expr1001 from P_ORDERD where sjxh='00000003'")), 3);
        // The new row gets 4, one past the highest id the table has held, and not a freed id.
        QCOMPARE(count(QStringLiteral("select iid as expr1001 from P_ORDERD where sjxh='00000004'")), 4);
    }

    // Reading from nothing gives zero. A max() over an empty table reads as 0, and an unknown
    // category has a counter of 0.
    void maxOfNoRowsReadsZero()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        QCOMPARE(count(QStringLiteral("select max(pxxh) as expr1001 from P_ORDERD")), 0);
        QCOMPARE(Serials::ReadCounter(dm, QStringLiteral("没有这个类别")), 0);
        // The first serial of a category is 1, written as eight digits padded with zeros.
        QCOMPARE(Serials::NextReceiptSerial(dm, QStringLiteral("没有这个类别")), QStringLiteral("00000001"));
    }

    // A statement's values are written into its text for the server: only
    // its placeholders are replaced, never what quotes, comments or casts
    // hold, and each value is one literal however it is spelled.
    void valuesAreWrittenOnlyWherePlaceholdersStand_data()
    {
        // sql is the text with its placeholders, positional the values for ?, named the values for
        // :name, and expected the text withValues must produce.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("positional");
        QTest::addColumn<QVariantMap>("named");
        QTest::addColumn<QString>("expected");
        // A ? inside a string literal is left alone. The value 5 is written as the quoted literal
        // '5', as every number below is.
        QTest::newRow("quoted ?") << "select '?', ?" << QVariantList{5} << QVariantMap{} << "select '?', '5'";
        QTest::newRow("doubled quote") << "select 'it''s ?' || ?" << QVariantList{QStringLiteral("x")} << QVariantMap{}
                                       << "select 'it''s ?' || 'x'";
        QTest::newRow("quoted name") << "select \"a?b\" from t where c = ?" << QVariantList{1} << QVariantMap{}
                                     << "select \"a?b\" from t where c = '1'";
        // A line comment runs to the newline: the ? in "why?" stays, and the ? on the next line
        // takes the second value.
        QTest::newRow("line comment") << "select ? -- why?\n, ?" << QVariantList{1, 2} << QVariantMap{}
                                      << "select '1' -- why?\n, '2'";
        QTest::newRow("block comment") << "/* :x */ select :x" << QVariantList{} << QVariantMap{{":x", 7}}
                                       << "/* :x */ select '7'";
        // :v is replaced, but its ::text cast and a::int are not taken as placeholders.
        QTest::newRow("cast") << "select :v::text, a::int from t" << QVariantList{} << QVariantMap{{":v", 3}}
                              << "select '3'::text, a::int from t";
        QTest::newRow("dollar quote") << "do $$ begin perform ':a ?'; end $$; select :a" << QVariantList{}
                                      << QVariantMap{{":a", 1}} << "do $$ begin perform ':a ?'; end $$; select '1'";
        QTest::newRow("tagged dollar quote") << "select $t$ ? $t$, ?" << QVariantList{2} << QVariantMap{}
                                             << "select $t$ ? $t$, '2'";
        // :n2 is a name of its own and not :n followed by 2, and :n is filled each time it
        // appears.
        QTest::newRow("name twice") << "select :n, :n2, :n" << QVariantList{} << QVariantMap{{":n", 1}, {":n2", 2}}
                                    << "select '1', '2', '1'";
        // A quote inside a value is doubled, so ":x'" becomes ':x''' and stays one literal. Its ?
        // and : are not read as placeholders.
        QTest::newRow("value with marks") << "select ?, ?" << QVariantList{QStringLiteral("a?b"), QStringLiteral(":x'")}
                                          << QVariantMap{} << "select 'a?b', ':x'''";
        // An invalid QVariant and a null QString are both written as NULL.
        QTest::newRow("null") << "select ?, ?" << QVariantList{QVariant(), QVariant(QString())} << QVariantMap{}
                              << "select NULL, NULL";
        // Numbers keep their exact spelling. 9007199254740993 is 2^53+1, which a double cannot
        // hold, so it must stay a qint64 to come out exact.
        QTest::newRow("numbers") << "select ?, ?, ?" << QVariantList{0.1, qint64(9007199254740993LL), -0.005}
                                 << QVariantMap{} << "select '0.1', '9007199254740993', '-0.005'";
    }

    void valuesAreWrittenOnlyWherePlaceholdersStand()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, positional);
        QFETCH(QVariantMap, named);
        QFETCH(QString, expected);
        TestDatabase db;
        // Copies the QVariantMap into SqlEngine's own NamedValues type, with the colon kept in
        // each name.
        SqlEngine::NamedValues values;
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            values.insert(it.key(), it.value());
        // The false argument asks QSqlDatabase::database not to open the connection; only its
        // driver is needed.
        const QSqlDriver *driver = QSqlDatabase::database(TDemoDM::kConnectionName, false).driver();
        QCOMPARE(SqlEngine::withValues(driver, sql, positional, values), expected);
    }

    // More placeholders than values, or a name with no value, raises AppError instead of producing
    // a statement.
    void placeholderWithoutValueIsRefused()
    {
        TestDatabase db;
        const QSqlDriver *driver = QSqlDatabase::database(TDemoDM::kConnectionName, false).driver();
        QVERIFY_THROWS_EXCEPTION(AppError, SqlEngine::withValues(driver, QStringLiteral("select ?, ?"), {1}));
        // A value supplied under :b does not fill :a.
        QVERIFY_THROWS_EXCEPTION(AppError, SqlEngine::withValues(driver, QStringLiteral("select :a"), {}, {{":b", 1}}));
    }

    // A value goes to the engine as it went bound apart from the statement:
    // the same row stored, the same rows found, whatever its type and column.
    void valuesWrittenInActAsBoundValues_data()
    {
        // column is which column of the scratch table receives the value: t is text without case,
        // n is real and i is integer.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("quote") << "t" << QVariant(QStringLiteral("O'Brien"));
        QTest::newRow("backslash") << "t" << QVariant(QStringLiteral("a\\b\\'"));
        QTest::newRow("marks") << "t" << QVariant(QStringLiteral("? :x $$ -- /*"));
        QTest::newRow("chinese") << "t" << QVariant(QStringLiteral("阳光小区 3-101"));
        QTest::newRow("empty") << "t" << QVariant(QStringLiteral(""));
        QTest::newRow("null text") << "t" << QVariant(QString());
        // A number stored into the text column, and further down a text stored into the number
        // column, must come out the same whichever way it was passed.
        QTest::newRow("number into text") << "t" << QVariant(2024);
        QTest::newRow("cents") << "n" << QVariant(0.1);
        QTest::newRow("large amount") << "n" << QVariant(123456789012.34);
        QTest::newRow("negative") << "n" << QVariant(-0.005);
        QTest::newRow("text into number") << "n" << QVariant(QStringLiteral("12.50"));
        QTest::newRow("integer") << "i" << QVariant(qint64(2147483647));
        QTest::newRow("no value") << "i" << QVariant();
    }

    // Stores each value three ways and checks they agree: bound by the driver (row 1), positional
    // through SqlEngine::exec (row 2) and named through SqlEngine::exec (row 3). Then it counts
    // the matches both ways.
    void valuesWrittenInActAsBoundValues()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        TestDatabase db;
        QSqlDatabase c = QSqlDatabase::database(TDemoDM::kConnectionName, false);
        const SqlEngine::Kind kind = SqlEngine::of(c);
        QSqlQuery q(c);
        // The table is written in SQLite's dialect and passed through SqlEngine::ddl for the
        // engine of this connection.
        QVERIFY2(q.exec(SqlEngine::ddl(kind, QStringLiteral("CREATE TABLE vals (k INTEGER, t TEXT COLLATE NOCASE, n REAL, i INTEGER)"))),
                 qPrintable(q.lastError().text()));
        QString insert = QStringLiteral("insert into vals(k, %1) values(?, ?)").arg(column);
        // The driver's own binding: prepared, the values apart.
        QVERIFY(q.prepare(insert));
        q.bindValue(0, 1);
        q.bindValue(1, value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        SqlEngine::exec(q, insert, QVariantList{2, value});
        // replace changes insert in place, turning (?, ?) into (:k, :v) for the named form that
        // stores row 3.
        SqlEngine::exec(q, insert.replace(QLatin1String("(?, ?)"), QLatin1String("(:k, :v)")),
                        SqlEngine::NamedValues{{QStringLiteral(":k"), 3}, {QStringLiteral(":v"), value}});
        QVERIFY(q.exec(QStringLiteral("select k, %1 from vals order by k").arg(column)));
        QVariantList stored;
        while (q.next())
            stored << q.value(1);
        QCOMPARE(stored.size(), 3);
        // Rows 2 and 3, written through SqlEngine, must compare equal as QVariants to row 1, which
        // the driver bound.
        QCOMPARE(stored[1], stored[0]);
        QCOMPARE(stored[2], stored[0]);
        // And found by it alike.
        const QString find = QStringLiteral("select count(*) from vals where %1 = ?").arg(column);
        QVERIFY(q.prepare(find));
        q.bindValue(0, value);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        const qint64 bound = q.value(0).toLongLong();
        // The same search through SqlEngine::exec must count the same rows as the driver's bound
        // search above.
        SqlEngine::exec(q, find, QVariantList{value});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), bound);
        // A null value finds nothing, because = NULL is never true. Every other value, the empty
        // string included, finds all three rows.
        const bool isNull = !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isNull());
        QCOMPARE(bound, isNull ? 0 : 3);
    }

    // Dates stored as a QDate or as a QDateTime compare alike against bounds of either type, and a
    // date bound stands for the midnight that starts that day.
    void datesCompareWhetherBoundAsDateOrDateTime()
    {
        TestDatabase db;
        insertReceipt("P_ORDERDBAK", "00000001", "甲", QDate(2024, 3, 5));
        // 3 March 6 is stored as a midnight QDateTime and 3 March 7 as 09:30, next to 3 March 5
        // stored as a plain QDate.
        insertReceipt("P_ORDERDBAK", "00000002", "乙", QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
        insertReceipt("P_ORDERDBAK", "00000003", "丙", QDateTime(QDate(2024, 3, 7), QTime(9, 30)));
        auto between = [](const QVariant &a, const QVariant &b) {
            return count(QStringLiteral("select count(*) as expr1001 from P_ORDERDBAK where rq>= :rq0 and rq<= :rq1"),
                         {{"rq0", a}, {"rq1", b}});
        };
        QCOMPARE(between(QDate(2024, 3, 5), QDate(2024, 3, 5)), 1);
        // A midnight QDateTime for 3 March 5 and a QDate for 3 March 6 as bounds take in the first
        // two rows.
        QCOMPARE(between(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QDate(2024, 3, 6)), 2);
        // A QDate lower bound and a midnight QDateTime upper bound on the same day both meet the
        // row stored at midnight.
        QCOMPARE(between(QDate(2024, 3, 6), QDateTime(QDate(2024, 3, 6), QTime(0, 0))), 1);
        QCOMPARE(between(QDate(2024, 3, 7), QDate(2024, 3, 7)), 0);   // 09:30 is after the day began
        // Widening the upper bound to 3 March 8 takes in the 09:30 row.
        QCOMPARE(between(QDate(2024, 3, 7), QDate(2024, 3, 8)), 1);
        QCOMPARE(between(QDate(2024, 1, 1), QDate(2024, 12, 31)), 3);
    }

    // A failure raised by the engine partway through a transaction undoes the earlier statements
    // as well. The connection stays usable, and the same work commits once the failure is removed.
    void failureInsideTransactionLeavesNothing()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        // An engine-side failure after the first statement of an operation.
        QVERIFY(FaultTrigger::create(QStringLiteral("fail_second"), QStringLiteral("INSERT"), QStringLiteral("bciidb"),
                                     QStringLiteral("injected failure")));
        // Set only in the catch, so a run that does not throw fails the check below.
        bool threw = false;
        try {
            // tx leaves scope through the throw without commit. The checks after the catch show
            // that this undoes the receipt inserted before the failure.
            DbTransaction tx(dm);
            insertReceipt("P_ORDERD", "00000001", "甲");
            // The trigger is on inserts into bciidb, so the failure comes in issuing the serial,
            // after insertReceipt has already written its row.
            Serials::IssueSerial(dm, QStringLiteral("00000001"), QStringLiteral("销售单"));
            tx.commit();
        } catch (const AppError &e) {
            threw = true;
            // The trigger's text reaches AppError::message.
            QVERIFY(e.message().contains(QStringLiteral("injected failure")));
        }
        QVERIFY(threw);
        // The depth is back at 0, so no half-open transaction is left for later work to join.
        QCOMPARE(dm.transactionDepth(), 0);
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from P_ORDERD")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from bciidb")), 0);
        // The 销售单 counter is still 0, so the failed issue left no trace.
        QCOMPARE(Serials::ReadCounter(dm, QStringLiteral("销售单")), 0);

        // The connection is usable afterwards and a later operation commits.
        QVERIFY(FaultTrigger::drop(QStringLiteral("fail_second"), QStringLiteral("bciidb")));
        {
            DbTransaction tx(dm);
            insertReceipt("P_ORDERD", "00000001", "甲");
            Serials::IssueSerial(dm, QStringLiteral("00000001"), QStringLiteral("销售单"));
            tx.commit();
        }
        // The retry stores the receipt and moves the counter to 1.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from P_ORDERD")), 1);
        QCOMPARE(Serials::ReadCounter(dm, QStringLiteral("销售单")), 1);
    }

    // Another connection writing: the data module waits its busy timeout
    // for the lock, then gives up with "database is locked". A wait set
    // before the open and one set on the open connection both hold (the
    // clerk's full wait is timed by the entry tests).
    void busyTimeoutIsTheWaitForAnotherWriter_data()
    {
        // Whether the short wait is set before open() or on the connection once it is open.
        QTest::addColumn<bool>("beforeOpen");
        QTest::newRow("set before the open") << true;
        QTest::newRow("set on the open connection") << false;
    }
    void busyTimeoutIsTheWaitForAnotherWriter()
    {
        MTRFEE_SQLITE_ONLY("the file's write lock (the server's lock wait: stress and server tests)");
        QFETCH(bool, beforeOpen);
        // Well under TDemoDM::kBusyTimeoutMs, so the upper bound checked at the end shows that
        // this setting, not the default, decided the wait.
        constexpr int kWaitMs = 300;
        ScratchDir dir;
        TDemoDM dm;
        if (beforeOpen)
            dm.setBusyTimeout(kWaitMs);
        QVERIFY(dm.open());
        if (!beforeOpen)
            dm.setBusyTimeout(kWaitMs);
        const QString other = QStringLiteral("other_writer");
        {
            // A second connection of its own to the same file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            db.setDatabaseName(TDemoDM::databasePath());
            QVERIFY(db.open());
            // BEGIN IMMEDIATE takes the write lock. The transaction stays open after the local
            // handle goes out of scope, because the connection stays registered under its name.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        // Closes and unregisters the other connection when the slot ends, even when a failed check
        // returns early.
        auto release = qScopeGuard([&] {
            QSqlDatabase::database(other).close();
            QSqlDatabase::removeDatabase(other);
        });
        QElapsedTimer waited;
        waited.start();
        QString error;
        QString detail;
        try {
            // The data module's own begin must wait for the lock for the short timeout and then
            // throw.
            dm.begin();
        } catch (const AppError &e) {
            error = e.message();
            detail = e.detail();
        }
        const qint64 ms = waited.elapsed();
        // The clerk sees the busy text, while the engine's own words, containing "locked", go to
        // the detail.
        QCOMPARE(error, DbError::clerkText(DbError::kBusy));
        QVERIFY2(detail.contains(QStringLiteral("locked")), qPrintable(detail));
        QCOMPARE(dm.transactionDepth(), 0);
        // At least the 300 ms that was set and less than the default timeout.
        QVERIFY2(ms >= kWaitMs && ms < TDemoDM::kBusyTimeoutMs, qPrintable(QString::number(ms)));
    }

    // A database of an earlier version keeps its passwords as plain text: the
    // first open hashes them, and the old text is gone from the file.
    void oldVersionPasswordsAreConverted()
    {
        // Builds an old file with plain-text passwords through its own connection, opens it with
        // the data module and checks that it was upgraded.
        MTRFEE_SQLITE_ONLY("a file of an earlier version");
        ScratchDir dir;
        const QString path = dir.file("qmvDemo.db");
        {
            // A file as version 3 made it (a current file marked version 3
            // would be upgraded over what it has already).
            QVERIFY(OldDatabase::write(path, 3, false));
            // A connection of its own named "old", separate from the data module's.
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(path);
            QVERIFY(old.open());
            QSqlQuery q(old);
            // 王五's password is stored in plain text, as the old version stores passwords.
            QVERIFY(q.exec(QStringLiteral("insert into zgxxb(zgxm, py, mm, bz) values('王五', 'ww', 'Secret-Wang7', '抄表人')")));
            QVERIFY(q.exec(QStringLiteral("update zgxxb set mm='Geheim-Admin9' where py='%1'").arg(Schema::kFirstEmployeeCode)));
            // Exactly one row, the first employee, gets the second plain password.
            QCOMPARE(q.numRowsAffected(), 1);
            // finish and close release the connection, so removeDatabase below runs with no query
            // still using it.
            q.finish();
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        {
            // Before the upgrade the plain password is present in the file's bytes.
            QVERIFY(fileBytes(path).contains("Secret-Wang7"));
            // Opens the file to group and others, so the upgrade must narrow it back to 0600, as
            // checked below.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        TDemoDM dm;
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        QSqlQuery v(QSqlDatabase::database(TDemoDM::kConnectionName));
        QVERIFY(v.exec(QStringLiteral("PRAGMA user_version")) && v.next());
        // user_version is moved up to the schema's current version.
        QCOMPARE(v.value(0).toInt(), Schema::currentVersion());
        v.finish();
        // Both plain passwords, 王五's and the first employee's, are now argon2id hashes.
        QCOMPARE(count(QStringLiteral("select count(*) as expr1001 from zgxxb where mm like '$argon2id$%'")), 2);
        // passwordMatches accepts the code and the password with the case of their letters
        // swapped. A password still only works for its own employee, as the next check but one
        // shows.
        QVERIFY(Employees::passwordMatches(dm, QStringLiteral("WW"), QStringLiteral("sECRET-wANG7")));
        QVERIFY(Employees::passwordMatches(dm, Schema::kFirstEmployeeCode, QStringLiteral("GEHEIM-ADMIN9")));
        QVERIFY(!Employees::passwordMatches(dm, QStringLiteral("ww"), QStringLiteral("Geheim-Admin9")));
        dm.close();
        // After close, neither plain password is left anywhere in the file's bytes.
        const QByteArray bytes = fileBytes(path);
        QVERIFY(!bytes.contains("Secret-Wang7"));
        QVERIFY(!bytes.contains("Geheim-Admin9"));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // A second open changes nothing more.
        QVERIFY(dm.open());
        // Reopening an upgraded file still accepts the same password, so the hashes are not
        // converted again.
        QVERIFY(Employees::passwordMatches(dm, QStringLiteral("ww"), QStringLiteral("secret-wang7")));
    }

    void missingFileIsNotMadeWhenTheCheckSaysNo_data()
    {
        // Whether an empty file sits where the database should be, or no file at all.
        QTest::addColumn<bool>("zeroBytes");
        QTest::newRow("missing") << false;
        QTest::newRow("zero bytes") << true;
    }
    void missingFileIsNotMadeWhenTheCheckSaysNo()
    {
        MTRFEE_SQLITE_ONLY("the missing file");
        QFETCH(bool, zeroBytes);
        ScratchDir dir;
        const QString path = dir.file("qmvDemo.db");
        if (zeroBytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A check that always refuses creation. It is reset right after the open and before the
        // checks, so a failing check cannot leave it set for later slots.
        TDemoDM::setCreationCheck([] { return false; });
        TDemoDM dm;
        const bool opened = dm.open();
        TDemoDM::setCreationCheck(nullptr);
        QVERIFY(!opened);
        // A zero-byte file counts as a missing database, just as an absent one does.
        QVERIFY(dm.missingDatabase());
        // The refused open creates no file and leaves an existing empty file as it is. QFileInfo
        // reports size 0 for an absent file as well.
        QCOMPARE(QFileInfo::exists(path), zeroBytes);
        QCOMPARE(QFileInfo(path).size(), 0);
        // With the check allowing it, a zero-byte file is replaced by a new database.
        QVERIFY(dm.open());
        QVERIFY(QFileInfo(path).size() > 0);
    }

    void badFileGivesDataErrorAndStaysUnchanged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("this is not a database at all, just some text\n").repeated(200);
        // The 16-byte string that opens an SQLite file, with its terminating zero, followed by 50
        // bytes. That is shorter than the 100-byte header the format defines.
        QByteArray header("SQLite format 3");
        header.append('\0');
        QTest::newRow("truncated header") << header + QByteArray(50, '\x01');
        QTest::newRow("empty-looking zeros") << QByteArray(4096, '\xff');
    }
    void badFileGivesDataErrorAndStaysUnchanged()
    {
        MTRFEE_SQLITE_ONLY("a damaged file");
        QFETCH(QByteArray, content);
        ScratchDir dir;
        const QString path = dir.file("qmvDemo.db");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        TDemoDM dm;
        // The open fails, the module is left closed and the file's bytes are untouched.
        QVERIFY(!dm.open());
        QVERIFY(!dm.isOpen());
        QCOMPARE(fileBytes(path), content);

        // The login dialog shows "data error", then in Chinese why and what
        // to do, and ends the program.
        RecordingDialogs dlg;
        // Showing the login form with a database that will not open is what brings up the dialog
        // recorded by dlg.
        TFormdl login;
        login.FormShow();
        // Exactly one dialog is shown, with "data error" on its first line and a line mentioning
        // 数据库 after it.
        QCOMPARE(dlg.texts().size(), 1);
        const QStringList lines = dlg.texts().first().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("data error"));
        QVERIFY2(lines.size() >= 2 && lines.at(1).contains(QStringLiteral("数据库")), qPrintable(dlg.texts().first()));
        // The form ends the program and records that the database failed. The file is still left
        // exactly as written.
        QVERIFY(login.exitChosen());
        QVERIFY(login.databaseFailed());
        QCOMPARE(fileBytes(path), content);
    }

    // The start reads the header and the first pages only: a file damaged on
    // a page of the history opens (the whole-file check that used to refuse
    // it made the login wait seconds on a large file), and the full check,
    // run directly or on its thread, finds the damage.
    void damagedHistoryPageOpensAndTheFullCheckFindsIt()
    {
        // Fills the history, damages one page past the first, and checks that the open still
        // succeeds while both forms of the full check report the damage.
        MTRFEE_SQLITE_ONLY("the file's pages");
        ScratchDir dir;
        const QString path = dir.file("qmvDemo.db");
        {
            TDemoDM dm;
            QVERIFY(dm.open());
            DamagedFile::fillHistory();
            // The file passes the full check before it is damaged, so the finding below comes from
            // the damage.
            QVERIFY(DatabaseFile::fullCheck(path).ok);
        }
        // The damaged page is past page 1, so the header the open reads is intact.
        QVERIFY(DamagedFile::damageHistoryPage(path) > 1);

        TDemoDM dm;
        // The open succeeds despite the damaged page, and a query on hhb still runs.
        QVERIFY2(dm.open(), qPrintable(dm.lastOpenError()));
        QCOMPARE(count(QStringLiteral("select count(*) from hhb")), 0);

        const DatabaseFile::CheckResult direct = DatabaseFile::fullCheck(path);
        QVERIFY(!direct.ok);
        QVERIFY(!direct.interrupted);
        QVERIFY(!direct.findings.isEmpty());
        // Findings are capped at DatabaseFile::kMaxFindings.
        QVERIFY(direct.findings.size() <= DatabaseFile::kMaxFindings);

        DatabaseFile::BackgroundCheck check;
        QSignalSpy finished(&check, &DatabaseFile::BackgroundCheck::finished);
        check.start(path);
        QVERIFY(finished.wait(10000));
        // The CheckResult is the first argument of the first finished signal.
        const auto result = finished.at(0).at(0).value<DatabaseFile::CheckResult>();
        QVERIFY(!result.ok);
        // The check on its thread finds the same things as the direct call, and failureText quotes
        // the first finding.
        QCOMPARE(result.findings, direct.findings);
        QVERIFY(DatabaseFile::failureText(result).contains(direct.findings.first()));
    }

    // A transaction of the data module while the check reads: the check
    // steps aside (its read lock would hold back the commit) and reads
    // again after it, and the commit does not wait for it.
    void transactionsPassTheBackgroundCheck()
    {
        // Runs three transactions, each started while a background check is reading. Each must
        // commit, and each check must still finish ok.
        MTRFEE_SQLITE_ONLY("the file's background check");
        ScratchDir dir;
        TDemoDM dm;
        QVERIFY(dm.open());
        // A check that reads longer than the commit would wait.
        DamagedFile::fillHistory(150000);
        // With a 50 ms busy timeout, a commit held back by the check's read lock would fail
        // quickly instead of waiting.
        dm.setBusyTimeout(50);
        DatabaseFile::BackgroundCheck check;
        QSignalSpy finished(&check, &DatabaseFile::BackgroundCheck::finished);
        for (int i = 0; i < 3; ++i) {
            check.start(TDemoDM::databasePath());
            // Waits 0, 20 and then 40 ms, so each transaction starts at a different point of the
            // check's read.
            QTest::qWait(i * 20);
            DbTransaction tx(dm);
            TestSql::exec(QStringLiteral("insert into hhb (cmc, hm, hh) values ('温州', :hm, '1')"),
                          {{"hm", QStringLiteral("住户%1").arg(i)}});
            tx.commit();
            // The check still finishes, within ten seconds, and finds the file sound after reading
            // again.
            QVERIFY(finished.wait(10000));
            QVERIFY(finished.takeFirst().at(0).value<DatabaseFile::CheckResult>().ok);
        }
        // All three transactions committed one row each.
        QCOMPARE(count(QStringLiteral("select count(*) from hhb")), 3);
    }

    // The header check refuses a file cut short or with a damaged header
    // (the file is left as it is), with a reason in Chinese.
    void headerCheck_data()
    {
        // damage is how the file is altered ("short", "pagesize" or none), and reason is the text
        // expected in the refusal, empty for a sound file.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short by a page") << QStringLiteral("short") << QStringLiteral("不完整");
        QTest::newRow("page size damaged") << QStringLiteral("pagesize") << QStringLiteral("文件头已损坏");
        QTest::newRow("sound") << QString() << QString();
    }
    void headerCheck()
    {
        MTRFEE_SQLITE_ONLY("the file's header");
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        ScratchDir dir;
        const QString path = dir.file("qmvDemo.db");
        {
            TDemoDM dm;
            QVERIFY(dm.open());
            // 500 rows of history make a file long enough to lose 4096 bytes and still look like a
            // database file.
            DamagedFile::fillHistory(500);
        }
        QByteArray bytes = fileBytes(path);
        if (damage == QLatin1String("short"))
            bytes.chop(4096);
        else if (damage == QLatin1String("pagesize"))
            bytes[16] = 0x03;   // 0x0310: not a power of two
        {
            QFile f(path);
            // Truncate, so the shortened content replaces the file instead of being written over
            // its start.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QString why;
        // headerSound answers true only for the undamaged file. When it refuses, why holds the
        // reason.
        QCOMPARE(DatabaseFile::headerSound(path, &why), reason.isEmpty());
        QVERIFY2(reason.isEmpty() || why.contains(reason), qPrintable(why));
        TDemoDM dm;
        // The module's open agrees with the header check in every row.
        QCOMPARE(dm.open(), reason.isEmpty());
        if (!reason.isEmpty()) {
            // SQLite itself may see the damage first: either way the reason
            // is the clerk's, with what to do.
            QVERIFY2(dm.lastOpenError().contains(QStringLiteral("请")), qPrintable(dm.lastOpenError()));
            // A refused file is left exactly as it was written.
            QCOMPARE(fileBytes(path), bytes);
        }
    }

    // What the clerk reads for each of SQLite's failures: what happened and
    // what to do, whether the driver reports the primary or an extended code.
    void clerkTextsByCode_data()
    {
        // code is an SQLite result code as the driver reports it, and says is how the clerk text
        // must begin.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("full") << 13 << QStringLiteral("磁盘已满，数据没有保存。请清理磁盘空间后重试。");
        QTest::newRow("busy") << 5 << QStringLiteral("数据库正被其他程序使用");
        // An extended code keeps its primary code in the low byte: 5 | (2 << 8) is 517, and 517 &
        // 0xff is 5, busy.
        QTest::newRow("busy, snapshot") << (5 | (2 << 8)) << QStringLiteral("数据库正被其他程序使用");
        QTest::newRow("locked") << 6 << QStringLiteral("数据库正被其他程序使用");
        QTest::newRow("read only") << 8 << QStringLiteral("数据库文件不能写入");
        QTest::newRow("read only, moved") << (8 | (4 << 8)) << QStringLiteral("数据库文件不能写入");
        QTest::newRow("corrupt") << 11 << QStringLiteral("数据库文件已损坏");
        QTest::newRow("not a database") << 26 << QStringLiteral("数据库文件已损坏");
        QTest::newRow("I/O, write") << (10 | (3 << 8)) << QStringLiteral("读写数据库文件时出错");
        QTest::newRow("cannot open") << 14 << QStringLiteral("无法打开数据库文件");
        // Code 1, SQLite's generic error, gets the general text.
        QTest::newRow("unknown") << 1 << QStringLiteral("数据库操作出错");
    }
    void clerkTextsByCode()
    {
        QFETCH(int, code);
        QFETCH(QString, says);
        // Every text, whatever the code, says what to do, which the check for 请 confirms.
        const QString text = DbError::clerkText(code);
        QVERIFY2(text.startsWith(says), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("请")), qPrintable(text));   // and what to do
        // The code goes in as the QSqlError's native error code text, as the driver would report
        // it.
        const QSqlError engine(QStringLiteral("Unable to fetch row"), QStringLiteral("engine text"),
                               QSqlError::StatementError, QString::number(code));
        // DbError::error turns the engine's error into an AppError. Its message is the clerk text
        // for the code, and its detail holds the engine's text and the statement.
        const AppError e = DbError::error(engine, QStringLiteral("insert into t"));
        QCOMPARE(e.message(), text);
        QVERIFY(e.detail().contains(QStringLiteral("engine text")));
        QVERIFY(e.detail().contains(QStringLiteral("insert into t")));
    }

    // A change one of the schema's triggers refuses keeps the trigger's
    // words, written for the clerk.
    void triggerRefusalKeepsItsOwnWords()
    {
        // The update on czrzb runs after an entry has been logged, and the message must be the
        // trigger's own text, not a clerk text chosen by code.
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        EventLog::append(dm, EventLog::Kind::kPrice, QString(), QString(), {});
        QString message;
        try {
            TestSql::exec(QStringLiteral("update czrzb set czy = 'x'"));
        } catch (const AppError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("日志不能修改"));
    }

    // A file that may not grow (as a full disk) and another program holding
    // the file: the store's error says so in Chinese, the engine's text in
    // the detail, and nothing is stored.
    void realFailuresReachTheClerkInChinese_data()
    {
        // how is which failure is made, "full" or "busy", and code is the clerk text expected for
        // it.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("disk full") << QStringLiteral("full") << int(DbError::kFull);
        QTest::newRow("locked by another program") << QStringLiteral("busy") << int(DbError::kBusy);
    }
    void realFailuresReachTheClerkInChinese()
    {
        MTRFEE_SQLITE_ONLY("a full file and a file another program holds");
        QFETCH(QString, how);
        QFETCH(int, code);
        ScratchDir dir;
        TDemoDM dm;
        QVERIFY(dm.open());
        // A 100 ms wait, so the locked case fails quickly.
        dm.setBusyTimeout(100);
        const QString other = QStringLiteral("other_program");
        // Releases the other connection if the slot returns early; the normal path releases it
        // itself further down.
        auto release = qScopeGuard([&] {
            if (QSqlDatabase::contains(other)) {
                QSqlDatabase::database(other).close();
                QSqlDatabase::removeDatabase(other);
            }
        });
        if (how == QLatin1String("full")) {
            QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
            QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
            const int pages = q.value(0).toInt();
            q.finish();
            // Capping the page count at its current value means any write that needs a new page
            // fails as if the disk were full.
            QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            db.setDatabaseName(TDemoDM::databasePath());
            QVERIFY(db.open());
            // BEGIN EXCLUSIVE on another connection keeps the data module from writing the file.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }
        // Holds a copy of the caught error, so it can be checked after the catch block.
        AppError caught(QString{});
        bool thrown = false;
        try {
            DbTransaction tx(dm);
            // 2000 history rows are enough to need new pages or the write lock, so the transaction
            // fails partway.
            DamagedFile::fillHistory(2000);
            tx.commit();
        } catch (const AppError &e) {
            caught = e;
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(caught.message(), DbError::clerkText(code));
        // The engine's own words, "full" or "locked", go to the detail, while the message is the
        // clerk's.
        QVERIFY2(caught.detail().contains(how == QLatin1String("full") ? QStringLiteral("full") : QStringLiteral("locked")),
                 qPrintable(caught.detail()));
        // The other connection is released here, before the count below, so its exclusive lock
        // does not block the data module's read.
        release.dismiss();
        if (QSqlDatabase::contains(other)) {
            QSqlDatabase::database(other).close();
            QSqlDatabase::removeDatabase(other);
        }
        // P_ORDERDBAK holds no rows afterwards.
        QCOMPARE(count(QStringLiteral("select count(*) from P_ORDERDBAK")), 0);
    }
};

// QTEST_MAIN sets up the application object under which the login form in
// badFileGivesDataErrorAndStaysUnchanged is shown.
QTEST_MAIN(DatabaseTest)
#include "test_database.moc"
