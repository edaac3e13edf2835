/*
 * Builds one receipt book by calling the program's own billing, payment, void, reversal,
 * print-count, archive and lost-number functions on the data module, then returns what the
 * register report should show for each number. The local bill helper makes the unpaid rows that
 * two billing runs store. Each later step works on numbers that earlier steps issued or moved, so
 * the calls must keep their order. In the shown tests, a TestDatabase is opened before build runs.
 */
#include "bookfixture.h"

#include "data/billingstore.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "data/paymentstore.h"
#include "data/receiptbook.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"

#include <QDateTime>

namespace BookFixture {

namespace {

// One unpaid receipt row for a household and month: household 3 with yf "01" gives code "A03",
// name "住户3" and date "2024-01-28". Both cost and jed hold the amount.
ReceiptRow bill(int household, const QString &yf, double cost)
{
    ReceiptRow row;
    row.lbmc = kCategory;
    row.cmc = QStringLiteral("东区");
    row.bhh = QStringLiteral("A%1").arg(household, 2, 10, QLatin1Char('0'));
    row.bhmc = QStringLiteral("住户%1").arg(household);
    row.nf = QStringLiteral("2024");
    row.yf = yf;
    row.rq = QStringLiteral("2024-%1-28").arg(yf);
    row.cost = cost;
    row.jed = cost;
    row.fkzt = ReceiptTerms::kUnpaid;
    return row;
}

} // namespace

QList<Expected> build()
{
    TDemoDM &dm = DemoDM();
    const QDateTime when(QDate(2024, 2, 3), QTime(9, 30));
    QList<ReceiptRow> january;
    // Amounts are 10*h + 0.5: household 2 gets 20.50, the amount the report test reads back for
    // voided 00000002.
    for (int h = 1; h <= 6; ++h)
        january << bill(h, QStringLiteral("01"), 10.0 * h + 0.5);
    Billing::storeBills(dm, january);                                   // 00000001 .. 00000006
    ReceiptBook::voidReceipt(dm, Receipts::Table::Current, QStringLiteral("00000002"), kCategory,
                             QStringLiteral("读数抄错"));
    Payments::pay(dm, QStringLiteral("00000003"), kCategory, QStringLiteral("现金"), when);
    ReceiptBook::reverse(dm, QStringLiteral("00000003"), kCategory, QStringLiteral("金额有误"), when);   // 00000007
    Payments::pay(dm, QStringLiteral("00000004"), kCategory, QStringLiteral("微信"), when);
    for (int print = 0; print < 3; ++print)
        NumberRegister::countPrint(dm, QStringLiteral("00000004"), kCategory);
    Receipts::archiveAll(dm);
    Billing::storeBills(dm, {bill(1, QStringLiteral("02"), 11), bill(2, QStringLiteral("02"), 12)});   // 00000008, 9
    // Number 5 was archived with the first run, so it is voided from the history table. 00000002
    // was voided before the archive, so it came from the current table.
    ReceiptBook::voidReceipt(dm, Receipts::Table::History, QStringLiteral("00000005"), kCategory,
                             QStringLiteral("住户已搬走"));
    NumberRegister::countPrint(dm, QStringLiteral("00000008"), kCategory);
    // Number 10 is registered as lost for 住户3, month 03. It has no receipt, so the expected
    // "where" is empty.
    NumberRegister::registerLost(dm, QStringLiteral("00000010"), kCategory, QStringLiteral("恢复备份"),
                                 QStringLiteral("住户3"), QStringLiteral("2024"), QStringLiteral("03"), 33);

    const QString current = QStringLiteral("当前收据");
    const QString history = QStringLiteral("历史收据");
    const QString voided = QStringLiteral("作废收据");
    return {
        {"00000001", NumberRegister::kIssued, "住户1", "2024年01月", history, 0},
        {"00000002", NumberRegister::kVoided, "住户2", "2024年01月", voided, 0},
        {"00000003", NumberRegister::kReversed, "住户3", "2024年01月", history, 0},
        {"00000004", NumberRegister::kIssued, "住户4", "2024年01月", history, 3},
        {"00000005", NumberRegister::kVoided, "住户5", "2024年01月", voided, 0},
        {"00000006", NumberRegister::kIssued, "住户6", "2024年01月", history, 0},
        {"00000007", NumberRegister::kReversing, "住户3", "2024年01月", history, 0},
        {"00000008", NumberRegister::kIssued, "住户1", "2024年02月", current, 1},
        {"00000009", NumberRegister::kIssued, "住户2", "2024年02月", current, 0},
        {"00000010", NumberRegister::kLost, "住户3", "2024年03月", QString(), 0},   // the month of the lost receipt
    };
}

} // namespace BookFixture
