/*
 * Tests the number and date text helpers: reading and writing floating-point text, rounding money
 * to two decimals, parsing dates with a two-digit-year window tied to a settable today, and
 * building month labels. A failed read is checked two ways. The Try function must return false,
 * and the throwing function must raise a TextError whose message quotes the rejected text.
 */
#include "text/texterror.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QTest>

// Registered so the month-padding enum can be used as a QTest data column.
Q_DECLARE_METATYPE(DateText::MonthDigits)

class NumTextTest : public QObject
{
    Q_OBJECT

private slots:
    void readsNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "50" << 50.0;
        QTest::newRow("decimal") << "52.2" << 52.2;
        QTest::newRow("blanks") << "  3.5 " << 3.5;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "7." << 7.0;
        QTest::newRow("negative") << "-1.25" << -1.25;
        QTest::newRow("exponent") << "1.5E3" << 1500.0;
    }
    void readsNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(TextToFloat(text), value);
    }

    void refusesNonNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
        QTest::newRow("two points") << "1.2.3";
        QTest::newRow("comma decimal") << "1,5";
        QTest::newRow("only point") << ".";
        QTest::newRow("overflow") << "1e999";
        QTest::newRow("inf") << "inf";
    }
    void refusesNonNumbers()
    {
        QFETCH(QString, text);
        double v = 42;
        // v starts at 42, so the test also shows that a failed read leaves the output untouched.
        QVERIFY(!TryTextToFloat(text, &v));
        QCOMPARE(v, 42.0);
        try {
            TextToFloat(text);
            QFAIL("no error for a text that is not a number");
        } catch (const TextError &e) {
            QCOMPARE(e.message(), QStringLiteral("“%1”不是有效的数值").arg(text));
        }
    }

    void writesGeneralForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("52.2") << 52.2 << "52.2";
        QTest::newRow("0") << 0.0 << "0";
        // Minus zero must print without a sign.
        QTest::newRow("minus zero") << -0.0 << "0";
        QTest::newRow("50") << 50.0 << "50";
        QTest::newRow("negative") << -3.5 << "-3.5";
        // 0.1 + 0.2 is 0.30000000000000004 in binary, yet it must print as 0.3. The 15-digit row
        // below must survive whole, so the output is rounded to fewer than 17 significant digits
        // but keeps at least 15.
        QTest::newRow("sum noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("15 digits") << 123456789012.345 << "123456789012.345";
    }
    void writesGeneralForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToText(value), text);
    }

    void formatsMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("money");
        // 2.675 and 1.005 are stored slightly below the half in binary, so rounding the binary
        // value would give 2.67 and 1.00. The expected 2.68 and 1.01 require rounding on the
        // decimal form.
        QTest::newRow("half up on decimal form") << 2.675 << "2.68";
        QTest::newRow("1.005") << 1.005 << "1.01";
        QTest::newRow("zero") << 0.0 << "0.00";
        // -0.001 rounds to zero and must print without a minus sign.
        QTest::newRow("small negative to zero") << -0.001 << "0.00";
        QTest::newRow("negative") << -2.675 << "-2.68";
        // 9.995 rounds up into the integer part, giving 10.00.
        QTest::newRow("carry") << 9.995 << "10.00";
        QTest::newRow("one decimal") << 12.5 << "12.50";
        QTest::newRow("whole") << 25.0 << "25.00";
        QTest::newRow("five cents") << 0.05 << "0.05";
        // 123456789.125 is exact in binary, so this row checks that a half still rounds up at
        // large magnitudes.
        QTest::newRow("large") << 123456789.125 << "123456789.13";
    }
    void formatsMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, money);
        QCOMPARE(FormatMoney(value), money);
    }

    void readsDates_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QDate t(2026, 6, 15);
        QTest::newRow("full") << t << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("single digits") << t << "2024-3-5" << QDate(2024, 3, 5);
        QTest::newRow("with time") << t << "2024-03-05 10:20:30" << QDate(2024, 3, 5);
        // Two-digit years: the hundred years starting 70 years back (1956-2055).
        QTest::newRow("window start") << t << "56-01-01" << QDate(1956, 1, 1);
        QTest::newRow("window end") << t << "55-12-31" << QDate(2055, 12, 31);
        // 2000 is a leap year, so 29 February is valid here only because 00 maps to 2000.
        QTest::newRow("00") << t << "00-02-29" << QDate(2000, 2, 29);
        QTest::newRow("99") << t << "99-1-1" << QDate(1999, 1, 1);
        // With today in 2030 the window is 1960 to 2059, so 59 maps to 2059 and 60 falls back to
        // 1960.
        QTest::newRow("window moves") << QDate(2030, 1, 1) << "59-1-1" << QDate(2059, 1, 1);
        QTest::newRow("window moves 2") << QDate(2030, 1, 1) << "60-1-1" << QDate(1960, 1, 1);
    }
    void readsDates()
    {
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        DateText::setToday(today);
        const QDate got = DateText::toDate(text);
        // The fixed today is cleared before the comparison, because a failing QCOMPARE returns
        // from the slot and would otherwise leave it set for later tests.
        DateText::setToday(QDate());
        QCOMPARE(got, date);
    }

    void refusesBadDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("slashes") << "2024/03/05";
        QTest::newRow("no 30 Feb") << "2024-02-30";
        QTest::newRow("no 29 Feb in common year") << "2023-02-29";
        QTest::newRow("month 13") << "2024-13-01";
        // A bad time rejects the whole text even though its date part is valid.
        QTest::newRow("bad time") << "2024-01-01 25:00";
        QTest::newRow("words") << "today";
    }
    void refusesBadDates()
    {
        QFETCH(QString, text);
        // nullptr is passed as the output, so only the success flag is checked here.
        QVERIFY(!DateText::tryToDateTime(text, nullptr));
        try {
            DateText::toDate(text);
            QFAIL("no error for a text that is not a date");
        } catch (const TextError &e) {
            QCOMPARE(e.message(), QStringLiteral("“%1”不是有效的日期").arg(text));
        }
    }

    void writesDates()
    {
        QCOMPARE(DateText::fromDate(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
        // An invalid date is written as an empty string.
        QCOMPARE(DateText::fromDate(QDate()), QString());
        // A datetime at midnight drops its time part, and any other time is written zero-padded.
        QCOMPARE(DateText::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))),
                 QStringLiteral("2024-03-05"));
        QCOMPARE(DateText::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7))),
                 QStringLiteral("2024-03-05 09:08:07"));
    }

    // A bill's month with and without the leading zero: the collection
    // lists show "2024年3月" for what notices print as "2024年03月", and
    // neither form touches a month that is not one.
    void writesMonths_data()
    {
        using D = DateText::MonthDigits;
        QTest::addColumn<QString>("month");
        QTest::addColumn<D>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored two digits, unpadded") << "03" << D::Unpadded << "2024年3月";
        QTest::newRow("one digit, unpadded") << "3" << D::Unpadded << "2024年3月";
        QTest::newRow("december, unpadded") << "12" << D::Unpadded << "2024年12月";
        QTest::newRow("padded") << "3" << D::Two << "2024年03月";
        QTest::newRow("spaces around") << " 7 " << D::Unpadded << "2024年7月";
        QTest::newRow("not a month, unpadded") << "13" << D::Unpadded << "2024年13月";
        QTest::newRow("zero, unpadded") << "00" << D::Unpadded << "2024年00月";
        QTest::newRow("not a number, unpadded") << "三" << D::Unpadded << "2024年三月";
        // An empty month leaves nothing between 年 and 月, even when padding is asked for.
        QTest::newRow("empty, padded") << "" << D::Two << "2024年月";
    }
    void writesMonths()
    {
        QFETCH(QString, month);
        QFETCH(DateText::MonthDigits, digits);
        QFETCH(QString, expected);
        QCOMPARE(DateText::monthText(QStringLiteral("2024"), month, digits), expected);
    }

    void todayCanBeFixed()
    {
        DateText::setToday(QDate(2001, 2, 3));
        QCOMPARE(DateText::today(), QDate(2001, 2, 3));
        // An invalid date clears the fixed value, after which today() follows the system date
        // again.
        DateText::setToday(QDate());
        QCOMPARE(DateText::today(), QDate::currentDate());
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(NumTextTest)
#include "test_numtext.moc"
