/*
 * Checks NaturalOrder with pairs that must compare as less, greater and equal, and with one sort
 * of a mixed list. Each digit run is expected to compare by its numeric value, not character by
 * character.
 */
#include "text/naturalorder.h"

#include <QTest>

class NaturalOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void orders_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        QTest::newRow("building before larger building") << "2-101" << "10-202";
        QTest::newRow("room by value") << "1-9" << "1-10";
        QTest::newRow("plain numbers") << "9" << "10";
        QTest::newRow("prefix first") << "1-1" << "1-1-1";
        QTest::newRow("letters after digits as text") << "1-101" << "A-101";
        // 0012 and 012 tie on the value 12, so the text decides, and the second characters '0' and
        // '1' put "0012" first.
        QTest::newRow("leading zeros are equal by value, then text") << "0012" << "012";
        QTest::newRow("leading zero not larger") << "09" << "10";
        QTest::newRow("chinese building") << "3栋2单元" << "3栋10单元";
        // These are 23-digit numbers, which is past the range of a 64-bit integer, and they must
        // still compare correctly.
        QTest::newRow("longer than 64 bits") << "99999999999999999999998" << "99999999999999999999999";
    }
    void orders()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QVERIFY(NaturalOrder::compare(before, after) < 0);
        QVERIFY(NaturalOrder::compare(after, before) > 0);
        QCOMPARE(NaturalOrder::compare(before, before), 0);
    }

    void sortsList()
    {
        QStringList numbers{"1-601", "10-202", "2-101", "1-10", "1-9", "10-1"};
        NaturalOrder::sort(numbers);
        QCOMPARE(numbers, (QStringList{"1-9", "1-10", "1-601", "2-101", "10-1", "10-202"}));
    }
};

QTEST_GUILESS_MAIN(NaturalOrderTest)
#include "test_naturalorder.moc"
