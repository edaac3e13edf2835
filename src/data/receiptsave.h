#pragma once

#include "data/shownreceipt.h"

#include <QString>
#include <functional>
#include <optional>

class TDemoDM;

// The saves of the entry form as one sequence each, without the form:
// check → compute → number → store → commit, then the print. The form runs
// its own checks (messages, questions, focus) first, hands over the receipt
// as its fields show it, and afterwards shows what the outcome says.
// Every database step throws AppError when it fails; then nothing of the
// save is kept and the error goes on to the caller.
namespace ReceiptSave {

// The steps a save takes from its caller.
struct Steps
{
    // The amounts computed (the form's "计算总金额"): returns the receipt as
    // it then stands. Unset: the receipt as handed over.
    std::function<ShownReceipt()> compute;
    // A receipt saved paid at the desk: the method of its payment (one of
    // Payments::methods()), asked before anything is stored; nullopt stops
    // the save, keeping nothing of it. Unset: 现金.
    std::function<std::optional<QString>(const ShownReceipt &)> paymentMethod;
    // Prints the receipt just stored and committed, under its number.
    // Returns false when it was not printed; the receipt stays stored.
    // Unset: no print.
    std::function<bool(const ShownReceipt &)> print;
};

struct Outcome
{
    enum class Result {
        Stored,
        Refused,        // a check refused it: `message` says why
        Cancelled,      // the operator stopped it (no payment method chosen); nothing stored
        NotPrinted,     // stored and committed, but not printed: `message` says so
    };
    Result result = Result::Stored;
    QString message;
    QString serial;   // the number the receipt was stored under
};

// A new receipt, issued by the session's operator. A receipt the form shows
// paid is stored with its payment (the method from Steps::paymentMethod,
// the operator as payee) in the same transaction. The household's remembered fees are stored first and kept
// even when the household already has a receipt of that month (a refusal,
// not a failure); an amount a money column cannot hold refuses the whole
// save. The number is the one shown unless another receipt has it.
Outcome saveNew(TDemoDM &dm, const ShownReceipt &receipt, const Steps &steps);

// The changes of a loaded receipt, stored under its number. A paid receipt
// is refused (ReceiptBook::kPaidIsFinal), and its payment state is never
// taken from the form. Throws AppError when the receipt is no longer among
// the current ones.
Outcome saveChanges(TDemoDM &dm, const ShownReceipt &receipt, const Steps &steps);

// The message that refuses a receipt one of whose amounts a money column
// cannot hold (the first such amount named); "" when every amount fits.
QString amountRefusal(const ReceiptRow &row);

} // namespace ReceiptSave
