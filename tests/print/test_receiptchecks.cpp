// The named checks of a receipt on the entry screen: each finds its own
// fault and no other, and a preview or print runs all of them in order.
#include "printfixture.h"
#include "text/textlimits.h"

#include <QtTest>
#include <functional>

using namespace PrintFixture;
using Spoil = std::function<void(ShownReceipt &)>;
// Registers the check enum and the spoiling function, so they can be used as QFETCH columns.
Q_DECLARE_METATYPE(ReceiptCheckName)
Q_DECLARE_METATYPE(Spoil)

class TestReceiptChecks : public QObject
{
    Q_OBJECT

private slots:
    void eachCheckFindsItsFault_data()
    {
        QTest::addColumn<ReceiptCheckName>("name");
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        using N = ReceiptCheckName;
        // Adds one data row; an empty focus means the failed check points to no field.
        auto row = [](const char *tag, N name, Spoil spoil, const QString &message, const QString &focus = {}) {
            QTest::newRow(tag) << name << spoil << message << focus;
        };
        row("no date", N::DateGiven, [](ShownReceipt &d) { d.setText("Edit1", {}); }, "单据日期不能为空！");
        row("no area", N::AreaGiven, [](ShownReceipt &d) { d.setText("edit2", {}); }, "区域不能为空！");
        row("no total", N::TotalGiven, [](ShownReceipt &d) { d.setText("Edit35", {}); }, "没有金额！");
        row("no name", N::NameGiven, [](ShownReceipt &d) { d.setText("edit41", {}); }, "户名信息填写不完整！");
        row("no such day", N::DateReadable, [](ShownReceipt &d) { d.setText("Edit1", "2024-02-30"); }, "日期格式不对！");
        row("date with a time", N::DateReadable, [](ShownReceipt &d) { d.setText("Edit1", "2024-02-03 25:00"); }, "日期格式不对！");
        row("no reading", N::ReadingGiven, [](ShownReceipt &d) { d.setText("Edit21", {}); }, "本月抄表数不能为空！", "Edit21");
        row("no last reading", N::LastReadingGiven, [](ShownReceipt &d) { d.setText("Edit22", {}); }, "上月抄表数不能为空！",
            "Edit22");
        row("no usage", N::UsageGiven, [](ShownReceipt &d) { d.setText("Edit27", {}); }, "用量不能为空！", "Edit27");
        row("no price", N::PriceGiven, [](ShownReceipt &d) { d.setText("Edit28", {}); }, "单价不能为空！", "Edit28");
        // The water check reports no message, only the first empty water field as its focus.
        row("no water reading", N::WaterGiven, [](ShownReceipt &d) { d.setText("Edit30", {}); }, {}, "Edit30");
        row("no last water reading", N::WaterGiven, [](ShownReceipt &d) { d.setText("Edit31", {}); }, {}, "Edit31");
        row("no water usage", N::WaterGiven, [](ShownReceipt &d) { d.setText("Edit32", {}); }, {}, "Edit32");
        // With two water fields empty, the focus goes to Edit31, the first in order, not Edit32.
        row("the first empty water field", N::WaterGiven, [](ShownReceipt &d) { d.setText("Edit31", {}); d.setText("Edit32", {}); },
            {}, "Edit31");
        // The month must be exactly two characters: "3" and "003" both fail.
        row("one-digit month", N::MonthForm, [](ShownReceipt &d) { d.setText("cbyf", "3"); }, "电费月份格式不对长度应为2位比如01");
        row("three-digit month", N::MonthForm, [](ShownReceipt &d) { d.setText("cbyf", "003"); },
            "电费月份格式不对长度应为2位比如01");
    }
    void eachCheckFindsItsFault()
    {
        QFETCH(ReceiptCheckName, name);
        QFETCH(Spoil, spoil);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const ShownReceipt good = sampleReceipt();
        // The sample passes this check first, so the failure below comes from the spoiled field
        // alone.
        QVERIFY(RunReceiptCheck(name, good).passed);
        ShownReceipt bad = good;
        spoil(bad);
        const ReceiptCheck c = RunReceiptCheck(name, bad);
        QVERIFY(!c.passed);
        QCOMPARE(c.message, message);
        QCOMPARE(c.focusName(), focus);
        // No other check minds this fault (but an empty date cannot be read
        // either), so the print stops at this one.
        for (const ReceiptCheckName other : PrintChecks())
            if (other != name && !(name == ReceiptCheckName::DateGiven && other == ReceiptCheckName::DateReadable))
                QVERIFY2(RunReceiptCheck(other, bad).passed, qPrintable(QString::number(int(other))));
        // The print check stops at its first failure. Since no other check fails, this check's
        // message and focus come back; an empty date also fails DateReadable, but DateGiven comes
        // first.
        const ReceiptCheck printed = CheckReceiptForPrint(bad);
        QCOMPARE(printed.passed, false);
        QCOMPARE(printed.message, message);
        QCOMPARE(printed.focusName(), focus);
    }

    // The save's own checks: each stops a save of a new receipt; a changed
    // receipt may keep a negative usage and a year of another length.
    void saveChecksFindTheirFaults_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("newOnly");
        const QString negative = QStringLiteral("用量为负数不能保存");
        // Negative usage has no focus field and stops only a new receipt; the last column marks
        // this.
        QTest::newRow("negative electricity usage") << "Edit27" << "-1" << negative << "" << true;
        QTest::newRow("negative water usage") << "Edit32" << "-0.5" << negative << "" << true;
        // Characters outside GBK stop new and changed receipts alike, and the focus goes to the
        // offending field.
        QTest::newRow("payee outside GBK") << "cbskr" << "李😀" << OutsideGbkMessage("收款人", "😀") << "cbskr" << false;
        QTest::newRow("reader outside GBK") << "cbcbr" << "王🙂" << OutsideGbkMessage("抄表人", "🙂") << "cbcbr"
                                            << false;
        QTest::newRow("five-digit year") << "Edit4" << "20245" << "电费年份格式不对长度应为4位比如2011" << "" << true;
    }
    void saveChecksFindTheirFaults()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, newOnly);
        ShownReceipt d = sampleReceipt();
        // The sample passes the save checks for a new receipt, so any failure comes from the one
        // field changed.
        QVERIFY(RunReceiptChecks(SaveChecks(true), d).passed);
        d.setText(field, text);
        const ReceiptCheck c = RunReceiptChecks(SaveChecks(true), d);
        QVERIFY(!c.passed);
        QCOMPARE(c.message, message);
        QCOMPARE(c.focusName(), focus);
        // For a changed receipt the save passes exactly when the fault applies to new receipts
        // only.
        QCOMPARE(RunReceiptChecks(SaveChecks(false), d).passed, newOnly);
        // A preview or print does not mind.
        QVERIFY(CheckReceiptForPrint(d).passed);
    }

    void printRunsEveryCheckOnceInItsOrder()
    {
        using N = ReceiptCheckName;
        QCOMPARE(PrintChecks(), (QList<N>{N::DateGiven, N::AreaGiven, N::TotalGiven, N::NameGiven, N::DateReadable,
                                          N::ReadingGiven, N::LastReadingGiven, N::UsageGiven, N::PriceGiven,
                                          N::WaterGiven, N::MonthForm}));
        // The first failure in the order given wins.
        ShownReceipt d = sampleReceipt();
        d.setText("Edit22", {});
        d.setText("cbyf", "3");
        // Both faults are present. With MonthForm first, its failure, which has no focus, wins;
        // with LastReadingGiven first, Edit22 is the focus.
        QCOMPARE(RunReceiptChecks({N::MonthForm, N::LastReadingGiven}, d).focusName(), QString());
        QCOMPARE(RunReceiptChecks({N::LastReadingGiven, N::MonthForm}, d).focusName(), QStringLiteral("Edit22"));
        // An empty list of checks passes.
        QVERIFY(RunReceiptChecks({}, d).passed);
    }
};

QTEST_GUILESS_MAIN(TestReceiptChecks)
#include "test_receiptchecks.moc"
