/*
 * Checks the employee, household and receipt stores against a fresh database in each test: a
 * TestDatabase is created, rows are written through the stores' own calls, and the results are
 * read back through their list models, code lists and counts. The column() helper turns one field
 * of a query model into a string list, so a whole result compares in a single QCOMPARE. The
 * definitions() helper reduces CREATE TABLE text to its column definitions. The expected employee
 * lists open with Schema::kFirstEmployeeCode and "管理员", so these tests count on a new database
 * already holding that one employee, whose password is Schema::kDefaultPassword.
 */
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/householdstore.h"
#include "data/passwords.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/schema.h"
#include "scratchdir.h"
#include "enginesql.h"
#include "testdatabase.h"

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTest>
#include <memory>

namespace {

// Reads the named field from each row the model reports, in row order. A missing or null value
// comes back as an empty string through toString(), so it still takes its place in the list.
QStringList column(QSqlQueryModel *model, const QString &name)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->record(r).value(name).toString();
    return out;
}

// Tests that never check a password get the fixed "pw". The brace list is passed to Employees::add
// in the order name, code, type, password.
void addEmployee(const QString &name, const QString &code, const QString &type, const QString &pw = QStringLiteral("pw"))
{
    Employees::add(DemoDM(), {name, code, type, pw});
}

// The receipt tables' declaration as every file made so far stores it.
const char *const kStoredReceiptColumns =
    "iid INTEGER PRIMARY KEY AUTOINCREMENT,BILLID INTEGER, ITEMNO INTEGER, GOODSID INTEGER,QTY REAL, PRICE REAL, "
    "TAXRATE REAL, DISC REAL, EXEQTY REAL,STOPED INTEGER, CANCELED INTEGER,rq TEXT,jkdw TEXT COLLATE NOCASE,sjxh TEXT "
    "COLLATE NOCASE,sppy TEXT COLLATE NOCASE,Bzsm TEXT COLLATE NOCASE,zg TEXT COLLATE NOCASE,kj TEXT COLLATE NOCASE,skr "
    "TEXT COLLATE NOCASE,cost REAL,pxxh INTEGER,lbmc TEXT COLLATE NOCASE,fkzt TEXT COLLATE NOCASE,cmc TEXT COLLATE "
    "NOCASE,nf TEXT COLLATE NOCASE,yf TEXT COLLATE NOCASE,bzsm1 TEXT COLLATE NOCASE,bhmc TEXT COLLATE NOCASE,bhh TEXT "
    "COLLATE NOCASE,sccjd REAL, bccjd REAL, bl REAL, cjdl REAL, bdl REAL, hbdl REAL, hjdl REAL,dj REAL,cbr TEXT COLLATE "
    "NOCASE,sccjds REAL, bccjds REAL, cjdls REAL,djs REAL, jed REAL, jes REAL,shsld REAL, shsls REAL, qtfy REAL, fzfy REAL"
    // added by version 7 to every file: the operator and the reversed number
    ",czy TEXT COLLATE NOCASE, hcdh TEXT COLLATE NOCASE";

// The column definitions of a CREATE TABLE text, spacing aside.
QStringList definitions(const QString &create)
{
    // Keeps the text after the first '(' and up to the next ')'. For example, "CREATE TABLE t (a
    // INTEGER, b TEXT)" gives "a INTEGER, b TEXT". This only works while no column definition
    // contains a parenthesis, because the first ')' ends the list.
    const QString inner = create.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    QStringList out;
    for (const QString &part : inner.split(QLatin1Char(',')))
        out << part.simplified();
    return out;
}

} // namespace

class StoresTest : public QObject
{
    Q_OBJECT

private slots:
    // Lists keep entry order and filter by type exactly.
    void employeesOfATypeInEntryOrder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("names");
        // The seeded employee comes first and is of this type. The two added ones follow in the
        // order they were added, with 王五 left out because his type differs.
        QTest::newRow("收款人") << QStringLiteral("收款人") << QStringList{"管理员", "张三", "李四"};
        QTest::newRow("抄表人") << QStringLiteral("抄表人") << QStringList{"王五"};
        // A type that no employee has gives an empty list rather than an error.
        QTest::newRow("none") << QStringLiteral("会计") << QStringList{};
    }
    void employeesOfATypeInEntryOrder()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, names);
        TestDatabase db;
        addEmployee("张三", "zs", "收款人");
        addEmployee("王五", "ww", "抄表人");
        addEmployee("李四", "ls", "收款人");
        QCOMPARE(Employees::namesOfType(DemoDM(), type), names);
        // codes() lists every employee in entry order, whatever their type, starting with the
        // seeded one.
        QCOMPARE(Employees::codes(DemoDM()), (QStringList{Schema::kFirstEmployeeCode, "zs", "ww", "ls"}));
        QCOMPARE(column(Employees::openList(DemoDM()), "zgxm"), (QStringList{"管理员", "张三", "王五", "李四"}));
        QVERIFY(Employees::listIsOpen(DemoDM()));
    }

    void codeExistsIgnoresCase_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("exists");
        QTest::newRow("same") << QStringLiteral("zs") << true;
        QTest::newRow("upper") << QStringLiteral("ZS") << true;
        // A prefix of a stored code does not count, so the match is on the whole code.
        QTest::newRow("prefix") << QStringLiteral("z") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void codeExistsIgnoresCase()
    {
        QFETCH(QString, code);
        QFETCH(bool, exists);
        TestDatabase db;
        addEmployee("张三", "zs", "收款人");
        QCOMPARE(Employees::codeExists(DemoDM(), code), exists);
    }

    // The password is stored hashed; the check ignores case and the code's case.
    void passwordIsHashedAndChecked_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("matches");
        QTest::newRow("right") << QStringLiteral("zs") << QStringLiteral("Geheim1") << true;
        QTest::newRow("case") << QStringLiteral("ZS") << QStringLiteral("gEHEIM1") << true;
        QTest::newRow("wrong") << QStringLiteral("zs") << QStringLiteral("Geheim2") << false;
        QTest::newRow("empty") << QStringLiteral("zs") << QString() << false;
        // The seeded employee's default password is refused for zs, which shows the check compares
        // against that one code's own hash.
        QTest::newRow("other's") << QStringLiteral("zs") << Schema::kDefaultPassword << false;
        // A code with no employee gives false rather than an error.
        QTest::newRow("no code") << QStringLiteral("xx") << QStringLiteral("Geheim1") << false;
    }
    void passwordIsHashedAndChecked()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(bool, matches);
        TestDatabase db;
        addEmployee("张三", "zs", "收款人", "Geheim1");
        QSqlQueryModel *list = Employees::openList(DemoDM());
        // Row 0 is the seeded employee, so row 1 is zs. The mm field must hold the hashed form,
        // not "Geheim1".
        QVERIFY(Passwords::isHashed(list->record(1).value("mm").toString()));
        QCOMPARE(Employees::passwordMatches(DemoDM(), code, password), matches);
    }

    void setPasswordChangesOnlyThatEmployee()
    {
        TestDatabase db;
        addEmployee("张三", "zs", "收款人", "old");
        Employees::setPassword(DemoDM(), "zs", "new");
        QVERIFY(Employees::passwordMatches(DemoDM(), "zs", "new"));
        QVERIFY(!Employees::passwordMatches(DemoDM(), "zs", "old"));
        // The seeded employee still accepts the default password, which shows setPassword touched
        // only the zs row.
        QVERIFY(Employees::passwordMatches(DemoDM(), Schema::kFirstEmployeeCode, Schema::kDefaultPassword));
    }

    // By name every row of it goes; by iid only the one row.
    void removeByNameOrById()
    {
        TestDatabase db;
        addEmployee("张三", "zs", "收款人");
        // A second row with the same name but a different code and type, so the removal by name
        // must take both.
        addEmployee("张三", "zs2", "抄表人");
        addEmployee("李四", "ls", "收款人");
        addEmployee("李四", "ls2", "收款人");
        Employees::removeByName(DemoDM(), "张三");
        QCOMPARE(Employees::codes(DemoDM()), (QStringList{Schema::kFirstEmployeeCode, "ls", "ls2"}));
        // After 张三's rows are gone, row 0 is the seeded employee and row 1 is ls, so removing by
        // this iid must leave ls2 alone.
        const qint64 iid = Employees::openList(DemoDM())->record(1).value("iid").toLongLong();
        Employees::remove(DemoDM(), iid);
        QCOMPARE(Employees::codes(DemoDM()), (QStringList{Schema::kFirstEmployeeCode, "ls2"}));
    }

    // Saving a new name adds it with its initials; a known name updates
    // every row of it and adds none.
    void saveHousehold_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("initials");
        QTest::newRow("two new") << QStringList{"张三", "李四"} << QStringList{"101", "102"} << QStringList{"zs", "ls"};
        // The second save of 张三 updates the first row instead of adding one, and its number
        // becomes 201.
        QTest::newRow("same name twice") << QStringList{"张三", "张三"} << QStringList{"101", "201"} << QStringList{"zs"};
        // Names match without regard to case, so "ABC" updates the "Abc" row. The initials stay
        // "Abc", the name as it was first saved.
        QTest::newRow("name case") << QStringList{"Abc", "ABC"} << QStringList{"1", "2"} << QStringList{"Abc"};
    }
    void saveHousehold()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, initials);
        TestDatabase db;
        for (int i = 0; i < names.size(); ++i)
            Households::save(DemoDM(), numbers[i], names[i], "温州");
        QSqlQueryModel *list = Households::openList(DemoDM());
        QCOMPARE(column(list, "hmpy"), initials);
        // One row per distinct name, which shows that no save of a known name added a row.
        QCOMPARE(list->rowCount(), int(initials.size()));
        // The last number saved for a name is the one kept.
        QCOMPARE(column(list, "hh").last(), numbers.last());
        QCOMPARE(column(list, "cmc").last(), QStringLiteral("温州"));
    }

    void receiptCountsByTable()
    {
        TestDatabase db;
        ReceiptRow row;
        row.lbmc = ReceiptTerms::kCategory;
        row.bhmc = "张三";
        // Two current receipts for the same household, serials 1 and 2, both of the receipt
        // category.
        for (const char *sjxh : {"1", "2"}) {
            row.sjxh = sjxh;
            Receipts::insert(DemoDM(), row);
        }
        // The history table is written by plain SQL, so counts.history has exactly one row to
        // find.
        DemoDM().qup.run(QStringLiteral("insert into P_ORDERDBAK(sjxh, lbmc, bhmc) values('3', :lbmc, '张三')"),
                         {{"lbmc", ReceiptTerms::kCategory}});
        const Households::ReceiptCounts counts = Households::receiptCounts(DemoDM(), "张三");
        QCOMPARE(counts.current, 2);
        QCOMPARE(counts.history, 1);
        const Households::ReceiptCounts none = Households::receiptCounts(DemoDM(), "李四");
        // A household with no receipts gives zero in both tables.
        QCOMPARE(none.current + none.history, 0);
    }

    void removeHouseholdById()
    {
        TestDatabase db;
        Households::save(DemoDM(), "1", "张三", "温州");
        Households::save(DemoDM(), "2", "李四", "温州");
        // Row 0 is 张三, the first one saved, so only 李四 should remain.
        const qint64 iid = Households::openList(DemoDM())->record(0).value("iid").toLongLong();
        Households::remove(DemoDM(), iid);
        QCOMPARE(column(Households::openList(DemoDM()), "hm"), QStringList{"李四"});
    }

    // A new file declares its receipt tables column for column as the files
    // already stored do (types, key and letter-case rule alike).
    void newReceiptTablesAreDeclaredAsStoredOnes()
    {
        TestDatabase db;
        // sqlite_master exists only in SQLite, so the stored declarations can only be read there.
        if (EngineSql::onServer())
            QSKIP("the declarations of files already stored are SQLite's; a server's columns are checked against the column list");
        for (const QString &table : {Receipts::kCurrentTable, Receipts::kHistoryTable, Receipts::kDeletedTable}) {
            TNamedQuery &q = DemoDM().qcx;
            // The same query object is reused for each table, so it is closed after every read.
            q.openWith(QStringLiteral("select sql from sqlite_master where type='table' and name= :n"), {{"n", table}});
            QVERIFY(!q.isEmpty());
            const QString stored = q.value("sql").toString();
            q.close();
            // SQLite keeps the CREATE TABLE text as it was written. This prefix therefore pins the
            // table name and the single space before the parenthesis.
            QVERIFY2(stored.startsWith(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (")), qPrintable(stored));
            // The constant is wrapped in parentheses so that definitions() cuts both texts the
            // same way.
            QCOMPARE(definitions(stored), definitions(QStringLiteral("(%1)").arg(QLatin1String(kStoredReceiptColumns))));
        }
    }

    void otherListsOpen()
    {
        TestDatabase db;
        Households::openOtherLists(DemoDM());
        for (TNamedQuery *q : {&DemoDM().qbz, &DemoDM().qspdw, &DemoDM().qdw, &DemoDM().qlb})
            QVERIFY2(q->isOpen(), qPrintable(q->name()));
        // The category list's current row holds the receipt category.
        QCOMPARE(DemoDM().qlb.value("lbmc").toString(), ReceiptTerms::kCategory);
    }
};

// No widgets are involved, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(StoresTest)
#include "test_stores.moc"
