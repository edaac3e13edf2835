#pragma once

#include <QString>

// The words receipts are stored with and shown under: the payment state
// (column fkzt), the category every receipt is issued in (lbmc) and the
// description of a month's electricity bill (bzsm1). Code and statements
// that name one of them take it from here; a statement spells it as a bound
// parameter or, where SQLite must see the value (a partial index), by arg().
namespace ReceiptTerms {

inline const QString kPaid = QStringLiteral("已付款");
inline const QString kUnpaid = QStringLiteral("未付款");
// Paid in part at the desk: the rest is still owed.
inline const QString kPartlyPaid = QStringLiteral("部分付款");

// The category of every receipt; a new database starts its serial counter.
inline const QString kCategory = QStringLiteral("销售单");

// The description stored with the bill of year nf, month yf, the month as
// it stands: "2024", "03" -> "2024年03月电费".
inline QString billDescription(const QString &nf, const QString &yf)
{
    return nf + QStringLiteral("年") + yf + QStringLiteral("月电费");
}

} // namespace ReceiptTerms
