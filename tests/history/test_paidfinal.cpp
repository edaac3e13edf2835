// A paid receipt never changes, whichever way a clerk tries through the
// real window: each way is refused and leaves the receipt, its payment, the
// register and the deleted receipts as they were.
#include "historyfixture.h"

#include "data/eventlog.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "entry/currentreceipts.h"
#include "entry/entryfield.h"
#include "testoperators.h"

#include <QPushButton>
#include <QTest>
#include <functional>

using namespace history_test;

namespace {

// The receipt category used for every load, payment and payment lookup here, so each call
// addresses the same two receipts.
const QString kCat = ReceiptTerms::kCategory;
const QDateTime kPaidAt(QDate(2024, 3, 2), QTime(9, 30));

// Two paid receipts: 00000001 among the current ones, 00000002 in the
// history, each with its payment and its number in the register.
struct PaidBooks : Fixture
{
    // Puts one receipt among the current ones and one in the history, both marked unpaid. It then
    // takes them into the register and pays both, so each receipt is registered before its payment
    // is made.
    PaidBooks()
    {
        insert(QStringLiteral("P_ORDERD"), {"00000001", "甲", "2024", "03", "2024-03-01", 87.70});
        insert(QStringLiteral("P_ORDERDBAK"), {"00000002", "乙", "2024", "02", "2024-02-01", 56.30});
        exec(QStringLiteral("update P_ORDERD set fkzt = :u"), {{"u", ReceiptTerms::kUnpaid}});
        exec(QStringLiteral("update P_ORDERDBAK set fkzt = :u"), {{"u", ReceiptTerms::kUnpaid}});
        TestSql::adoptReceipts();
        for (const char *sjxh : {"00000001", "00000002"})
            PayAs(QStringLiteral("张收费"), DemoDM(), QLatin1String(sjxh), kCat, QStringLiteral("现金"), kPaidAt);
        window->currentReceipts()->OpenCurrentReceipts();
        // Drops whatever the setup showed, so the final check on what the clerk was told sees only
        // the dialogs raised by the way under test.
        dialogs.clear();
    }

    // The receipt's content, wherever it is (a restore may move it).
    QString digest(const QString &sjxh) const
    {
        // Looks in the current, history and deleted tables in that order and takes the first
        // match, so a receipt moved by a restore or a void is still found. One found nowhere
        // yields "<gone>", which makes a removal show up as a changed digest.
        for (Receipts::Table t : {Receipts::Table::Current, Receipts::Table::History, Receipts::Table::Deleted})
            if (const auto row = Receipts::load(DemoDM(), t, sjxh, kCat))
                return EventLog::receiptDigest(*row);
        return QStringLiteral("<gone>");
    }
    // What must not change: both receipts, the payments, the register, the
    // deleted receipts.
    QString books() const
    {
        // Joins both digests and a snapshot of the payment, register, deleted-receipt and number
        // tables with '|'. Comparing this one string before and after a way catches a change in
        // any of them.
        return digest(QStringLiteral("00000001")) + QLatin1Char('|') + digest(QStringLiteral("00000002"))
            + QLatin1Char('|')
            + TestSql::snapshot({QStringLiteral("skjlb"), QStringLiteral("bciidb"), QStringLiteral("p_orderd_del"),
                                 QStringLiteral("sjxhb")});
    }

    void loadCurrent() const
    {
        window->currentReceipts()->OpenCurrentReceipts();
        // This fixture holds a single current receipt, 00000001, so row 0 is always that one; the
        // double-click then opens it on the entry screen.
        window->entryTab()->receiptList()->setCurrentIndex(
            window->entryTab()->receiptList()->model()->index(0, 0));
        window->currentReceipts()->OrderDDbgDblClick();
    }
    void selectHistory(const QString &sjxh) const
    {
        query();
        // Runs the history query, then finds the row by receipt number rather than by position,
        // and fails with the number as the message if it is not listed.
        const int row = int(listed().indexOf(sjxh));
        QVERIFY2(row >= 0, qPrintable(sjxh));
        select(row);
    }
    void typeAmount(const char *field, const char *text) const
    {
        // Types into the entry screen's named field through setFieldText, as a clerk's edit would.
        control<TEntryField>(e(), field)->setFieldText(QString::fromUtf8(text));
    }
};

using Way = std::function<void(PaidBooks &)>;

} // namespace

// Lets QTest::addColumn and QFETCH carry a std::function as a data column.
Q_DECLARE_METATYPE(Way)

class TestPaidFinal : public QObject
{
    Q_OBJECT
private slots:
    void everyWayIsRefused_data()
    {
        QTest::addColumn<Way>("way");
        // Each row is one route to changing a paid receipt, driven through the real window. Where
        // the route may ask for a reason, dialogs.type supplies that answer before the action
        // runs.
        QTest::newRow("修改保存 of a loaded paid receipt") << Way([](PaidBooks &b) {
            b.loadCurrent();
            b.typeAmount("Edit37", "999");
            b.window->currentReceipts()->SpeedButton4Click();
        });
        QTest::newRow("payment state set by hand, then 修改保存") << Way([](PaidBooks &b) {
            b.loadCurrent();
            // Sets the payment state control to unpaid by hand, to show that the form's own state
            // cannot reopen a paid receipt.
            control<QComboBox>(b.e(), "cbfk")->setCurrentText(ReceiptTerms::kUnpaid);
            b.window->currentReceipts()->SpeedButton4Click();
        });
        QTest::newRow("作废 from the current list") << Way([](PaidBooks &b) {
            b.loadCurrent();
            b.dialogs.type(QStringLiteral("填错了"));
            b.window->currentReceipts()->SpeedButton3Click();
        });
        QTest::newRow("Ctrl+Delete on the current list") << Way([](PaidBooks &b) {
            b.loadCurrent();
            b.dialogs.type(QStringLiteral("填错了"));
            QTest::keyClick(b.window->entryTab()->receiptList(), Qt::Key_Delete, Qt::ControlModifier);
        });
        QTest::newRow("作废 from the history") << Way([](PaidBooks &b) {
            b.selectHistory(QStringLiteral("00000002"));
            b.dialogs.type(QStringLiteral("填错了"));
            control<QPushButton>(b.f(), "SpeedButton23")->click();
        });
        QTest::newRow("Ctrl+Delete on the history list") << Way([](PaidBooks &b) {
            b.selectHistory(QStringLiteral("00000002"));
            b.dialogs.type(QStringLiteral("填错了"));
            QTest::keyClick(control<QTableView>(b.f(), "DBGrid5"), Qt::Key_Delete, Qt::ControlModifier);
        });
        // Restores the paid history receipt to the entry screen, then changes both an amount and
        // the payment state before saving.
        QTest::newRow("restored from the history, then 修改保存") << Way([](PaidBooks &b) {
            b.selectHistory(QStringLiteral("00000002"));
            control<QPushButton>(b.f(), "SpeedButton5")->click();
            b.typeAmount("Edit37", "999");
            control<QComboBox>(b.e(), "cbfk")->setCurrentText(ReceiptTerms::kUnpaid);
            b.window->currentReceipts()->SpeedButton4Click();
        });
    }
    void everyWayIsRefused()
    {
        QFETCH(Way, way);
        // Each row gets a fresh fixture, so no way sees what an earlier row did.
        PaidBooks b;
        const QString before = b.books();
        way(b);
        QCOMPARE(b.books(), before);
        // Both tables must hold no row whose payment state differs from paid.
        QCOMPARE(b.value(QStringLiteral("select count(*) as v from P_ORDERD where fkzt <> :p"), {{"p", ReceiptTerms::kPaid}})
                     .toInt(),
                 0);
        QCOMPARE(b.value(QStringLiteral("select count(*) as v from P_ORDERDBAK where fkzt <> :p"),
                         {{"p", ReceiptTerms::kPaid}})
                     .toInt(),
                 0);
        // Both payments must still be found after the attempt.
        QVERIFY(Payments::paymentOf(DemoDM(), QStringLiteral("00000001"), kCat));
        QVERIFY(Payments::paymentOf(DemoDM(), QStringLiteral("00000002"), kCat));
        // The clerk is told why, and pointed to 红冲 (or finds the controls
        // that would change it closed).
        const QString said = b.dialogs.texts().join(QLatin1Char('|'));
        // An empty text is accepted, because a way whose controls are closed raises no dialog at
        // all.
        QVERIFY2(said.isEmpty() || said.contains(QStringLiteral("红冲")), qPrintable(said));
    }
};

QTEST_MAIN(TestPaidFinal)
#include "test_paidfinal.moc"
