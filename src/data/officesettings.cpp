/*
 * Keeps office-wide settings (the two prices and the receipt title) as name/value rows in table
 * dwszb, with the desk's own settings (TGlobal) as the fallback when the file is closed or lacks a
 * value. value() and store() read and upsert one row. prices() and receiptTitle() prefer the
 * office row. adoptDeskValues() copies the desk's values into an office that has none, inside one
 * DbTransaction. PriceFollower copies changed office prices back to the desk.
 */
#include "data/officesettings.h"

#include "data/dataevents.h"
#include "data/dberror.h"
#include "data/sqlengine.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/operators.h"
#include "settings/global.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace OfficeSettings {

namespace {

QSqlDatabase connection()
{
    // Looks the connection up by name without opening it, so the TDemoDM overloads use whatever
    // state the data module's connection is in.
    return QSqlDatabase::database(TDemoDM::kConnectionName, false);
}

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    SqlEngine::exec(q, sql, values);
    return q;
}

double numberOf(const QString &text)
{
    // Blank or non-numeric text gives 0, which adoptDeskValues reads as an unset price.
    return text.trimmed().toDouble();
}

} // namespace

std::optional<QString> value(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q = run(db, QStringLiteral("select z from dwszb where mc = ?"), {name});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void store(const QSqlDatabase &db, const QString &name, const QString &value)
{
    // An existing name keeps its row and takes the new value; the conflict target needs a unique
    // key on mc.
    run(db, QStringLiteral("insert into dwszb(mc, z) values(?, ?) on conflict (mc) do update set z = excluded.z"),
        {name, value});
}

std::optional<QString> value(TDemoDM &, const QString &name)
{
    return value(connection(), name);
}

void store(TDemoDM &, const QString &name, const QString &value)
{
    store(connection(), name, value);
}

QString priceRefusal(const Prices &prices)
{
    const struct
    {
        QString text;
        QString name;
    } fields[] = {{prices.electricity, QStringLiteral("电费单价")}, {prices.water, QStringLiteral("水费单价")}};
    for (const auto &f : fields) {
        bool ok = false;
        // Electricity is checked first, so only the first faulty field is named: "-1" converts,
        // fails value < 0, and the refusal names 电费单价.
        const double value = f.text.trimmed().toDouble(&ok);
        if (!ok || value < 0)
            return QStringLiteral("%1应为不小于0的数字。").arg(f.name);
    }
    return QString();
}

std::optional<Prices> officePrices(TDemoDM &dm)
{
    const std::optional<QString> electricity = value(dm, kElectricityPrice);
    const std::optional<QString> water = value(dm, kWaterPrice);
    // One price without the other counts as no office prices, and prices() then falls back to the
    // desk's pair.
    if (!electricity || !water)
        return std::nullopt;
    return Prices{*electricity, *water};
}

Prices prices(TDemoDM &dm, const TGlobal &global)
{
    if (dm.isOpen())
        if (const std::optional<Prices> office = officePrices(dm))
            return *office;
    return {global.str_dj, global.str_djs};
}

QString receiptTitle(TDemoDM &dm, const TGlobal &global)
{
    if (dm.isOpen())
        if (const std::optional<QString> title = value(dm, kReceiptTitle))
            return *title;
    return global.str_bt;
}

void changeReceiptTitle(TDemoDM &dm, TGlobal &global, const QString &title)
{
    Operators::require(Operators::current(), Operators::Action::ChangePrices);
    DbTransaction tx(dm);
    store(dm, kReceiptTitle, title);
    tx.commit();
    // The desk's title changes only once the commit has returned.
    global.str_bt = title;
    emit DataEvents().officeSettingsChanged();
}

QString deskSource(const TGlobal &global)
{
    return QStringLiteral("本机设置文件（%1：%2）").arg(QSysInfo::machineHostName(), global.path());
}

QStringList adoptDeskValues(TDemoDM &dm, const TGlobal &global)
{
    // Only an operator with the ChangePrices right adopts, and only into an open file.
    if (!dm.isOpen() || !Operators::allows(Operators::current().role, Operators::Action::ChangePrices))
        return {};
    const Prices file{global.str_dj.trimmed(), global.str_djs.trimmed()};
    const bool pricesUsable =
        priceRefusal(file).isEmpty() && (numberOf(file.electricity) > 0 || numberOf(file.water) > 0);
    const QString title = global.str_bt;
    const bool pricesWanted = pricesUsable && !officePrices(dm);
    const bool titleWanted = !title.isEmpty() && !value(dm, kReceiptTitle);
    if (!pricesWanted && !titleWanted)
        return {};

    QStringList stored;
    DbTransaction tx(dm);
    // Read inside the transaction: a desk whose administrator logged in at
    // the same moment may have stored its own.
    if (pricesWanted && !value(dm, kElectricityPrice) && !value(dm, kWaterPrice)) {
        store(dm, kElectricityPrice, file.electricity);
        store(dm, kWaterPrice, file.water);
        EventLog::append(dm, EventLog::Kind::kPrice, QString(), QString(),
                         {{QStringLiteral("electricity"), file.electricity},
                          {QStringLiteral("water"), file.water},
                          {QStringLiteral("source"), deskSource(global)}});
        stored << kElectricityPrice << kWaterPrice;
    }
    if (titleWanted && !value(dm, kReceiptTitle)) {
        store(dm, kReceiptTitle, title);
        stored << kReceiptTitle;
    }
    tx.commit();
    return stored;
}

bool PriceFollower::follow(TDemoDM &dm, TGlobal &global)
{
    if (!dm.isOpen())
        return false;
    const std::optional<Prices> office = officePrices(dm);
    // m_taken holds the pair copied last, so an unchanged pair returns false and leaves the desk's
    // prices alone.
    if (!office || office == m_taken)
        return false;
    m_taken = office;
    global.str_dj = office->electricity;
    global.str_djs = office->water;
    return true;
}

} // namespace OfficeSettings
