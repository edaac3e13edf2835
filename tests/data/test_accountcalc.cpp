// The desk's arithmetic of a household's account: a payment split over the
// bills oldest first to the cent, the rest to the balance; the late fee by
// the office's rule.
#include "common/apperror.h"
#include "data/accountcalc.h"

#include <QTest>

using AccountCalc::LateFeeRule;
using AccountCalc::Owed;

// Registers the types so QTest::addColumn and QFETCH can carry them through the data rows.
Q_DECLARE_METATYPE(QList<Owed>)
Q_DECLARE_METATYPE(LateFeeRule)

class AccountCalcTest : public QObject
{
    Q_OBJECT

private slots:
    // Each Owed row is key, year, month and amount in cents; the list is deliberately out of date
    // order, so the allocator must sort it.
    void allocate_data()
    {
        QTest::addColumn<QList<Owed>>("owed");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("shares");   // key:cents[*] ..., * = settled
        QTest::addColumn<qint64>("balance");
        // B is the March bill of 120.50 and A the February bill of 80.00; A is the older one even
        // though it is listed second.
        const QList<Owed> two{{"B", 2024, 3, 12050}, {"A", 2024, 2, 8000}};
        QTest::newRow("exactly what is owed") << two << qint64(20050) << "A:8000* B:12050*" << qint64(0);
        // 10000 cents: A takes 8000 and is settled, and the remaining 2000 goes to B, which stays
        // open.
        QTest::newRow("part: the older bill first") << two << qint64(10000) << "A:8000* B:2000" << qint64(0);
        // A single cent goes to the oldest bill; bills that get nothing are left out of the
        // shares.
        QTest::newRow("part of the oldest only") << two << qint64(1) << "A:1" << qint64(0);
        // 30000 - 8000 - 12050 = 9950 goes to the balance.
        QTest::newRow("more: the rest to the balance") << two << qint64(30000) << "A:8000* B:12050*" << qint64(9950);
        QTest::newRow("nothing owed: all to the balance") << QList<Owed>{} << qint64(5000) << "" << qint64(5000);
        QTest::newRow("nothing paid") << two << qint64(0) << "" << qint64(0);
        // 2023-12 sorts before 2024-01, so D is filled first: 100 to D, then 50 to N.
        QTest::newRow("year before month") << QList<Owed>{{"N", 2024, 1, 100}, {"D", 2023, 12, 100}} << qint64(150)
                                           << "D:100* N:50" << qint64(0);
        // Bills of the same year and month keep the order they were given in.
        QTest::newRow("one month: as given") << QList<Owed>{{"X", 2024, 5, 100}, {"Y", 2024, 5, 100}} << qint64(150)
                                             << "X:100* Y:50" << qint64(0);
        // A bill already owing zero gets no share, so the whole 100 goes to P.
        QTest::newRow("a settled bill is passed") << QList<Owed>{{"Z", 2024, 1, 0}, {"P", 2024, 2, 100}} << qint64(100)
                                                  << "P:100*" << qint64(0);
    }
    // Rebuilds the shares in the same "key:cents*" form as the data column, then checks that the
    // shares plus the balance part add up to the payment.
    void allocate()
    {
        QFETCH(QList<Owed>, owed);
        QFETCH(qint64, paid);
        QFETCH(QString, shares);
        QFETCH(qint64, balance);
        const AccountCalc::Split split = AccountCalc::allocate(owed, paid);
        QStringList got;
        qint64 sum = split.toBalance;
        for (const AccountCalc::Share &s : split.shares) {
            got << QStringLiteral("%1:%2%3").arg(s.key).arg(s.cents).arg(s.settles ? "*" : "");
            sum += s.cents;
        }
        QCOMPARE(got.join(QLatin1Char(' ')), shares);
        QCOMPARE(split.toBalance, balance);
        QCOMPARE(sum, paid);   // not a cent more or less than was paid
    }

    void negativePaymentIsRefused()
    {
        // A negative payment raises AppError instead of giving a split.
        QVERIFY_THROWS_EXCEPTION(AppError, AccountCalc::allocate({{"A", 2024, 1, 100}}, -1));
    }

    void lateFee_data()
    {
        QTest::addColumn<LateFeeRule>("rule");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<qint64>("owed");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<qint64>("fee");
        // Fixed rule: a flat 10.00 from the 15th of the month after the bill's month.
        LateFeeRule fixed;
        fixed.kind = LateFeeRule::Kind::Fixed;
        fixed.fromDay = 15;
        fixed.fixedCents = 1000;
        // Daily rule: 5 per ten thousand of the amount owed for each day, counted from the 15th of
        // the following month.
        LateFeeRule daily;
        daily.kind = LateFeeRule::Kind::Daily;
        daily.fromDay = 15;
        daily.perTenThousandPerDay = 5;   // 万分之五
        // Same daily rate, but the fee never goes above 3.00.
        LateFeeRule capped = daily;
        capped.capCents = 300;
        // fromDay 31 shows how a due day beyond the month's end is handled.
        LateFeeRule lastDay = fixed;
        lastDay.fromDay = 31;
        // A default-constructed rule charges nothing however late the bill is.
        QTest::newRow("off") << LateFeeRule{} << 2024 << 3 << qint64(10000) << QDate(2024, 12, 1) << qint64(0);
        // March's bill is due from 15 April, so 14 April is still free.
        QTest::newRow("fixed, the day before") << fixed << 2024 << 3 << qint64(10000) << QDate(2024, 4, 14) << qint64(0);
        QTest::newRow("fixed, the first day") << fixed << 2024 << 3 << qint64(10000) << QDate(2024, 4, 15) << qint64(1000);
        QTest::newRow("fixed, months later") << fixed << 2024 << 3 << qint64(10000) << QDate(2025, 1, 1) << qint64(1000);
        // With nothing owed there is no fee even though the day is long past.
        QTest::newRow("nothing owed") << fixed << 2024 << 3 << qint64(0) << QDate(2025, 1, 1) << qint64(0);
        // 100.00 owed, 0.05% a day: 5 cents a day.
        QTest::newRow("daily, first day") << daily << 2024 << 3 << qint64(10000) << QDate(2024, 4, 15) << qint64(5);
        // 15 to 24 April counts both ends, so 10 days at 5 cents gives 50.
        QTest::newRow("daily, ten days") << daily << 2024 << 3 << qint64(10000) << QDate(2024, 4, 24) << qint64(50);
        // 123.45 × 0.0005 × 3 = 0.185175: 19 cents, half up.
        QTest::newRow("daily, rounded") << daily << 2024 << 3 << qint64(12345) << QDate(2024, 4, 17) << qint64(19);
        // About 260 days at 5 cents would be far above 300, so the cap applies.
        QTest::newRow("daily, capped") << capped << 2024 << 3 << qint64(10000) << QDate(2024, 12, 31) << qint64(300);
        // The month after December rolls into the next year: due from 15 January 2025, one day, 5
        // cents.
        QTest::newRow("December's bill: January") << daily << 2024 << 12 << qint64(10000) << QDate(2025, 1, 15) << qint64(5);
        // February 2024 has 29 days, so day 31 becomes the 29th and the fee is charged on it.
        QTest::newRow("day 31 in February: its last") << lastDay << 2024 << 1 << qint64(100) << QDate(2024, 2, 29) << qint64(1000);
        // In 2023 day 31 becomes 28 February, so the 27th is still before it.
        QTest::newRow("day 31 in February, before") << lastDay << 2023 << 1 << qint64(100) << QDate(2023, 2, 27) << qint64(0);
        // Month 13 is not a valid month and gives no fee.
        QTest::newRow("no month") << fixed << 2024 << 13 << qint64(100) << QDate(2030, 1, 1) << qint64(0);
    }
    void lateFee()
    {
        QFETCH(LateFeeRule, rule);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(qint64, owed);
        QFETCH(QDate, today);
        QFETCH(qint64, fee);
        QCOMPARE(AccountCalc::lateFee(rule, year, month, owed, today), fee);
    }
};

QTEST_GUILESS_MAIN(AccountCalcTest)
#include "test_accountcalc.moc"
