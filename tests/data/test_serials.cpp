/*
 * Tests the receipt serial numbers of one category at a time. The helpers render numbers as
 * eight-digit text. NextReceiptSerial offers the counter plus one without writing. IssueSerial
 * registers a number in bciidb and moves that category's counter in sjxhb. RegisterSerial
 * registers without moving the counter, and FreeSerial passes over registered numbers. Each test
 * starts from its own fresh TestDatabase, so counters and register begin empty.
 */
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/serials.h"
#include "testdatabase.h"

#include <QTest>

namespace {

// Reads the first column of every row of sql as 64-bit integers, for the count checks below.
QList<qint64> column(const QString &sql)
{
    QList<qint64> out;
    for (const QVariant &v : TestSql::column(sql))
        out << v.toLongLong();
    return out;
}

const QString kCat = QStringLiteral("销售单");

} // namespace

class SerialsTest : public QObject
{
    Q_OBJECT

private slots:
    void serialText_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        // Numbers are zero-padded on the left to eight digits: 12 becomes "00000012".
        QTest::newRow("1") << qint64(1) << "00000001";
        QTest::newRow("12") << qint64(12) << "00000012";
        QTest::newRow("eight digits") << qint64(12345678) << "12345678";
        QTest::newRow("largest") << qint64(99999999) << "99999999";
        // Past 99999999 there is no eight-digit text, so the result is an empty string.
        QTest::newRow("nine digits") << qint64(100000000) << "";
    }
    void serialText()
    {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QCOMPARE(Serials::SerialText(number), text);
    }

    void freshDatabaseOffersOneThenTwo()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        QCOMPARE(Serials::NextReceiptSerial(dm, kCat), QStringLiteral("00000001"));
        QVERIFY(!Serials::IsSerialIssued(dm, QStringLiteral("00000001"), kCat));
        // Asking again writes nothing and offers the same number.
        QCOMPARE(Serials::NextReceiptSerial(dm, kCat), QStringLiteral("00000001"));

        Serials::IssueSerial(dm, QStringLiteral("00000001"), kCat);
        QVERIFY(Serials::IsSerialIssued(dm, QStringLiteral("00000001"), kCat));
        // A number issued under kCat does not count as issued under another category.
        QVERIFY(!Serials::IsSerialIssued(dm, QStringLiteral("00000001"), QStringLiteral("普通收据")));
        // The counter holds the last number issued, so the next offer is counter + 1 = 2.
        QCOMPARE(Serials::ReadCounter(dm, kCat), 1);
        QCOMPARE(Serials::NextReceiptSerial(dm, kCat), QStringLiteral("00000002"));

        // The counter follows the number issued; the register only grows.
        Serials::IssueSerial(dm, QStringLiteral("00000002"), kCat);
        QCOMPARE(Serials::NextReceiptSerial(dm, kCat), QStringLiteral("00000003"));
        QCOMPARE(column(QStringLiteral("select count(*) as v from bciidb")), QList<qint64>{2});
    }

    void categoryWithoutCounterRowGetsOne()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        const QString other = QStringLiteral("普通收据");
        // A category never used before starts at 1, as kCat does.
        QCOMPARE(Serials::NextReceiptSerial(dm, other), QStringLiteral("00000001"));
        Serials::IssueSerial(dm, QStringLiteral("00000001"), other);
        QCOMPARE(Serials::NextReceiptSerial(dm, other), QStringLiteral("00000002"));
        Serials::IssueSerial(dm, QStringLiteral("00000002"), other);
        QCOMPARE(Serials::NextReceiptSerial(dm, other), QStringLiteral("00000003"));
        // Two issues in the new category leave sjxhb with two rows.
        QCOMPARE(column(QStringLiteral("select count(*) as v from sjxhb")), QList<qint64>{2});
        // The other category is untouched.
        QCOMPARE(Serials::NextReceiptSerial(dm, kCat), QStringLiteral("00000001"));
    }

    void serialThatIsNotANumberWritesNothing()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        // An empty serial and one with a letter both throw AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, Serials::IssueSerial(dm, QString(), kCat));
        QVERIFY_THROWS_EXCEPTION(AppError, Serials::IssueSerial(dm, QStringLiteral("12a"), kCat));
        // Neither failed issue registers a number or moves the counter.
        QCOMPARE(column(QStringLiteral("select count(*) as v from bciidb")), QList<qint64>{0});
        QCOMPARE(Serials::ReadCounter(dm, kCat), 0);
    }

    void freeSerialSkipsIssuedNumbers()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        QCOMPARE(Serials::FreeSerial(dm, kCat), QStringLiteral("00000001"));
        // Issuing 3 sets the counter to 3, so the search starts at 4.
        Serials::IssueSerial(dm, QStringLiteral("00000003"), kCat);
        // Numbers past the counter that are already registered are passed over.
        Serials::RegisterSerial(dm, QStringLiteral("00000004"), kCat);
        Serials::RegisterSerial(dm, QStringLiteral("00000005"), kCat);
        // 4 and 5 are taken in the register, so the first free number is 6.
        QCOMPARE(Serials::FreeSerial(dm, kCat), QStringLiteral("00000006"));
        // Another category's register does not count; asking writes nothing.
        QCOMPARE(Serials::FreeSerial(dm, QStringLiteral("普通收据")), QStringLiteral("00000001"));
        QCOMPARE(Serials::FreeSerial(dm, kCat), QStringLiteral("00000006"));
        // Three registrations: 3, 4 and 5. Neither FreeSerial call added one.
        QCOMPARE(column(QStringLiteral("select count(*) as v from bciidb")), QList<qint64>{3});
    }

    void freeSerialPastTheLastNumberThrows()
    {
        TestDatabase db;
        TDemoDM &dm = *db.dm;
        // The counter is now 99999998 and 99999999 is registered. The only candidate left is
        // 100000000, which has no eight-digit text.
        Serials::IssueSerial(dm, QStringLiteral("99999998"), kCat);
        Serials::RegisterSerial(dm, QStringLiteral("99999999"), kCat);
        try {
            Serials::FreeSerial(dm, kCat);
            QFAIL("no error past the last number");
        } catch (const AppError &e) {
            // The error carries the fixed kSerialsUsedUp message rather than an empty serial.
            QCOMPARE(e.message(), Serials::kSerialsUsedUp);
        }
    }
};

QTEST_GUILESS_MAIN(SerialsTest)
#include "test_serials.moc"
