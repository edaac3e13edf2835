/*
 * Reads and stores the office's unit prices. current() and refusal() pass straight through to
 * OfficeSettings. change() checks the operator's role and the prices before touching anything. It
 * then compares them with the prices in force inside one transaction, and stores and logs only if
 * one differs. Only after the commit does it update the desk's settings, announce the change and
 * write the file.
 */
#include "basedata/unitprices.h"

#include "common/apperror.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/operators.h"
#include "settings/global.h"

namespace UnitPrices {

Prices current(TDemoDM &dm, const TGlobal &global)
{
    return OfficeSettings::prices(dm, global);
}

QString refusal(const Prices &prices)
{
    return OfficeSettings::priceRefusal(prices);
}

bool change(TDemoDM &dm, TGlobal &global, const Prices &prices)
{
    Operators::require(Operators::current(), Operators::Action::ChangePrices);
    if (const QString refused = refusal(prices); !refused.isEmpty())
        throw AppError(refused);
    // Prices are compared and stored trimmed, so " 0.5" against a stored "0.5" counts as no
    // change.
    const Prices next{prices.electricity.trimmed(), prices.water.trimmed()};

    DbTransaction tx(dm);
    // The prices in force as this transaction sees them: another desk may
    // have changed them since this one showed them.
    const std::optional<Prices> office = OfficeSettings::officePrices(dm);
    // While the database holds no office prices, the desk's settings serve as the before values.
    const Prices before = office.value_or(Prices{global.str_dj, global.str_djs});
    EventLog::Fields content;
    if (next.electricity != before.electricity)
        content.append({QStringLiteral("electricity"), before.electricity + QStringLiteral(" -> ") + next.electricity});
    if (next.water != before.water)
        content.append({QStringLiteral("water"), before.water + QStringLiteral(" -> ") + next.water});
    // Nothing has been stored at this point, so returning leaves the database as it was and skips
    // the event and the file write.
    if (content.isEmpty())
        return false;
    // The first prices of a database: those before were this desk's file's.
    if (!office)
        content.append({QStringLiteral("source"), OfficeSettings::deskSource(global)});
    OfficeSettings::store(dm, OfficeSettings::kElectricityPrice, next.electricity);
    OfficeSettings::store(dm, OfficeSettings::kWaterPrice, next.water);
    EventLog::append(dm, EventLog::Kind::kPrice, QString(), QString(), content);
    tx.commit();

    // The settings change only after the commit, so a failing store or log leaves them and the
    // file untouched.
    global.str_dj = next.electricity;
    global.str_djs = next.water;
    emit DataEvents().officeSettingsChanged();
    global.WriteSettings();
    return true;
}

} // namespace UnitPrices
