/*
 * Reads and writes the households table hhb and the remembered fees in kdfb through the data
 * module's shared query objects, and opens the base lists the pickers use. Fees and readings are
 * written by an update keyed on the name, followed by an insert only when that update changed no
 * row. save reads the earliest stored row of the name to fill the readings and community that the
 * form leaves out. It then inserts a new household or updates every row of the name, and logs a
 * changed reading. previousReadings takes an earlier receipt's readings ahead of the stored ones.
 */
#include "data/householdstore.h"

#include "data/community.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/operators.h"
#include "data/receiptrow.h"
#include "data/receiptstore.h"
#include "text/pinyin.h"

namespace Households {

namespace {

// Two numbers of the first row of `table` for the household name.
std::optional<std::pair<double, double>> firstPair(TNamedQuery &q, const char *table, const QString &name,
                                                   const char *first, const char *second)
{
    // Without an order, the pair comes from whichever row the server returns first when a name has
    // several.
    q.openWith(QStringLiteral("select * from %1 where hm= :hm ").arg(QLatin1String(table)), {{"hm", name}});
    std::optional<std::pair<double, double>> found;
    if (!q.isEmpty())
        found.emplace(q.value(QLatin1String(first)).toDouble(), q.value(QLatin1String(second)).toDouble());
    q.close();
    return found;
}

} // namespace

std::optional<Fees> rememberedFees(TDemoDM &dm, const QString &name)
{
    if (const auto found = firstPair(dm.qcx, "kdfb", name, "kdf", "hzf"))
        return Fees{found->first, found->second};
    return std::nullopt;
}

void rememberFees(TDemoDM &dm, const QString &name, const Fees &fees)
{
    // A household met before (the usual case) in one statement.
    const TNamedQuery::Binds binds{{"hm", name}, {"kdf", fees.other}, {"hzf", fees.rent}};
    dm.qins.run(QStringLiteral("update kdfb set kdf= :kdf,hzf= :hzf where hm= :hm "), binds);
    // Only when the update touched no row is the name taken as new and inserted with the same
    // binds.
    if (dm.qins.rowsAffected() == 0)
        dm.qins.run(QStringLiteral("insert into kdfb(hm,kdf,hzf) values(:hm,:kdf,:hzf)"), binds);
}

std::optional<Readings> readings(TDemoDM &dm, const QString &name)
{
    if (const auto found = firstPair(dm.qsq, "hhb", name, "dd", "dds"))
        return Readings{found->first, found->second};
    return std::nullopt;
}

void saveReadings(TDemoDM &dm, const QString &number, const QString &name, const QString &community,
                  const Readings &readings)
{
    // A known household (the usual case) in one statement.
    dm.qins.run(QStringLiteral("update hhb set dd= :dd,dds= :dds where hm= :hm "),
                {{"dd", readings.electricity}, {"dds", readings.water}, {"hm", name}});
    if (dm.qins.rowsAffected() != 0)
        return;
    dm.qins.run(
        QStringLiteral("insert into hhb(hh,hm,cmc,hmpy,cmcpy,dd,dds,hhpy) values(:hh,:hm,:cmc,:hmpy,:cmcpy,:dd,:dds,:hhpy)"),
        {{"hh", number},
         {"hm", name},
         {"cmc", community},
         {"hmpy", PinyinInitials(name)},
         {"cmcpy", PinyinInitials(community)},
         {"dd", readings.electricity},
         {"dds", readings.water},
         {"hhpy", PinyinInitials(number)}});
}

Readings previousReadings(TDemoDM &dm, const QString &name, const QString &nf, const QString &yf)
{
    const std::optional<ReceiptRow> current = Receipts::latestBefore(dm, Receipts::Table::Current, name, nf, yf);
    const std::optional<ReceiptRow> history = Receipts::latestBefore(dm, Receipts::Table::History, name, nf, yf);
    // Neither table has an earlier receipt, so the stored readings are used, or 0 and 0 for a name
    // with no household row.
    if (!current && !history)
        return readings(dm, name).value_or(Readings{});
    // The later period wins; with equal periods the current receipt.
    const ReceiptRow &use = (!current || (history && history->nf + history->yf > current->nf + current->yf))
        ? *history
        : *current;
    return {use.bccjd, use.bccjds};
}

void clearReadings(TDemoDM &dm, const QString &number, const QString &name)
{
    // A number picks the household rows of that hh; without one, every row of the name is set to
    // 0.
    if (!number.isEmpty())
        dm.qdc.run(QStringLiteral("update  hhb set dd= :dd ,dds= :dds  where hh= :hh "), {{"dd", 0}, {"dds", 0}, {"hh", number}});
    else
        dm.qdc.run(QStringLiteral("update  hhb set dd= :dd ,dds= :dds  where hm= :hm "), {{"dd", 0}, {"dds", 0}, {"hm", name}});
}

QSqlQueryModel *openList(TDemoDM &dm)
{
    dm.qsp.openWith(QStringLiteral("select * from hhb  order by iid"));
    return dm.qsp.model();
}

namespace {

QVariant orNull(const std::optional<double> &v)
{
    // A null QVariant of the column's type, so the bound value is NULL rather than 0.
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

QVariant orNull(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

QString readingText(double value)
{
    // Up to 15 significant digits, so a logged reading such as 1234.56 is not rounded to the
    // default six.
    return QString::number(value, 'g', 15);
}

} // namespace

void save(TDemoDM &dm, const Household &h)
{
    // The stored readings decide a household's next bill.
    Operators::require(Operators::current(), Operators::Action::EditHouseholds);
    TNamedQuery &q = dm.qcx;
    // Ordering by iid makes the stored values those of the earliest row of the name.
    q.openWith(QStringLiteral("select hh, cmc, dd, dds from hhb where hm= :hm order by iid"), {{"hm", h.name}});
    struct Stored
    {
        QString number;
        QString community;
        double electricity;
        double water;
    };
    std::optional<Stored> stored;
    if (!q.isEmpty())
        stored = Stored{q.value(QStringLiteral("hh")).toString(), q.value(QStringLiteral("cmc")).toString(),
                        q.value(QStringLiteral("dd")).toDouble(), q.value(QStringLiteral("dds")).toDouble()};
    q.close();

    // The form's community wins, then the stored one when it is not empty, then kCommunity for a
    // new name or one stored without a community.
    const QString community =
        !h.community.isEmpty() ? h.community : stored && !stored->community.isEmpty() ? stored->community : kCommunity;
    // A nullopt reading keeps the stored one; a new name starts at 0.
    const double electricity = h.electricity.value_or(stored ? stored->electricity : 0);
    const double water = h.water.value_or(stored ? stored->water : 0);
    const TNamedQuery::Binds binds{{"hh", h.number},
                                   {"hhpy", PinyinInitials(h.number)},
                                   {"hm", h.name},
                                   {"cmc", community},
                                   {"cmcpy", PinyinInitials(community)},
                                   {"dd", electricity},
                                   {"dds", water},
                                   {"mj", orNull(h.area)},
                                   {"rk", orNull(h.persons)},
                                   {"dh", h.phone}};
    if (!stored) {
        // hmpy is bound only for the insert, because the update keeps the name, which is its key.
        dm.qup.run(QStringLiteral("insert into hhb (cmc, cmcpy, hm, hmpy, hh, hhpy, dd, dds, mj, rk, dh)"
                                  " values (:cmc, :cmcpy, :hm, :hmpy, :hh, :hhpy, :dd, :dds, :mj, :rk, :dh)"),
                   TNamedQuery::Binds(binds) << TNamedQuery::Binds{{"hmpy", PinyinInitials(h.name)}});
        return;
    }
    // Without a community given, each row of the name keeps its own.
    const QString moved = h.community.isEmpty() ? QString() : QStringLiteral("cmc= :cmc, cmcpy= :cmcpy, ");
    TNamedQuery::Binds updateBinds = binds;
    // cmc and cmcpy are removed together with their clause, so the binds match the statement's
    // placeholders.
    if (h.community.isEmpty())
        updateBinds.removeIf([](const auto &b) { return b.first == QLatin1String("cmc") || b.first == QLatin1String("cmcpy"); });
    // The where clause on hm updates every row of that name, so all of them get the same number,
    // readings, area, persons and phone.
    dm.qup.run(QStringLiteral("update hhb set ") + moved
                   + QStringLiteral("hh= :hh, hhpy= :hhpy, dd= :dd, dds= :dds, mj= :mj, rk= :rk, dh= :dh where hm= :hm"),
               updateBinds);
    // The next receipt starts from the stored readings: who changed them,
    // from what to what, is kept.
    if (electricity != stored->electricity || water != stored->water)
        EventLog::append(dm, kReadingsLogKind, QString(), QString(),
                         {{QStringLiteral("hm"), h.name},
                          {QStringLiteral("hh"), h.number},
                          {QStringLiteral("dd"), readingText(stored->electricity) + QStringLiteral(" -> ") + readingText(electricity)},
                          {QStringLiteral("dds"), readingText(stored->water) + QStringLiteral(" -> ") + readingText(water)}});
}

void save(TDemoDM &dm, const QString &number, const QString &name, const QString &community)
{
    // With every optional left empty, the readings are kept and area and persons are stored as
    // NULL.
    save(dm, Household{number, name, community, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString()});
}

std::optional<QString> communityOf(TDemoDM &dm, const QString &name)
{
    TNamedQuery &q = dm.qcx;
    // Returns the earliest row that has a community; rows with a null or empty cmc are skipped.
    q.openWith(QStringLiteral("select cmc from hhb where hm= :hm and cmc is not null and cmc<>'' order by iid"),
               {{"hm", name}});
    std::optional<QString> found;
    if (!q.isEmpty())
        found = q.value(QStringLiteral("cmc")).toString();
    q.close();
    return found;
}

ReceiptCounts receiptCounts(TDemoDM &dm, const QString &name)
{
    ReceiptCounts counts;
    // Both counts match the exact name, so receipts under a different spelling are not counted.
    counts.current = dm.qcx.count(QStringLiteral("select count(*) as expr1001 from P_ORDERD where bhmc= :hm"), {{"hm", name}});
    counts.history = dm.qcx.count(QStringLiteral("select count(*) as expr1001 from P_ORDERDBAK where bhmc= :hm"), {{"hm", name}});
    return counts;
}

void remove(TDemoDM &dm, qint64 iid)
{
    Operators::require(Operators::current(), Operators::Action::EditHouseholds);
    // The permission check runs first, so a refused operator deletes nothing.
    dm.qup.run(QStringLiteral("delete from hhb where iid= :iid"), {{"iid", iid}});
}

void openOtherLists(TDemoDM &dm)
{
    dm.qbz.openWith(QStringLiteral("select * from bzb  order by iid"));
    dm.qspdw.openWith(QStringLiteral("select * from spdwb  order by iid"));
    dm.qdw.openWith(QStringLiteral("select * from jkdwmcb  order by iid"));
    dm.qlb.openWith(QStringLiteral("select * from lbb order by iid"));
}

QStringList communities(TDemoDM &dm)
{
    TNamedQuery &q = dm.qcount;
    q.openWith(QStringLiteral("select distinct cmc from hhb where cmc is not null and cmc<>'' order by cmc"));
    QStringList out;
    // first() followed by next() walks every row; an empty result returns an empty list.
    for (bool more = q.first(); more; more = q.next())
        out.append(q.value(QStringLiteral("cmc")).toString());
    q.close();
    return out;
}

void openAll(TNamedQuery &query)
{
    query.openWith(QStringLiteral("select * from hhb"));
}

void openCommunities(TNamedQuery &query)
{
    // Unlike communities(), this list is unsorted and may hold a null or empty community.
    query.openWith(QStringLiteral("select distinct cmc from hhb"));
}

} // namespace Households
