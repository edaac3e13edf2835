#pragma once

#include "data/receiptrow.h"
#include "data/receiptstore.h"

#include <QDateTime>
#include <QString>

class TDemoDM;

// The acts on stored receipts that the books keep: 作废 (a receipt not paid
// is voided: kept among the deleted receipts, its number never given again)
// and 红冲 (a paid receipt is reversed by a negative receipt under the next
// number; both stay). Each is one transaction with its register state and
// log row, by the session's operator, and refused (AppError, nothing
// changed) when the role or the receipt's state does not allow it.
namespace ReceiptBook {

// The message that refuses to void or change a paid receipt.
inline const QString kPaidIsFinal = QStringLiteral("已收款的收据不能修改，如需更正请红冲");

// Why the receipt of the table cannot be voided by the session's operator
// ("" when it can).
QString voidRefusal(TDemoDM &dm, Receipts::Table table, const QString &sjxh, const QString &lbmc);

// 作废: moves the receipt of the table (current or history) among the
// deleted receipts with state 作废, the reason, the operator and the time.
// A current receipt's household left without any receipt starts again from
// readings 0, as a deletion did.
void voidReceipt(TDemoDM &dm, Receipts::Table table, const QString &sjxh, const QString &lbmc, const QString &reason);

// Why the receipt cannot be reversed by the session's operator ("" when it can).
QString reverseRefusal(TDemoDM &dm, const QString &sjxh, const QString &lbmc);

// 红冲: stores a reversing receipt under the next free number (every amount
// and usage negated, hcdh naming the original, dated `when`), refunds the
// payment on it by the original's method, and marks the original 已红冲.
// Returns the reversing receipt as stored.
ReceiptRow reverse(TDemoDM &dm, const QString &sjxh, const QString &lbmc, const QString &reason, const QDateTime &when);

// Whether the receipt counts as paid: a payment stands for it, or it was
// stored paid (before payments were recorded).
bool isPaid(TDemoDM &dm, const ReceiptRow &row);

} // namespace ReceiptBook
