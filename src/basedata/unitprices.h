#pragma once

#include <QString>

class TDemoDM;
class TGlobal;

// The unit prices of electricity and water that new receipts start with and
// the month's billing uses. They are kept in the settings file; a change is
// the administrators' (Operators::Action::ChangePrices) and is logged with
// the prices before and after.
namespace UnitPrices {

struct Prices
{
    QString electricity;   // str_dj
    QString water;         // str_djs
};

Prices current(const TGlobal &global);

// Why these prices cannot be stored ("" when they can): each a number not
// below zero.
QString refusal(const Prices &prices);

// Stores the prices: refuses (AppError, nothing changed) a role that may not
// change prices and prices that refusal() names; logs a changed price in the
// log, commits, then writes the settings. Returns whether a price changed.
bool change(TDemoDM &dm, TGlobal &global, const Prices &prices);

} // namespace UnitPrices
