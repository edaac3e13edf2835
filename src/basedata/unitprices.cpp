#include "basedata/unitprices.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/operators.h"
#include "settings/global.h"

namespace UnitPrices {

Prices current(const TGlobal &global)
{
    return {global.str_dj, global.str_djs};
}

QString refusal(const Prices &prices)
{
    const struct
    {
        QString text;
        QString name;
    } fields[] = {{prices.electricity, QStringLiteral("电费单价")}, {prices.water, QStringLiteral("水费单价")}};
    for (const auto &f : fields) {
        bool ok = false;
        const double value = f.text.trimmed().toDouble(&ok);
        if (!ok || value < 0)
            return QStringLiteral("%1应为不小于0的数字。").arg(f.name);
    }
    return QString();
}

bool change(TDemoDM &dm, TGlobal &global, const Prices &prices)
{
    Operators::require(Operators::current(), Operators::Action::ChangePrices);
    if (const QString refused = refusal(prices); !refused.isEmpty())
        throw AppError(refused);
    const Prices next{prices.electricity.trimmed(), prices.water.trimmed()};
    const Prices before = current(global);
    EventLog::Fields content;
    if (next.electricity != before.electricity)
        content.append({QStringLiteral("electricity"), before.electricity + QStringLiteral(" -> ") + next.electricity});
    if (next.water != before.water)
        content.append({QStringLiteral("water"), before.water + QStringLiteral(" -> ") + next.water});
    if (content.isEmpty())
        return false;
    DbTransaction tx(dm);
    EventLog::append(dm, EventLog::Kind::kPrice, QString(), QString(), content);
    tx.commit();
    global.str_dj = next.electricity;
    global.str_djs = next.water;
    global.WriteSettings();
    return true;
}

} // namespace UnitPrices
