#pragma once

#include "data/shownreceipt.h"

#include <QString>
#include <functional>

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
    // Prints the receipt about to be stored, under the number it gets.
    // Returns false when the print stopped; the receipt is then not stored.
    // Unset: no print.
    std::function<bool(const ShownReceipt &)> print;
};

struct Outcome
{
    enum class Result {
        Stored,
        Refused,        // a check refused it: `message` says why
        PrintStopped,   // the print stopped; what came before it is kept, the receipt is not stored
    };
    Result result = Result::Stored;
    QString message;
    QString serial;   // the number the receipt was stored under
};

// A new receipt. The household's remembered fees are stored first and kept
// even when the household already has a receipt of that month (a refusal,
// not a failure); an amount a money column cannot hold refuses the whole
// save. The number is the one shown unless another receipt has it.
Outcome saveNew(TDemoDM &dm, const ShownReceipt &receipt, const Steps &steps);

// The changes of a loaded receipt, stored under its number. Throws AppError
// when the receipt is no longer among the current ones.
Outcome saveChanges(TDemoDM &dm, const ShownReceipt &receipt, const Steps &steps);

// The message that refuses a receipt one of whose amounts a money column
// cannot hold (the first such amount named); "" when every amount fits.
QString amountRefusal(const ReceiptRow &row);

} // namespace ReceiptSave
