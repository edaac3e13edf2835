#pragma once

#include "data/receiptrow.h"

#include <QDateTime>
#include <QString>
#include <functional>

class TDemoDM;

// "收款" on one receipt at the desk.
namespace Collection {

// Takes the payment of the receipt (current or archived): refuses a receipt
// that cannot be paid (paid already, gone, voided, reversed, not unpaid)
// with a message; the payee is the session's operator (Operators::current()),
// whatever any screen shows; asks the method through the dialog service; records the
// payment at `when` in one transaction; then, after the commit, says so
// (DataEvents().paymentsChanged: the lists read it again) and hands the
// receipt as stored to `print`, which returns whether it was printed (it
// shows its own failure; the operator is then told that the payment is
// kept). Returns whether a payment was recorded, also when a failure
// followed its commit. A failure is shown, never thrown. The texts are taken as copies: they often come from a list that
// reads itself again when the payment is said.
bool collect(TDemoDM &dm, QString sjxh, QString lbmc, const QDateTime &when,
             const std::function<bool(const ReceiptRow &)> &print);

} // namespace Collection
