#pragma once

#include "data/officesettings.h"

#include <QString>

class TDemoDM;
class TGlobal;

// The unit prices of electricity and water that new receipts start with and
// the month's billing uses. They are the office's, kept in the database for
// every desk (OfficeSettings); while a database has none yet, this desk's
// settings file gives them. A change is the administrators'
// (Operators::Action::ChangePrices) and is logged with the prices before and
// after; the desk's file keeps a copy, as it did when it alone held them.
namespace UnitPrices {

using Prices = OfficeSettings::Prices;

// The prices in force, read from the database each time (another desk may
// have changed them since the last read).
Prices current(TDemoDM &dm, const TGlobal &global);

// Why these prices cannot be stored ("" when they can): each a number not
// below zero.
QString refusal(const Prices &prices);

// Stores the prices: refuses (AppError, nothing changed, neither the
// database nor the file) a role that may not change prices and prices that
// refusal() names. A changed price is stored in the database and logged in
// one transaction, read against the prices in force inside it; after the
// commit the settings (str_dj, str_djs) and the file take them, and
// DataEvents().officeSettingsChanged() is said. Returns whether a price
// changed; an unchanged save stores nothing.
bool change(TDemoDM &dm, TGlobal &global, const Prices &prices);

} // namespace UnitPrices
