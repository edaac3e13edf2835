// What each role may not do is refused by the stores themselves, not only by
// the screens: driven directly, as another program or a screen that forgot
// its gate would, each refusal leaves every table as it was, and the same act
// by a role that may do it goes through (so the refusal is the role's).
#include "common/apperror.h"
#include "data/billingstore.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptbook.h"
#include "data/receiptsave.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "enginesql.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QTest>
#include <functional>

namespace {

using Role = Operators::Role;
using Act = std::function<void(TDemoDM &)>;

// Every receipt, payment and act here uses this category, so the acts find the rows makeBook
// created.
const QString kCat = ReceiptTerms::kCategory;
// A fixed time passed to every payment and undo, so the clerk's same-day rule does not depend on
// when the test runs.
const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 0));

// Inserts an unpaid receipt by SQL for the given issuer; bhmc also fills bhh, and the cost and
// area are fixed.
void insertReceipt(const QString &sjxh, const QString &issuer, const QString &bhmc, const QString &yf)
{
    TestSql::exec(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, cmc, bhh, bhmc, nf, yf, rq, fkzt, cost, skr)"
                                 " values(:s, :l, '东区', :h, :m, '2024', :y, '2024-03-01', :u, 50, :k)"),
                  {{"s", sjxh}, {"l", kCat}, {"h", bhmc}, {"m", bhmc}, {"y", yf}, {"u", ReceiptTerms::kUnpaid}, {"k", issuer}});
}

// Receipts of clerk 甲: 00000001 unpaid, 00000002 paid by him yesterday,
// 00000003 paid by him today; the payments' keys are those of skjlb.
struct Book
{
    qint64 paidYesterday = 0;
    qint64 paidToday = 0;
};

Book makeBook()
{
    Employees::add(DemoDM(), {QStringLiteral("甲"), QStringLiteral("jia"), QStringLiteral("收款人"), QStringLiteral("pw"),
                              Role::Clerk});
    insertReceipt(QStringLiteral("00000001"), QStringLiteral("甲"), QStringLiteral("张三"), QStringLiteral("01"));
    insertReceipt(QStringLiteral("00000002"), QStringLiteral("甲"), QStringLiteral("李四"), QStringLiteral("01"));
    insertReceipt(QStringLiteral("00000003"), QStringLiteral("甲"), QStringLiteral("王五"), QStringLiteral("01"));
    TestSql::adoptReceipts();
    Book b;
    // One payment a day before kNow and one at kNow give the two cases of the clerk's undo rule.
    b.paidYesterday = PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000002"), kCat, QStringLiteral("现金"),
                            kNow.addDays(-1)).iid;
    b.paidToday = PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000003"), kCat, QStringLiteral("微信"), kNow).iid;
    return b;
}

// A filled entry form, each value keyed by its control's object name; its receipt number differs
// from the three makeBook inserts.
ShownReceipt deskReceipt()
{
    ShownReceipt r;
    for (const auto &[field, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"edit41", "赵六"},   {"Edit20", "9-9"},   {"Edit1", "2024-03-20"}, {"Edit4", "2024"},
             {"cbyf", "03"},       {"Edit3", "00000009"}, {"edit2", "温州"},     {"cbcbr", "王五"},
             {"Edit21", "150"},    {"Edit22", "100"},   {"Edit27", "50"},        {"Edit28", "0.5"},
             {"Edit29", "25.00"},  {"Edit30", "35"},    {"Edit31", "20"},        {"Edit32", "15"},
             {"Edit33", "2"},      {"Edit34", "30.00"}, {"Edit8", "0"},          {"Edit24", "0"},
             {"Edit36", "5"},      {"Edit37", "100"},   {"Edit35", "160.00"},    {"cbskr", "李四"},
             {"cblb", "销售单"},   {"cbfk", "未付款"}})
        r.setText(QLatin1String(field), QString::fromUtf8(text));
    return r;
}

// One unpaid bill row for Billing::storeBills, in the same category and area as the book.
ReceiptRow bill()
{
    ReceiptRow row;
    row.lbmc = kCat;
    row.cmc = QStringLiteral("东区");
    row.bhh = QStringLiteral("B9");
    row.bhmc = QStringLiteral("钱七");
    row.nf = QStringLiteral("2024");
    row.yf = QStringLiteral("03");
    row.rq = QStringLiteral("2024-03-20");
    row.cost = 42;
    row.fkzt = ReceiptTerms::kUnpaid;
    return row;
}

// A name and role to act as, handed to AsOperator.
struct Who
{
    QString name;
    Role role;
};

} // namespace

// Registered so acts and Who values can serve as QTest data columns.
Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(Who)

class TestRoles : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a role that must be refused with one that may do the same act, so a refusal
    // can be attributed to the role alone.
    void storesRefuseWhatTheRoleMayNot_data()
    {
        QTest::addColumn<Who>("refused");
        QTest::addColumn<Who>("allowed");
        QTest::addColumn<QString>("message");   // part of the refusal
        QTest::addColumn<Act>("act");
        const Who clerk{QStringLiteral("乙"), Role::Clerk};       // another clerk than 甲
        const Who owner{QStringLiteral("甲"), Role::Clerk};
        const Who finance{QStringLiteral("会计"), Role::Finance};
        const Who admin{QStringLiteral("管理员"), Role::Admin};
        const QString roleRefusal = QStringLiteral("您的角色");

        const Act addEmployee = [](TDemoDM &dm) {
            Employees::add(dm, {QStringLiteral("新人"), QStringLiteral("xr"), QStringLiteral("收款人"), QStringLiteral("pw"),
                                Role::Clerk});
        };
        QTest::newRow("add an employee, clerk") << clerk << admin << roleRefusal << addEmployee;
        QTest::newRow("add an employee, finance") << finance << admin << roleRefusal << addEmployee;
        // The clerk tries to make his own code jia an administrator; an administrator may.
        QTest::newRow("make a clerk administrator, clerk")
            << owner << admin << roleRefusal
            << Act([](TDemoDM &dm) { Employees::setRole(dm, QStringLiteral("jia"), Role::Admin); });
        QTest::newRow("remove an employee, finance")
            << finance << admin << roleRefusal << Act([](TDemoDM &dm) { Employees::removeByName(dm, QStringLiteral("甲")); });
        QTest::newRow("pay, finance") << finance << owner << roleRefusal << Act([](TDemoDM &dm) {
            Payments::pay(dm, QStringLiteral("00000001"), kCat, QStringLiteral("现金"), kNow);
        });
        // A clerk other than the owner tries to undo the owner's payment made at kNow; the owner
        // himself may.
        QTest::newRow("undo another clerk's payment, clerk")
            << clerk << owner << QStringLiteral("收费员只能撤销自己当天收的款") << Act([](TDemoDM &dm) {
                   const qint64 iid = Payments::paymentOf(dm, QStringLiteral("00000003"), kCat)->iid;
                   Payments::undo(dm, iid, QStringLiteral("收错了"), kNow);
               });
        // The owner tries to undo his own payment from a day before kNow; finance may.
        QTest::newRow("undo an earlier day's payment, clerk")
            << owner << finance << QStringLiteral("收费员只能撤销自己当天收的款") << Act([](TDemoDM &dm) {
                   const qint64 iid = Payments::paymentOf(dm, QStringLiteral("00000002"), kCat)->iid;
                   Payments::undo(dm, iid, QStringLiteral("收错了"), kNow);
               });
        QTest::newRow("reverse, clerk") << owner << finance << roleRefusal << Act([](TDemoDM &dm) {
            ReceiptBook::reverse(dm, QStringLiteral("00000002"), kCat, QStringLiteral("金额错"), kNow);
        });
        QTest::newRow("void another clerk's receipt, clerk") << clerk << owner << roleRefusal << Act([](TDemoDM &dm) {
            ReceiptBook::voidReceipt(dm, Receipts::Table::Current, QStringLiteral("00000001"), kCat, QStringLiteral("写错"));
        });
        // A result other than Stored is turned into an AppError, so it is caught and compared like
        // the other refusals.
        QTest::newRow("save a new receipt, finance") << finance << clerk << roleRefusal << Act([](TDemoDM &dm) {
            const ReceiptSave::Outcome out = ReceiptSave::saveNew(dm, deskReceipt(), {});
            if (out.result != ReceiptSave::Outcome::Result::Stored)
                throw AppError(out.message);
        });
        QTest::newRow("store bills, finance")
            << finance << clerk << roleRefusal << Act([](TDemoDM &dm) { Billing::storeBills(dm, {bill()}); });
        // Every role may reprint (Operators::allows): no role to refuse there.
    }
    void storesRefuseWhatTheRoleMayNot()
    {
        QFETCH(Who, refused);
        QFETCH(Who, allowed);
        QFETCH(QString, message);
        QFETCH(Act, act);
        TestDatabase db;
        makeBook();
        // Taken after the book is built, so the comparison covers every row of every table the act
        // could touch.
        const QString before = EngineSql::contents();
        {
            AsOperator as(refused.name, refused.role);
            QString thrown;
            try {
                // If the act throws nothing, thrown stays empty and the contains check fails,
                // printing the empty refusal.
                act(DemoDM());
            } catch (const AppError &e) {
                thrown = e.message();
            }
            QVERIFY2(thrown.contains(message), qPrintable(QStringLiteral("refusal: \"%1\"").arg(thrown)));
        }
        // The refused act must not have changed any row.
        QCOMPARE(EngineSql::contents(), before);
        // The same act by a role that may do it changes the books.
        {
            AsOperator as(allowed.name, allowed.role);
            // Outside any try, so the allowed role is expected to raise no AppError.
            act(DemoDM());
        }
        // A change here shows the refused act had real work to do, so its refusal came from the
        // role.
        QVERIFY(EngineSql::contents() != before);
    }
};

QTEST_GUILESS_MAIN(TestRoles)
#include "test_roles.moc"
