// A household's account at the desk: what an act pays and where the rest
// goes, and the account over a sequence of acts checked after each step
// against plain sums over the rows the program wrote.
#include "common/apperror.h"
#include "data/accountstore.h"
#include "data/billingstore.h"
#include "data/demodm.h"
#include "data/paymentstore.h"
#include "data/receiptbook.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QTest>

namespace {

// Category name shared by every bill here; a bill's key is its serial and this category.
const QString kCat = QStringLiteral("销售单");
const QString kHousehold = QStringLiteral("张三");

// Inserts one unpaid bill for a household dated the first of its month; with archived set the row
// is copied into P_ORDERDBAK and removed from P_ORDERD, as if already moved into the history.
void storeBill(const QString &sjxh, const QString &nf, const QString &yf, double cost, bool archived = false,
               const QString &hm = kHousehold)
{
    ReceiptRow row;
    row.sjxh = sjxh;
    row.lbmc = kCat;
    row.cmc = QStringLiteral("东区");
    row.bhh = QStringLiteral("A01");
    row.bhmc = hm;
    row.nf = nf;
    row.yf = yf;
    row.cost = cost;
    row.fkzt = ReceiptTerms::kUnpaid;
    row.rq = nf + QLatin1Char('-') + yf + QStringLiteral("-01");
    Receipts::insert(DemoDM(), row);
    if (archived) {
        // The same bind is reused for the copy and the delete, and the copy must run first or the
        // row is lost.
        const TNamedQuery::Binds key{{"sjxh", sjxh}};
        DemoDM().qup.run(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD where sjxh= :sjxh"), key);
        DemoDM().qup.run(QStringLiteral("delete from P_ORDERD where sjxh= :sjxh"), key);
    }
}

// Builds the "serial|category" key that PayOrder keys and Plan parts use; planSplitsTheMoney cuts
// it back to the serial.
QString key(const QString &sjxh)
{
    return sjxh + QLatin1Char('|') + kCat;
}

// Stored amounts are decimals in yuan; qRound64 turns, for example, 80.0 into 8000 without
// truncation error.
qint64 centsOf(const QVariant &v)
{
    return qRound64(v.toDouble() * 100);
}

// The reference: the balance is the sum of the balance's rows; what is owed
// is each bill above zero less every payment row of it.
qint64 refBalance()
{
    // coalesce makes a household with no balance rows give 0 instead of null.
    return centsOf(TestSql::value(QStringLiteral("select coalesce(sum(je), 0) from zhmx where hm = :hm"),
                                  {{"hm", kHousehold}}));
}

// Looks in both the current and history tables by default; a caller can pass only P_ORDERD to get
// what the current notices should show.
qint64 refOwed(const QList<const char *> &tables = {"P_ORDERD", "P_ORDERDBAK"})
{
    qint64 owed = 0;
    for (const char *table : tables) {
        const QVariantList bills = TestSql::column(
            QStringLiteral("select sjxh from %1 where bhmc = :hm and cost > 0").arg(QLatin1String(table)),
            {{"hm", kHousehold}});
        for (const QVariant &b : bills) {
            const qint64 cost = centsOf(TestSql::value(QStringLiteral("select cost from %1 where sjxh = :s").arg(QLatin1String(table)),
                                                       {{"s", b}}));
            // Payments are summed per serial and kCat regardless of which table the bill sits in,
            // so an archived bill still counts its payments.
            const qint64 paid = centsOf(TestSql::value(
                QStringLiteral("select coalesce(sum(je), 0) from skjlb where sjxh = :s and lbmc = :l"), {{"s", b}, {"l", kCat}}));
            owed += cost - paid;
        }
    }
    return owed;
}

QString state(const QString &sjxh)
{
    // The current table is checked first, so a serial present in both reports its current row.
    for (const char *table : {"P_ORDERD", "P_ORDERDBAK"}) {
        const QVariant v = TestSql::value(QStringLiteral("select fkzt from %1 where sjxh = :s").arg(QLatin1String(table)),
                                          {{"s", sjxh}});
        if (v.isValid())
            return v.toString();
    }
    return QStringLiteral("<none>");
}

// Every act in these tests happens in 2024; the hour allows two acts on one day to be ordered.
QDateTime at(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, 0));
}

// The office rule used below: 0.05 % a day from the 15th of the month after the bill.
AccountCalc::LateFeeRule daily5()
{
    AccountCalc::LateFeeRule rule;
    rule.kind = AccountCalc::LateFeeRule::Kind::Daily;
    rule.fromDay = 15;
    rule.perTenThousandPerDay = 5;
    return rule;
}

// Builds an in-memory bill with nothing paid yet, so cost and owed are the same; the month is
// zero-padded to two digits.
Accounts::Bill bill(const QString &sjxh, int year, int month, qint64 owed, qint64 fee = 0)
{
    Accounts::Bill b;
    b.sjxh = sjxh;
    b.lbmc = kCat;
    b.nf = QString::number(year);
    b.yf = QString::number(month).rightJustified(2, QLatin1Char('0'));
    b.costCents = owed;
    b.owedCents = owed;
    b.lateFeeCents = fee;
    return b;
}

// Runs an act and returns the AppError message it raised, or an empty string if it went through;
// other exception types are not caught.
QString refusalOf(const std::function<void()> &act)
{
    try {
        act();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    // What one act does: bills ticked, amount tendered, method, change kept;
    // the balance pays first, then the money, each oldest first, a bill's
    // late fee before it.
    void planSplitsTheMoney_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<qint64>("tendered");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("keepChange");
        // parts as "key:cents[b|m][f][s]" (balance or money, late fee, settles)
        QTest::addColumn<QString>("parts");
        QTest::addColumn<qint64>("change");
        QTest::addColumn<qint64>("toBalance");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("stillOwed");

        // Bills: 1 (2024-01, 100.00, fee 1.50), 2 (2024-02, 80.00), 3 (2024-03, 70.00)
        QTest::newRow("exact, cash") << qint64(0) << QStringList{"1", "2"} << qint64(18150) << "现金" << false
                                     << "1:150mf 1:10000ms 2:8000ms" << qint64(0) << qint64(0) << "" << qint64(0);
        QTest::newRow("cash with change") << qint64(0) << QStringList{"2"} << qint64(10000) << "现金" << false
                                          << "2:8000ms" << qint64(2000) << qint64(0) << "" << qint64(0);
        // Cash change of 2000 kept: it goes to the balance under the change-kept kind instead of
        // being handed back.
        QTest::newRow("change kept") << qint64(0) << QStringList{"2"} << qint64(10000) << "现金" << true
                                     << "2:8000ms" << qint64(0) << qint64(2000) << "找零结余" << qint64(0);
        // A transfer cannot give change, so the 3000 above the bill goes to the balance as a
        // prepayment.
        QTest::newRow("transfer above due") << qint64(0) << QStringList{"3"} << qint64(10000) << "银行转账" << false
                                            << "3:7000ms" << qint64(0) << qint64(3000) << "预存" << qint64(0);
        // Ticked out of order; bill 1 is older and goes first: fee 150, then 4850 of its 10000.
        // Still owed: 5150 of bill 1 plus 7000 of bill 3, 12150.
        QTest::newRow("partial, oldest first") << qint64(0) << QStringList{"3", "1"} << qint64(5000) << "微信" << false
                                               << "1:150mf 1:4850m" << qint64(0) << qint64(0) << "" << qint64(12150);
        QTest::newRow("balance pays all") << qint64(50000) << QStringList{"1", "2"} << qint64(0) << "现金" << false
                                          << "1:150bf 1:10000bs 2:8000bs" << qint64(0) << qint64(0) << "" << qint64(0);
        // Balance 9000 pays bill 1's fee and 8850 of the bill; the money then pays the remaining
        // 1150, which settles it, and then bill 2.
        QTest::newRow("balance, then money") << qint64(9000) << QStringList{"1", "2"} << qint64(9150) << "支付宝" << false
                                             << "1:150bf 1:8850b 1:1150ms 2:8000ms" << qint64(0) << qint64(0) << ""
                                             << qint64(0);
        // Nothing ticked: the whole amount is a prepayment.
        QTest::newRow("prepay while owing") << qint64(0) << QStringList{} << qint64(3000) << "现金" << false << ""
                                            << qint64(0) << qint64(3000) << "预存" << qint64(0);
        // No money and no balance: nothing is paid and bill 2's 8000 stays owed.
        QTest::newRow("nothing tendered") << qint64(0) << QStringList{"2"} << qint64(0) << "现金" << false << ""
                                          << qint64(0) << qint64(0) << "" << qint64(8000);
    }
    void planSplitsTheMoney()
    {
        QFETCH(qint64, balance);
        QFETCH(QStringList, ticked);
        QFETCH(qint64, tendered);
        QFETCH(QString, method);
        QFETCH(bool, keepChange);
        QFETCH(QString, parts);
        QFETCH(qint64, change);
        QFETCH(qint64, toBalance);
        QFETCH(QString, kind);
        QFETCH(qint64, stillOwed);

        Accounts::Account a;
        a.hm = kHousehold;
        // Same three bills for every row; only bill 1 carries a late fee.
        a.bills = {bill("1", 2024, 1, 10000, 150), bill("2", 2024, 2, 8000), bill("3", 2024, 3, 7000)};
        a.balanceCents = balance;
        Accounts::PayOrder order;
        order.hm = kHousehold;
        for (const QString &t : ticked)
            order.keys << key(t);
        order.tenderedCents = tendered;
        order.method = method;
        order.keepChange = keepChange;
        // plan only computes the split; nothing is written to the database.
        const Accounts::Plan p = Accounts::plan(a, order);

        QStringList got;
        for (const Accounts::Part &part : p.parts)
            got << QStringLiteral("%1:%2%3%4%5")
                       .arg(part.key.section(QLatin1Char('|'), 0, 0))
                       .arg(part.cents)
                       .arg(part.fromBalance ? "b" : "m", part.lateFee ? "f" : "", part.settles ? "s" : "");
        QCOMPARE(got.join(QLatin1Char(' ')), parts);
        QCOMPARE(p.changeCents, change);
        QCOMPARE(p.toBalanceCents, toBalance);
        QCOMPARE(p.toBalanceKind, kind);
        QCOMPARE(p.stillOwedCents, stillOwed);
        // Every cent is somewhere: tendered = money paid + to the balance + change.
        QCOMPARE(p.moneyCents + p.toBalanceCents + p.changeCents, tendered);
        qint64 sum = 0;
        for (const Accounts::Part &part : p.parts)
            sum += part.cents;
        // The parts are paid from two sources, money and balance, and together they must equal
        // what the parts add up to.
        QCOMPARE(sum, p.moneyCents + p.balanceUsedCents);
    }

    // The account over a month of acts: after each, the account shown, the
    // arrears list and the statement agree with the plain sums over the rows.
    void accountOverASequence()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("收款员甲"));
        const auto rule = daily5();
        QString step;
        // Checks the two reference sums against expected numbers first, then checks the account,
        // the arrears list, the current notices and the whole statement against those reference
        // sums. step names the stage in any failure message.
        const auto check = [&](qint64 balance, qint64 owed, qint64 fee, const QDate &today) {
            const Accounts::Account a = Accounts::load(DemoDM(), kHousehold, today, rule);
            QVERIFY2(refBalance() == balance, qPrintable(step));
            QVERIFY2(refOwed() == owed, qPrintable(step));
            QVERIFY2(a.balanceCents == refBalance(), qPrintable(step + QStringLiteral(": balance %1").arg(a.balanceCents)));
            QVERIFY2(a.billsCents == refOwed(), qPrintable(step + QStringLiteral(": owed %1").arg(a.billsCents)));
            QVERIFY2(a.lateFeeCents == fee, qPrintable(step + QStringLiteral(": fee %1").arg(a.lateFeeCents)));
            qint64 listed = 0;
            for (const auto &line : Payments::arrears(DemoDM(), {}).lines)
                if (line.bhmc == kHousehold)
                    listed += qRound64(line.sum * 100);
            QVERIFY2(listed == refOwed(), qPrintable(step + QStringLiteral(": arrears list %1").arg(listed)));
            // The month's notices (current bills) ask for what is still owed.
            qint64 noticed = 0;
            for (const Billing::OwedBill &b : Billing::owedBills(DemoDM(), {}, {}))
                if (b.row.bhmc == kHousehold)
                    noticed += qRound64(b.row.cost * 100) - qRound64(b.paid * 100);
            // Notices only cover current bills, so the archived bill 1 is left out of this
            // comparison.
            QVERIFY2(noticed == refOwed({"P_ORDERD"}), qPrintable(step + QStringLiteral(": notices %1").arg(noticed)));
            const Accounts::Statement s = Accounts::statement(DemoDM(), kHousehold, QDate(), QDate());
            // An open statement ends at balance minus what is owed.
            QVERIFY2(s.closingCents == refBalance() - refOwed(),
                     qPrintable(step + QStringLiteral(": statement %1").arg(s.closingCents)));
        };
        const auto pay = [](QStringList keys, qint64 tendered, const QString &method, const QDateTime &when,
                            bool keep = false) {
            Accounts::PayOrder o{kHousehold, keys, tendered, method, keep, when};
            return Accounts::pay(DemoDM(), o);
        };

        step = QStringLiteral("two bills");
        // Bill 1 goes straight to the history table, so every later check also covers archived
        // bills.
        storeBill("00000001", "2024", "01", 100, true);   // one of them already in the history
        storeBill("00000002", "2024", "02", 80);
        check(0, 18000, 0, QDate(2024, 2, 1));

        step = QStringLiteral("partial payment");
        // 12000 cash for 18000 owed: bill 1's 10000 in full and 2000 towards bill 2, leaving 6000.
        const auto first = pay({key("00000001"), key("00000002")}, 12000, QStringLiteral("现金"), at(2, 10));
        QCOMPARE(first.plan.changeCents, qint64(0));
        QCOMPARE(state("00000001"), ReceiptTerms::kPaid);
        QCOMPARE(state("00000002"), ReceiptTerms::kPartlyPaid);
        check(0, 6000, 0, QDate(2024, 2, 10));
        // What the receipts print as received.
        const auto whole = Payments::received(DemoDM(), "00000001", kCat);
        const auto part = Payments::received(DemoDM(), "00000002", kCat);
        QVERIFY(whole && part);
        QCOMPARE(whole->je, 100.0);
        QVERIFY(whole->whole);
        QCOMPARE(part->je, 20.0);
        QVERIFY(!part->whole);
        QCOMPARE(part->skr, QStringLiteral("收款员甲"));
        QCOMPARE(part->skfs, QStringList{QStringLiteral("现金")});
        QCOMPARE(part->sksj, QStringLiteral("2024-02-10 10:00:00"));

        step = QStringLiteral("prepayment");
        pay({}, 5000, QStringLiteral("微信"), at(2, 12));
        check(5000, 6000, 0, QDate(2024, 2, 12));

        step = QStringLiteral("a third bill, paid from the balance");
        storeBill("00000003", "2024", "03", 70);
        // The 5000 balance and 2000 cash together settle the 7000 bill, so the balance goes back
        // to 0 and only bill 2's 6000 stays owed.
        const auto third = pay({key("00000003")}, 2000, QStringLiteral("现金"), at(3, 14));
        QCOMPARE(third.plan.balanceUsedCents, qint64(5000));
        QCOMPARE(state("00000003"), ReceiptTerms::kPaid);
        QCOMPARE(state("00000002"), ReceiptTerms::kPartlyPaid);
        check(0, 6000, 0, QDate(2024, 3, 14));

        // Bill 2 is February's, so its fee runs from 15 March; 6000 × 5 / 10000 = 3 cents a day.
        step = QStringLiteral("a late fee");
        // 60.00 owed from 15 March to 20 April, 37 days at 万分之5: 1.11.
        check(0, 6000, 111, QDate(2024, 4, 20));

        step = QStringLiteral("a waiver");
        {
            // The waiver is checked against the fee of the office's rule.
            AsOperator admin(QStringLiteral("管理员"), Operators::Role::Admin);
            // The rule is stored under the admin operator; the inner scope returns to the clerk
            // afterwards.
            Accounts::storeLateFeeRule(DemoDM(), rule);
        }
        // Still the clerk: a clerk is refused any waiver.
        QVERIFY(refusalOf([] {
                    Accounts::waive(DemoDM(), kHousehold, "00000002", kCat, 50, QStringLiteral("困难户"), at(4, 20));
                }).contains(QStringLiteral("不能减免")));
        {
            AsOperator finance(QStringLiteral("财务乙"), Operators::Role::Finance);
            QVERIFY(refusalOf([] {
                        // Finance asks for 112 when the fee is only 111, and is refused; 50 is
                        // then accepted, leaving 61.
                        Accounts::waive(DemoDM(), kHousehold, "00000002", kCat, 112, QStringLiteral("困难户"), at(4, 20));
                    }).contains(QStringLiteral("只有 1.11 元")));
            Accounts::waive(DemoDM(), kHousehold, "00000002", kCat, 50, QStringLiteral("困难户"), at(4, 20));
        }
        check(0, 6000, 61, QDate(2024, 4, 20));

        step = QStringLiteral("paid with the fee, change kept");
        // Cash 10000 for 6000 plus 61 fee, with change kept; 3939 goes to the balance.
        const auto last = pay({key("00000002")}, 10000, QStringLiteral("现金"), at(4, 20, 15), true);
        QCOMPARE(last.plan.toBalanceCents, qint64(10000 - 6061));
        QCOMPARE(last.plan.toBalanceKind, Accounts::kChangeKept);
        QCOMPARE(state("00000002"), ReceiptTerms::kPaid);
        check(3939, 0, 0, QDate(2024, 4, 20));

        step = QStringLiteral("the last act reversed");
        // An empty refusal means the act may be undone.
        QCOMPARE(Accounts::undoRefusal(DemoDM(), last.jyh, QDate(2024, 4, 20)), QString());
        Accounts::undo(DemoDM(), last.jyh, QStringLiteral("收错了户"), at(4, 20, 16));
        QCOMPARE(state("00000002"), ReceiptTerms::kPartlyPaid);
        // Undoing restores bill 2 to partly paid and the balance to 0; the waiver is a separate
        // act and stays, so the fee is still 61.
        check(0, 6000, 61, QDate(2024, 4, 20));
        // Once undone, the same act is refused a second time.
        QVERIFY(!Accounts::undoRefusal(DemoDM(), last.jyh, QDate(2024, 4, 20)).isEmpty());

        step = QStringLiteral("the prepayment cannot be reversed once spent");
        // third.jyh - 1 picks the prepayment, the act stored just before the third payment; its
        // money was spent by that payment.
        QVERIFY(Accounts::undoRefusal(DemoDM(), third.jyh - 1, QDate(2024, 2, 12)).contains(QStringLiteral("用掉")));

        // A period's statement: its opening is the account before it, each
        // line moves it by what came in less what was asked, and it ends
        // where the whole account stood at the period's end.
        const Accounts::Statement march = Accounts::statement(DemoDM(), kHousehold, QDate(2024, 3, 1), QDate(2024, 3, 31));
        // Open at the start, so its closing is the whole account up to 31 March.
        const Accounts::Statement upToMarch = Accounts::statement(DemoDM(), kHousehold, QDate(), QDate(2024, 3, 31));
        const Accounts::Statement beforeMarch = Accounts::statement(DemoDM(), kHousehold, QDate(), QDate(2024, 2, 29));
        QVERIFY(!march.lines.isEmpty());
        QCOMPARE(march.openingCents, beforeMarch.closingCents);
        qint64 moved = march.openingCents;
        for (const Accounts::StatementLine &l : march.lines) {
            // Dates are compared as "yyyy-MM-dd" strings, which sort in date order.
            QVERIFY2(l.when >= QStringLiteral("2024-03-01") && l.when < QStringLiteral("2024-04-01"), qPrintable(l.when));
            moved += l.receivedCents - l.chargeCents;
            QCOMPARE(l.netCents, moved);
        }
        QCOMPARE(march.closingCents, moved);
        QCOMPARE(march.closingCents, upToMarch.closingCents);

        // The day's takings count the money that came in, not the balance.
        const Payments::Takings spring = Payments::takings(DemoDM(), {QDate(2024, 3, 1), QDate(2024, 4, 30), {}});
        // Only money is counted: the balance used on 14 March is not, and 20 April's payment and
        // its reversal cancel out.
        QCOMPARE(qRound64(spring.total * 100), qint64(2000));   // 14 March: 20.00; 20 April: paid and reversed
    }

    // The month's billing pays the new bills out of the balances when the
    // office has it so: a bill the balance covers is paid, one it does not
    // is paid in part; a household without a balance, or an office without
    // the setting, leaves the bills unpaid.
    void newBillsFromTheBalance_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("states");     // 张三 (balance 50.00, bill 40.00), 李四 (30.00 of 70.00), 王五 (none)
        QTest::addColumn<qint64>("balanceLeft"); // 张三's
        // Reading of the states column: 张三's 50.00 pays the 40.00 bill and keeps 10.00; 李四's 30.00
        // goes to the 70.00 bill; 王五 has no balance.
        QTest::newRow("on") << true << "已付款 部分付款 未付款" << qint64(1000);
        QTest::newRow("off") << false << "未付款 未付款 未付款" << qint64(5000);
    }
    void newBillsFromTheBalance()
    {
        QFETCH(bool, on);
        QFETCH(QString, states);
        QFETCH(qint64, balanceLeft);
        TestDatabase db;
        AsOperator admin(QStringLiteral("管理员"), Operators::Role::Admin);
        // Stored as admin, since the setting belongs to the office.
        Accounts::storeBillsFromBalance(DemoDM(), on);
        // Prepayments made on 1 March, before the billing.
        Accounts::pay(DemoDM(), {kHousehold, {}, 5000, QStringLiteral("现金"), false, at(3, 1)});
        Accounts::pay(DemoDM(), {QStringLiteral("李四"), {}, 3000, QStringLiteral("现金"), false, at(3, 1)});
        QList<ReceiptRow> bills;
        for (const auto &[hm, cost] : {std::pair{kHousehold, 40.0}, std::pair{QStringLiteral("李四"), 70.0},
                                       std::pair{QStringLiteral("王五"), 20.0}}) {
            ReceiptRow row;
            row.lbmc = kCat;
            row.bhmc = hm;
            row.bhh = hm;
            row.cmc = QStringLiteral("东区");
            row.nf = QStringLiteral("2024");
            row.yf = QStringLiteral("03");
            row.rq = QStringLiteral("2024-03-25");
            row.cost = cost;
            row.fkzt = ReceiptTerms::kUnpaid;
            bills << row;
        }
        // Returns the new bills' serials in the order of the rows, so the states line up with the
        // column.
        const QStringList serials = Billing::storeBills(DemoDM(), bills);
        QStringList got;
        for (const QString &sjxh : serials)
            got << state(sjxh);
        QCOMPARE(got.join(QLatin1Char(' ')), states);
        QCOMPARE(refBalance(), balanceLeft);
        // 李四's whole 30.00 goes to the bill when the setting is on.
        QCOMPARE(Accounts::load(DemoDM(), QStringLiteral("李四"), QDate(2024, 3, 25)).balanceCents, on ? qint64(0) : qint64(3000));
        // No money came in with the bills.
        QCOMPARE(Payments::takings(DemoDM(), {QDate(2024, 3, 2), QDate::currentDate(), {}}).total, 0.0);
    }

    // What the desk refuses, with nothing stored.
    void refusals()
    {
        TestDatabase db;
        storeBill("00000001", "2024", "01", 100);
        // Counts rows in the balance, payment and transaction tables; a refused act must leave
        // this count unchanged.
        const auto rows = [] {
            return TestSql::value(QStringLiteral("select count(*) from zhmx")).toLongLong()
                + TestSql::value(QStringLiteral("select count(*) from skjlb")).toLongLong()
                + TestSql::value(QStringLiteral("select count(*) from skjyb")).toLongLong();
        };
        // Each case runs under its own role, and says is a fragment the refusal message must
        // contain.
        struct Case
        {
            const char *name;
            Operators::Role role;
            std::function<void()> act;
            const char *says;
        };
        const QList<Case> cases{
            {"negative amount", Operators::Role::Clerk,
             [] { Accounts::pay(DemoDM(), {kHousehold, {key("00000001")}, -1, QStringLiteral("现金"), false, at(3, 1)}); },
             "负数"},
            {"unknown method", Operators::Role::Clerk,
             [] { Accounts::pay(DemoDM(), {kHousehold, {key("00000001")}, 100, QStringLiteral("支票"), false, at(3, 1)}); },
             "无效"},
            {"finance takes no payment", Operators::Role::Finance,
             [] { Accounts::pay(DemoDM(), {kHousehold, {key("00000001")}, 100, QStringLiteral("现金"), false, at(3, 1)}); },
             "不能收款"},
            {"a bill not owed", Operators::Role::Clerk,
             [] { Accounts::pay(DemoDM(), {kHousehold, {key("00000009")}, 100, QStringLiteral("现金"), false, at(3, 1)}); },
             "不在欠费"},
            {"an empty prepayment", Operators::Role::Clerk,
             [] { Accounts::pay(DemoDM(), {kHousehold, {}, 0, QStringLiteral("现金"), false, at(3, 1)}); }, "预存的金额"},
            {"refund above the balance", Operators::Role::Finance,
             [] { Accounts::refund(DemoDM(), kHousehold, 1, QStringLiteral("现金"), QStringLiteral("搬走"), at(3, 1)); },
             "预存余额只有"},
            {"refund by a clerk", Operators::Role::Clerk,
             [] { Accounts::refund(DemoDM(), kHousehold, 1, QStringLiteral("现金"), QStringLiteral("搬走"), at(3, 1)); },
             "不能退还"},
            {"refund without a reason", Operators::Role::Finance,
             [] { Accounts::refund(DemoDM(), kHousehold, 1, QStringLiteral("现金"), QStringLiteral(" "), at(3, 1)); },
             "原因"},
            {"waiver of no fee", Operators::Role::Finance,
             [] { Accounts::waive(DemoDM(), kHousehold, "00000001", kCat, 1, QStringLiteral("困难"), at(3, 1)); },
             "没有滞纳金"},
        };
        for (const Case &c : cases) {
            // Scoped per case, so each act runs with that case's role only.
            AsOperator op(QStringLiteral("某人"), c.role);
            const qint64 before = rows();
            const QString said = refusalOf(c.act);
            QVERIFY2(said.contains(QString::fromUtf8(c.says)), qPrintable(QStringLiteral("%1: %2").arg(c.name, said)));
            // Nothing stored: the check runs before any write.
            QCOMPARE(rows(), before);
        }
    }

    // A bill paid in part cannot be reversed (红冲) for its whole amount; a
    // bill paid partly out of the balance and reversed gives that part back
    // to the balance.
    void reversalOfABillPaidFromTheBalance()
    {
        TestDatabase db;
        AsOperator clerk(QStringLiteral("收款员甲"), Operators::Role::Admin);
        // One 100.00 bill; adoptReceipts prepares the receipts so that ReceiptBook can reverse
        // them.
        storeBill("00000001", "2024", "01", 100);
        TestSql::adoptReceipts();
        Accounts::pay(DemoDM(), {kHousehold, {}, 3000, QStringLiteral("微信"), false, at(2, 1)});
        // 3000 from the balance and 5000 cash pay 8000 of the 10000, so the bill is only partly
        // paid.
        Accounts::pay(DemoDM(), {kHousehold, {key("00000001")}, 5000, QStringLiteral("现金"), false, at(2, 2)});
        QCOMPARE(state("00000001"), ReceiptTerms::kPartlyPaid);
        // A reversal is refused while the bill is partly paid.
        QVERIFY(ReceiptBook::reverseRefusal(DemoDM(), "00000001", kCat).contains(QStringLiteral("部分款项")));
        // 2000 more settles the bill: 3000 from the balance and 7000 in money.
        Accounts::pay(DemoDM(), {kHousehold, {key("00000001")}, 2000, QStringLiteral("现金"), false, at(2, 3)});
        QCOMPARE(state("00000001"), ReceiptTerms::kPaid);
        ReceiptBook::reverse(DemoDM(), "00000001", kCat, QStringLiteral("读数错了"), at(2, 4));
        // The reversal gives the 3000 taken from the balance back to it and cancels the whole
        // bill, so nothing is owed.
        QCOMPARE(refBalance(), qint64(3000));
        QCOMPARE(refOwed(), qint64(0));
        const Accounts::Statement s = Accounts::statement(DemoDM(), kHousehold, QDate(), QDate());
        QCOMPARE(s.closingCents, qint64(3000));
        // The money refunded is the money taken: 70.00 in cash.
        const Payments::Takings day = Payments::takings(DemoDM(), {QDate(2024, 2, 4), QDate(2024, 2, 4), {}});
        // The cash refunded on 4 February is the 5000 + 2000 taken in money, shown as a negative
        // total.
        QCOMPARE(qRound64(day.total * 100), qint64(-7000));
    }
};

QTEST_GUILESS_MAIN(TestAccounts)
#include "test_accounts.moc"
