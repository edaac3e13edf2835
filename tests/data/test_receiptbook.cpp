// The receipt book without a window: voiding, reversing, reversing a
// payment, the register's states and the log's chain, and what each act
// refuses. A refusal leaves every table of the book as it was.
#include "common/apperror.h"
#include "data/billingstore.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptbook.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "data/sqlengine.h"
#include "enginesql.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>

namespace {

const QString kCat = ReceiptTerms::kCategory;
const QStringList kBookTables{QStringLiteral("P_ORDERD"), QStringLiteral("P_ORDERDBAK"), QStringLiteral("p_orderd_del"),
                              QStringLiteral("skjlb"),    QStringLiteral("bciidb"),      QStringLiteral("sjxhb"),
                              QStringLiteral("czrzb")};

QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

ReceiptRow bill(const QString &bhmc, const QString &yf, double cost)
{
    ReceiptRow row;
    row.lbmc = kCat;
    row.bhmc = bhmc;
    row.bhh = bhmc + QStringLiteral("-1");
    row.cmc = QStringLiteral("东区");
    row.nf = QStringLiteral("2024");
    row.yf = yf;
    row.cost = cost;
    row.jed = cost - 10;
    row.qtfy = 10;
    row.cjdl = 50;
    row.sccjd = 100;
    row.bccjd = 150;
    row.fkzt = ReceiptTerms::kUnpaid;
    row.rq = QStringLiteral("2024-03-01");
    return row;
}

// Three bills of March issued by the clerk 甲: 00000001 张三 87.70,
// 00000002 李四 50.00, 00000003 王五 20.00.
QStringList threeBills()
{
    AsOperator op(QStringLiteral("甲"));
    return Billing::storeBills(DemoDM(), {bill(QStringLiteral("张三"), QStringLiteral("03"), 87.70),
                                          bill(QStringLiteral("李四"), QStringLiteral("03"), 50.0),
                                          bill(QStringLiteral("王五"), QStringLiteral("03"), 20.0)});
}

QString stateOf(const QString &sjxh)
{
    const auto e = NumberRegister::entry(DemoDM(), sjxh, kCat);
    return e ? e->state : QStringLiteral("<none>");
}

qint64 count(const QString &sql)
{
    return TestSql::value(sql).toLongLong();
}

using Act = std::function<void()>;

} // namespace

Q_DECLARE_METATYPE(Act)

class ReceiptBookTest : public QObject
{
    Q_OBJECT

private slots:
    void voidKeepsTheReceiptAndItsNumber()
    {
        TestDatabase db;
        threeBills();
        AsOperator op(QStringLiteral("甲"));
        ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::Current, QStringLiteral("00000002"), kCat,
                                 QStringLiteral(" 抄表读数错误 "));
        QCOMPARE(count("select count(*) from P_ORDERD where sjxh='00000002'"), 0);
        QCOMPARE(count("select count(*) from p_orderd_del where sjxh='00000002' and bhmc='李四'"), 1);
        const auto e = NumberRegister::entry(DemoDM(), QStringLiteral("00000002"), kCat);
        QVERIFY(e);
        QCOMPARE(e->state, NumberRegister::kVoided);
        QCOMPARE(e->reason, QStringLiteral("抄表读数错误"));
        QCOMPARE(e->changedBy, QStringLiteral("甲"));
        QVERIFY(!e->changedAt.isEmpty());
        // The number is never given again; the month is open for a new bill.
        QCOMPARE(Serials::FreeSerial(DemoDM(), kCat), QStringLiteral("00000004"));
        QVERIFY(!NumberRegister::liveNumber(DemoDM(), kCat, QStringLiteral("李四"), QStringLiteral("2024"), QStringLiteral("03")));
        const QStringList again = Billing::storeBills(DemoDM(), {bill(QStringLiteral("李四"), QStringLiteral("03"), 55.0)});
        QCOMPARE(again, QStringList{QStringLiteral("00000004")});
        QVERIFY(EventLog::checkChain(DemoDM()).ok);
    }

    // A billing run reads the register once and stores its receipts in
    // groups: the numbers still go 1, 2, 3 ... past any number registered
    // already, each receipt has its register row (with the digest of the
    // receipt as stored) and its log row, and the counter ends at the last.
    void billingRunIssuesNumbersAsSavesDo()
    {
        TestDatabase db;
        threeBills();
        // A number above the counter that a file from before the register
        // holds: never given again.
        TestSql::exec(QStringLiteral("insert into bciidb(sjxh, lbmc, zt) values('00000005', :lbmc, :zt)"),
                      {{"lbmc", kCat}, {"zt", NumberRegister::kVoided}});
        QList<ReceiptRow> bills;
        for (int i = 1; i <= 250; ++i)
            bills << bill(QStringLiteral("住户%1").arg(i), QStringLiteral("04"), i + 0.5);
        AsOperator op(QStringLiteral("甲"));
        const QStringList serials = Billing::storeBills(DemoDM(), bills);
        QCOMPARE(serials.size(), 250);
        QCOMPARE(serials.first(), QStringLiteral("00000004"));
        QCOMPARE(serials[1], QStringLiteral("00000006"));
        QCOMPARE(serials.last(), QStringLiteral("00000254"));
        QCOMPARE(Serials::ReadCounter(DemoDM(), kCat), 254);
        for (int i = 0; i < serials.size(); ++i) {
            const std::optional<ReceiptRow> stored = Receipts::load(DemoDM(), serials[i], kCat);
            QVERIFY(stored);
            QCOMPARE(stored->bhmc, bills[i].bhmc);
            QCOMPARE(stored->cost, bills[i].cost);
            QCOMPARE(NumberRegister::liveNumber(DemoDM(), kCat, bills[i].bhmc, QStringLiteral("2024"), QStringLiteral("04")),
                     std::optional<QString>(serials[i]));
        }
        QCOMPARE(count("select count(*) from bciidb where zt = '已开' and nf = '2024' and yf = '04'"), 250);
        QCOMPARE(count("select count(*) from czrzb where lx = '开票'"), 253);
        // Every receipt's log row carries the digest of the receipt as stored.
        QVERIFY(EventLog::checkChain(DemoDM()).ok);
        QCOMPARE(count("select count(*) from czrzb l join P_ORDERD r on r.sjxh = l.sjxh where l.lx = '开票'"), 253);
        for (const QString &sjxh : {serials.first(), serials[137], serials.last()}) {
            const QString content = TestSql::value(QStringLiteral("select nr from czrzb where lx = '开票' and sjxh = :s"),
                                                   {{"s", sjxh}}).toString();
            QCOMPARE(EventLog::field(content, EventLog::kDigestField),
                     EventLog::receiptDigest(*Receipts::load(DemoDM(), sjxh, kCat)));
        }
        // The next save goes on from there.
        QCOMPARE(Serials::FreeSerial(DemoDM(), kCat), QStringLiteral("00000255"));
    }

    // A run that bills a household twice for one month, or one billed
    // already, stores nothing at all.
    void billingRunWithATakenMonthStoresNothing_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("twice in the run") << QStringLiteral("住户1");
        QTest::newRow("billed before") << QStringLiteral("张三");
    }

    void billingRunWithATakenMonthStoresNothing()
    {
        QFETCH(QString, second);
        TestDatabase db;
        threeBills();
        const QString before = EngineSql::contents(kBookTables);
        QList<ReceiptRow> bills;
        for (int i = 1; i <= 150; ++i)
            bills << bill(QStringLiteral("住户%1").arg(i), QStringLiteral("03"), 1);
        bills.insert(120, bill(second, QStringLiteral("03"), 2));
        AsOperator op(QStringLiteral("甲"));
        QString refused;
        try {
            Billing::storeBills(DemoDM(), bills);
        } catch (const AppError &e) {
            refused = e.message();
        }
        QVERIFY2(refused.startsWith(NumberRegister::periodTakenText(second, QStringLiteral("2024"), QStringLiteral("03"))),
                 qPrintable(refused));
        QCOMPARE(EngineSql::contents(kBookTables), before);
    }

    // Every refusal leaves the whole book byte for byte as it was.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("message");
        const auto asClerk = [](const QString &name, std::function<void()> f) {
            return Act([name, f] {
                AsOperator op(name);
                f();
            });
        };
        const auto asRole = [](Operators::Role role, std::function<void()> f) {
            return Act([role, f] {
                AsOperator op(QStringLiteral("某人"), role);
                f();
            });
        };
        const auto voidCurrent = [](const char *sjxh, const char *reason = "错") {
            return [=] {
                ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::Current, QLatin1String(sjxh), kCat,
                                         QString::fromUtf8(reason));
            };
        };
        QTest::newRow("void a paid receipt") << asClerk("甲", voidCurrent("00000001")) << "已收款，不能作废";
        QTest::newRow("void without a reason") << asClerk("甲", voidCurrent("00000002", "  ")) << "请填写作废原因";
        QTest::newRow("void another clerk's receipt") << asClerk("乙", voidCurrent("00000002")) << "不能作废其他人开具的收据";
        QTest::newRow("void as finance") << asRole(Operators::Role::Finance, voidCurrent("00000002")) << "不能作废";
        QTest::newRow("void a missing receipt") << asClerk("甲", voidCurrent("00000099")) << "找不到收据";
        QTest::newRow("reverse as a clerk")
            << asClerk("甲", [] { ReceiptBook::reverse(DemoDM(), "00000001", kCat, "错", at(6, 9)); }) << "不能红冲收据";
        QTest::newRow("reverse an unpaid receipt")
            << asRole(Operators::Role::Finance, [] { ReceiptBook::reverse(DemoDM(), "00000002", kCat, "错", at(6, 9)); })
            << "还没有收款";
        QTest::newRow("reverse without a reason")
            << asRole(Operators::Role::Finance, [] { ReceiptBook::reverse(DemoDM(), "00000001", kCat, " ", at(6, 9)); })
            << "请填写红冲原因";
        QTest::newRow("pay as finance")
            << asRole(Operators::Role::Finance, [] { Payments::pay(DemoDM(), "00000002", kCat, "现金", at(6, 9)); })
            << "不能收款";
        QTest::newRow("pay twice")
            << asClerk("甲", [] { Payments::pay(DemoDM(), "00000001", kCat, "现金", at(6, 9)); }) << "不能重复收款";
        QTest::newRow("undo another clerk's payment")
            << asClerk("乙", [] { Payments::undo(DemoDM(), 1, "错", at(5, 11)); }) << "只能撤销自己当天收的款";
        QTest::newRow("undo an earlier day's payment")
            << asClerk("甲", [] { Payments::undo(DemoDM(), 1, "错", at(6, 11)); }) << "只能撤销自己当天收的款";
        QTest::newRow("undo without a reason")
            << asRole(Operators::Role::Finance, [] { Payments::undo(DemoDM(), 1, "", at(6, 11)); }) << "请填写撤销收款的原因";
        QTest::newRow("bill as finance")
            << asRole(Operators::Role::Finance,
                      [] { Billing::storeBills(DemoDM(), {bill(QStringLiteral("赵六"), QStringLiteral("03"), 1)}); })
            << "不能出账";
        QTest::newRow("archive as finance")
            << asRole(Operators::Role::Finance, [] { Receipts::archiveAll(DemoDM()); }) << "不能转入历史单据";
        QTest::newRow("bill a month billed already")
            << asClerk("甲", [] { Billing::storeBills(DemoDM(), {bill(QStringLiteral("王五"), QStringLiteral("03"), 1)}); })
            << "已经有收据了";
    }
    void refusalsChangeNothing()
    {
        QFETCH(Act, act);
        QFETCH(QString, message);
        TestDatabase db;
        threeBills();
        PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000001"), kCat, QStringLiteral("微信"), at(5, 10));
        const QString before = EngineSql::contents(kBookTables);
        try {
            act();
            QFAIL("not refused");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(DemoDM().transactionDepth(), 0);
        QCOMPARE(EngineSql::contents(kBookTables), before);
    }

    // 红冲 of a paid receipt: a negative receipt under the next number, the
    // refund by the original's method, both numbers linked; the pair nets to
    // zero in the takings and the totals; the month is open again.
    void reversalNetsToZero()
    {
        TestDatabase db;
        threeBills();
        PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000001"), kCat, QStringLiteral("微信"), at(5, 10));
        ReceiptRow reversing;
        {
            AsOperator op(QStringLiteral("钱会计"), Operators::Role::Finance);
            reversing = ReceiptBook::reverse(DemoDM(), QStringLiteral("00000001"), kCat, QStringLiteral("户名错"), at(6, 9));
        }
        QCOMPARE(reversing.sjxh, QStringLiteral("00000004"));
        QCOMPARE(reversing.hcdh, QStringLiteral("00000001"));
        QCOMPARE(reversing.cost, -87.70);
        QCOMPARE(reversing.jed, -77.70);
        QCOMPARE(reversing.qtfy, -10.0);
        QCOMPARE(reversing.cjdl, -50.0);
        QCOMPARE(reversing.bccjd, 150.0);   // a reading is a position, not an amount
        QCOMPARE(reversing.czy, QStringLiteral("钱会计"));
        QCOMPARE(stateOf("00000001"), NumberRegister::kReversed);
        QCOMPARE(NumberRegister::entry(DemoDM(), "00000001", kCat)->linked, QStringLiteral("00000004"));
        QCOMPARE(stateOf("00000004"), NumberRegister::kReversing);
        QCOMPARE(NumberRegister::entry(DemoDM(), "00000004", kCat)->linked, QStringLiteral("00000001"));
        // The original receipt itself is unchanged.
        QCOMPARE(Receipts::load(DemoDM(), "00000001", kCat)->cost, 87.70);

        const Payments::Takings day5 = Payments::takings(DemoDM(), {QDate(2024, 3, 5), QDate(2024, 3, 5), {}});
        const Payments::Takings day6 = Payments::takings(DemoDM(), {QDate(2024, 3, 6), QDate(2024, 3, 6), {}});
        QCOMPARE(day5.total, 87.70);
        QCOMPARE(day6.total, -87.70);
        QCOMPARE(day6.byMethod.size(), 1);
        QCOMPARE(day6.byMethod[0].method, QStringLiteral("微信"));
        QCOMPARE(Payments::takings(DemoDM(), {QDate(2024, 3, 1), QDate(2024, 3, 31), {}}).total, 0.0);
        // The refund counts against the takings of the clerk who took the
        // money, and names the operator who made it.
        QCOMPARE(Payments::takings(DemoDM(), {QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("甲")}).total, 0.0);
        QCOMPARE(day6.rows.first().payment.czy, QStringLiteral("钱会计"));
        const Payments::Arrears arrears = Payments::arrears(DemoDM(), {});
        for (const auto &line : arrears.lines)
            QVERIFY2(line.bhmc != QStringLiteral("张三"), "the reversed pair is not owed");
        QCOMPARE(Receipts::currentTotal(DemoDM()), 70.0);   // 87.70 - 87.70 + 50 + 20

        // The reversed pair is final: no second reversal, no void, no payment.
        {
            AsOperator op(QStringLiteral("钱会计"), Operators::Role::Finance);
            QVERIFY(!ReceiptBook::reverseRefusal(DemoDM(), "00000001", kCat).isEmpty());
            QVERIFY(!ReceiptBook::reverseRefusal(DemoDM(), "00000004", kCat).isEmpty());
        }
        QVERIFY(!ReceiptBook::voidRefusal(DemoDM(), Receipts::Table::Current, "00000004", kCat).isEmpty());
        QVERIFY(!Payments::refusal(DemoDM(), "00000001", kCat).isEmpty());
        // A corrected receipt of the month is a normal new receipt.
        AsOperator op(QStringLiteral("甲"));
        QCOMPARE(Billing::storeBills(DemoDM(), {bill(QStringLiteral("张三"), QStringLiteral("03"), 80.0)}),
                 QStringList{QStringLiteral("00000005")});
        QVERIFY(EventLog::checkChain(DemoDM()).ok);
    }

    // 撤销收款: a negative row by the same method on its own day; the bill is
    // owed again; the original row is untouched; the bill can be paid again.
    void paymentReversal()
    {
        TestDatabase db;
        threeBills();
        PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000002"), kCat, QStringLiteral("支付宝"), at(5, 10));
        const qint64 iid = Payments::paymentOf(DemoDM(), "00000002", kCat)->iid;
        const auto rowText = [iid] {
            QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
            if (!q.exec(QStringLiteral("select sksj, skr, skfs, je, yid, fkxh from skjlb where iid = %1").arg(iid)) || !q.next())
                return QString();
            // The amount as a number: the engines give it back as a double or as exact text.
            return QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               QString::number(q.value(3).toDouble()),
                               q.value(4).isNull() ? QStringLiteral("-") : q.value(4).toString(), q.value(5).toString()}
                .join(QLatin1Char('|'));
        };
        const QString original = rowText();
        QCOMPARE(original, QStringLiteral("2024-03-05 10:00:00|甲|支付宝|50|-|1"));
        {
            AsOperator op(QStringLiteral("钱会计"), Operators::Role::Finance);
            const Payments::Payment r = Payments::undo(DemoDM(), iid, QStringLiteral("收错户"), at(6, 9));
            QCOMPARE(r.je, -50.0);
            QCOMPARE(r.skfs, QStringLiteral("支付宝"));
            QCOMPARE(r.skr, QStringLiteral("甲"));   // it counts against the takings of whoever took the money
            QCOMPARE(r.czy, QStringLiteral("钱会计"));
            QCOMPARE(r.yid, iid);
        }
        QCOMPARE(rowText(), original);
        QCOMPARE(TestSql::value("select fkzt from P_ORDERD where sjxh='00000002'").toString(), ReceiptTerms::kUnpaid);
        QVERIFY(!Payments::paymentOf(DemoDM(), "00000002", kCat));
        QCOMPARE(Payments::takings(DemoDM(), {QDate(2024, 3, 5), QDate(2024, 3, 5), {}}).total, 50.0);
        QCOMPARE(Payments::takings(DemoDM(), {QDate(2024, 3, 6), QDate(2024, 3, 6), {}}).total, -50.0);
        QCOMPARE(Payments::takings(DemoDM(), {QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("甲")}).total, 0.0);
        QVERIFY(Payments::undoRefusal(DemoDM(), iid, QDate(2024, 3, 6)).contains(QStringLiteral("已经撤销")));
        // Owed again, and paid again: a second payment of the receipt.
        QCOMPARE(Payments::arrears(DemoDM(), {}).count, 3);
        PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000002"), kCat, QStringLiteral("现金"), at(7, 9));
        QCOMPARE(Payments::paymentOf(DemoDM(), "00000002", kCat)->skfs, QStringLiteral("现金"));
        QCOMPARE(Payments::takings(DemoDM(), {QDate(2024, 3, 1), QDate(2024, 3, 31), {}}).total, 50.0);
        // The clerk who took a payment reverses it himself the same day.
        const qint64 again = Payments::paymentOf(DemoDM(), "00000002", kCat)->iid;
        AsOperator clerk(QStringLiteral("甲"));
        QCOMPARE(Payments::undoRefusal(DemoDM(), again, QDate(2024, 3, 7)), QString());
    }

    // Numbers skipped on the way are accounted for; one far ahead is a slip;
    // a number once registered is never registered again.
    void registerAccountsForEveryNumber()
    {
        TestDatabase db;
        ReceiptRow row = bill(QStringLiteral("张三"), QStringLiteral("03"), 10);
        row.sjxh = QStringLiteral("00000004");
        Receipts::insert(DemoDM(), row);
        NumberRegister::issue(DemoDM(), *Receipts::load(DemoDM(), row.sjxh, kCat));
        for (const char *skipped : {"00000001", "00000002", "00000003"}) {
            QCOMPARE(stateOf(QLatin1String(skipped)), NumberRegister::kVoided);
            QVERIFY(NumberRegister::entry(DemoDM(), QLatin1String(skipped), kCat)->reason.contains(QStringLiteral("跳号")));
        }
        QCOMPARE(Serials::ReadCounter(DemoDM(), kCat), 4);

        ReceiptRow far = bill(QStringLiteral("李四"), QStringLiteral("03"), 10);
        far.sjxh = QStringLiteral("00009999");
        QVERIFY_THROWS_EXCEPTION(AppError, NumberRegister::issue(DemoDM(), far));
        // One number, one spelling: "5" is not issued beside 00000005.
        ReceiptRow spelled = bill(QStringLiteral("王五"), QStringLiteral("03"), 10);
        spelled.sjxh = QStringLiteral("5");
        QVERIFY_THROWS_EXCEPTION(AppError, NumberRegister::issue(DemoDM(), spelled));
        QVERIFY_THROWS_EXCEPTION(AppError, NumberRegister::issue(DemoDM(), *Receipts::load(DemoDM(), "00000004", kCat)));
        QCOMPARE(count("select count(*) from bciidb"), 4);

        // The database itself keeps one live receipt per household and month.
        QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
        QVERIFY(!q.exec(QStringLiteral("insert into bciidb(sjxh, lbmc, zt, bhmc, nf, yf) values('00000005', '%1', '%2',"
                                       " '张三', '2024', '03')").arg(kCat, NumberRegister::kIssued)));
        QVERIFY2(SqlEngine::isUniqueViolation(q.lastError()), qPrintable(q.lastError().text()));
    }

    // Receipts written before the register are taken in with their state;
    // a household's month goes to one of them even when the old tables
    // hold two receipts of it: the current one before the history's, then
    // the lowest number. Taken in once only.
    void takingInGivesAMonthOneLiveReceipt()
    {
        TestDatabase db;
        const auto put = [](const char *table, const char *sjxh, const char *bhmc) {
            TestSql::exec(QStringLiteral("insert into %1(sjxh, lbmc, bhmc, nf, yf, cost, fkzt, rq)"
                                         " values(:s, :l, :b, '2024', '02', 10, :u, '2024-02-01')")
                              .arg(QLatin1String(table)),
                          {{"s", QLatin1String(sjxh)}, {"l", kCat}, {"b", QString::fromUtf8(bhmc)}, {"u", ReceiptTerms::kUnpaid}});
        };
        put("P_ORDERDBAK", "00000001", "张三");
        put("P_ORDERD", "00000002", "张三");
        put("P_ORDERD", "00000003", "李四");
        put("P_ORDERDBAK", "00000005", "王五");
        put("P_ORDERDBAK", "00000004", "王五");
        TestSql::adoptReceipts();
        for (const char *sjxh : {"00000001", "00000002", "00000003", "00000004", "00000005"})
            QCOMPARE(stateOf(QLatin1String(sjxh)), NumberRegister::kIssued);
        const auto live = [](const char *bhmc) {
            return NumberRegister::liveNumber(DemoDM(), kCat, QString::fromUtf8(bhmc), QStringLiteral("2024"), QStringLiteral("02"))
                .value_or(QString());
        };
        QCOMPARE(live("张三"), QStringLiteral("00000002"));
        QCOMPARE(live("李四"), QStringLiteral("00000003"));
        QCOMPARE(live("王五"), QStringLiteral("00000004"));
        QCOMPARE(Serials::ReadCounter(DemoDM(), kCat), 5);
        QCOMPARE(NumberRegister::adopt(QSqlDatabase::database(TDemoDM::kConnectionName), QStringLiteral("测试")), 0);
        QCOMPARE(count("select count(*) from bciidb"), 5);
    }

    // The log: every act appends a row; a row changed, removed or put in
    // between afterwards is named by the check; the program's own
    // connection cannot change it.
    void logChainShowsTampering_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<qint64>("firstBad");
        QTest::newRow("content edited") << "update czrzb set nr = replace(nr, '87.70', '8.77') where xh = 4" << qint64(4);
        QTest::newRow("operator edited") << "update czrzb set czy = '别人' where xh = 2" << qint64(2);
        QTest::newRow("row removed") << "delete from czrzb where xh = 3" << qint64(4);
        QTest::newRow("hash recomputed without the rest")
            << "update czrzb set nr = 'x', hash = '0' where xh = 5" << qint64(5);
    }
    void logChainShowsTampering()
    {
        QFETCH(QString, tamper);
        QFETCH(qint64, firstBad);
        TestDatabase db;
        threeBills();
        PayAs(QStringLiteral("甲"), DemoDM(), QStringLiteral("00000001"), kCat, QStringLiteral("现金"), at(5, 10));
        {
            AsOperator op(QStringLiteral("甲"));
            ReceiptBook::voidReceipt(DemoDM(), Receipts::Table::Current, "00000003", kCat, QStringLiteral("重复"));
        }
        const EventLog::ChainCheck clean = EventLog::checkChain(DemoDM());
        QVERIFY2(clean.ok, qPrintable(clean.message));
        QCOMPARE(clean.rows, 5);   // three issues, a payment, a void
        QCOMPARE(TestSql::value("select nr from czrzb where xh = 4").toString().contains(QStringLiteral("87.70")), true);

        // Through the program's connection the log cannot be changed at all.
        QVERIFY_THROWS_EXCEPTION(AppError, TestSql::exec(tamper));
        // A tamperer drops the guards first.
        EngineSql::dropTrigger(QStringLiteral("czrzb_no_update"), QStringLiteral("czrzb"));
        EngineSql::dropTrigger(QStringLiteral("czrzb_no_delete"), QStringLiteral("czrzb"));
        TestSql::exec(tamper);
        const EventLog::ChainCheck check = EventLog::checkChain(DemoDM());
        QVERIFY(!check.ok);
        QCOMPARE(check.firstBad, firstBad);
        QVERIFY2(check.message.contains(QString::number(firstBad)), qPrintable(check.message));
    }

    // A receipt saved paid at the desk and its payment are one: when the
    // payment cannot be stored, neither is the receipt nor its number.
    void deskPaymentAndReceiptTogether()
    {
        TestDatabase db;
        EngineSql::refuseInserts(QStringLiteral("skjlb"), QStringLiteral("injected fault"));
        ReceiptRow row = bill(QStringLiteral("张三"), QStringLiteral("03"), 10);
        row.sjxh = QStringLiteral("00000001");
        AsOperator op(QStringLiteral("甲"));
        bool failed = false;
        try {
            DbTransaction tx;
            Receipts::insert(DemoDM(), row);
            NumberRegister::issue(DemoDM(), *Receipts::load(DemoDM(), row.sjxh, kCat));
            Payments::pay(DemoDM(), row.sjxh, kCat, QStringLiteral("现金"), at(5, 10));
            tx.commit();
        } catch (const AppError &e) {
            failed = e.message().contains(QStringLiteral("injected fault"));
        }
        QVERIFY(failed);
        QCOMPARE(count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(count("select count(*) from bciidb"), 0);
        QCOMPARE(count("select count(*) from czrzb"), 0);
        QCOMPARE(Serials::NextReceiptSerial(DemoDM(), kCat), QStringLiteral("00000001"));
    }
};

QTEST_GUILESS_MAIN(ReceiptBookTest)
#include "test_receiptbook.moc"
