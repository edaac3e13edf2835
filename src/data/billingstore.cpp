#include "data/billingstore.h"

#include "data/accountstore.h"

#include "common/apperror.h"
#include "data/dberror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "data/sqlengine.h"

#include "text/datetext.h"
#include "text/naturalorder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Billing {

QList<SheetHousehold> readingSheet(TDemoDM &dm, const QString &community, const QString &nf, const QString &yf)
{
    TNamedQuery &q = dm.qcount;
    if (community.isEmpty())
        q.openWith(QStringLiteral("select cmc,hh,hm from hhb order by cmc,hh,hm"));
    else
        q.openWith(QStringLiteral("select cmc,hh,hm from hhb where cmc= :cmc order by cmc,hh,hm"), {{"cmc", community}});
    QList<SheetHousehold> out;
    for (bool more = q.first(); more; more = q.next())
        out.append({q.value(QStringLiteral("cmc")).toString(), q.value(QStringLiteral("hh")).toString(),
                    q.value(QStringLiteral("hm")).toString(), {}});
    q.close();
    // 户号 in the order people read them: "2-101" before "10-202".
    std::stable_sort(out.begin(), out.end(), [](const SheetHousehold &a, const SheetHousehold &b) {
        if (const int c = QString::compare(a.cmc, b.cmc, Qt::CaseInsensitive))
            return c < 0;
        return NaturalOrder::less(a.hh, b.hh);
    });
    for (SheetHousehold &h : out)
        h.last = Households::previousReadings(dm, h.hm, nf, yf);
    return out;
}

namespace {

QSqlQuery prepared(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError::error(q.lastError(), sql);
    return q;
}

// Everything a check needs of one household:
// - the household (hhb);
// - last month's readings by the rule of Households::previousReadings (the
//   latest receipt of an earlier period, current or history, the current
//   one of equal periods);
// - the mean usage of the last six receipts before the month, current and
//   history alike;
// - whether it has any receipt at all, of any month (for its opening
//   readings);
// - its live receipt of the month (a voided or reversed bill leaves the
//   month open for a new one);
// - its remembered other fees and rent.
// The parts that may find nothing are joined to one row and carry a mark.
// `name` is where the household's name stands in the statement, `from`
// what the row is made of, `join` how the parts are joined to it and
// `leading` any columns read before the facts.
//
// The file runs it for one name at a time, kept prepared. The server is
// asked for a group of names at once, one row each, numbered as asked
// (one round trip for a hundred rows of the sheet instead of each).
QString factsStatement(const QString &name, const QString &from, const QString &join, const QString &leading = {})
{
    return QStringLiteral(
               "select %L h.found as hfound, h.hh, h.cmc, h.dd, h.dds,"
               " l.found as lfound, l.bccjd, l.bccjds,"
               " a.n, a.e, a.w,"
               " (select exists(select 1 from P_ORDERD where bhmc=%N) or exists(select 1 from P_ORDERDBAK where bhmc=%N)) as anyr,"
               // The state is written in, not bound: the index of live numbers
               // covers that state only, and a plan made once for every value
               // could not use it.
               " (select sjxh from bciidb where lbmc=:cat and bhmc=%N and nf=:nf and yf=:yf and zt='%1' limit 1) as live,"
               " f.found as ffound, f.kdf, f.hzf"
               " from %F"
               " %J (select 1 as found,hh,cmc,dd,dds from hhb where hm=%N limit 1) h on 1=1"
               " %J (select 1 as found,bccjd,bccjds from ("
               "  select bccjd,bccjds,nf,yf,1 as cur,iid from P_ORDERD where bhmc=%N and (nf<:nf or (nf=:nf and yf<:yf))"
               "  union all"
               "  select bccjd,bccjds,nf,yf,0 as cur,iid from P_ORDERDBAK where bhmc=%N and (nf<:nf or (nf=:nf and yf<:yf))) as earlier"
               "  order by nf desc, yf desc, cur desc, iid desc limit 1) l on 1=1"
               " %J (select count(*) as n, avg(cjdl) as e, avg(cjdls) as w from ("
               "  select cjdl,cjdls,nf,yf from P_ORDERD where bhmc=%N and (nf<:nf or (nf=:nf and yf<:yf))"
               "  union all"
               "  select cjdl,cjdls,nf,yf from P_ORDERDBAK where bhmc=%N and (nf<:nf or (nf=:nf and yf<:yf))"
               "  order by nf desc, yf desc limit 6) as recent) a on 1=1"
               " %J (select 1 as found,kdf,hzf from kdfb where hm=%N limit 1) f on 1=1")
        .arg(NumberRegister::kIssued)
        .replace(QLatin1String("%N"), name)
        .replace(QLatin1String("%F"), from)
        .replace(QLatin1String("%J"), join)
        .replace(QLatin1String("%L"), leading);
}

// A server is asked for this many households at once.
constexpr int kGroup = 100;

HouseholdFacts factsFrom(const QSqlQuery &q)
{
    const auto found = [&](const char *mark) { return !q.value(QLatin1String(mark)).isNull(); };
    const auto number = [&](const char *column) { return q.value(QLatin1String(column)).toDouble(); };
    HouseholdFacts f;
    f.known = found("hfound");
    if (f.known) {
        f.hh = q.value(QStringLiteral("hh")).toString();
        f.cmc = q.value(QStringLiteral("cmc")).toString();
    }
    // Without an earlier receipt, the readings stored with the household.
    f.lastElectricity = found("lfound") ? number("bccjd") : (f.known ? number("dd") : 0);
    f.lastWater = found("lfound") ? number("bccjds") : (f.known ? number("dds") : 0);
    if (q.value(QStringLiteral("n")).toLongLong() > 0) {
        f.averageElectricity = number("e");
        f.averageWater = number("w");
    }
    f.anyReceipt = f.known && q.value(QStringLiteral("anyr")).toLongLong() != 0;
    f.billed = !q.value(QStringLiteral("live")).isNull();
    if (found("ffound")) {
        f.other = number("kdf");
        f.rent = number("hzf");
    }
    return f;
}

} // namespace

struct FactsReader::Statements
{
    QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName, false);
    bool server = SqlEngine::isServer(db);
    // The file's statement for one name, kept prepared.
    QSqlQuery one;
    // The server's: the names of the sheet in the order they are read, how
    // far they have been asked for, and the facts given (by folded name).
    QStringList names;
    qsizetype asked = 0;
    QHash<QString, HouseholdFacts> given;
};

FactsReader::FactsReader(TDemoDM &dm, const QString &nf, const QString &yf, const QStringList &names)
    : m_nf(nf), m_yf(yf), m_statements(std::make_unique<Statements>())
{
    Q_UNUSED(dm);   // the statements run on the data module's connection
    if (m_statements->server) {
        m_statements->names = names;
    } else {
        m_statements->one = prepared(factsStatement(QStringLiteral(":name"), QStringLiteral("(select 1 as one) o"),
                                                    QStringLiteral("left join")));
    }
}

FactsReader::~FactsReader() = default;

HouseholdFacts FactsReader::read(const QString &name)
{
    Statements &s = *m_statements;
    if (!s.server) {
        QSqlQuery &q = s.one;
        q.bindValue(QStringLiteral(":name"), name);
        q.bindValue(QStringLiteral(":cat"), ReceiptTerms::kCategory);
        q.bindValue(QStringLiteral(":nf"), m_nf);
        q.bindValue(QStringLiteral(":yf"), m_yf);
        if (!q.exec())
            throw DbError::error(q.lastError());
        if (!q.next())
            throw AppError(QStringLiteral("读取住户“%1”的资料时没有得到结果。").arg(name));
        const HouseholdFacts f = factsFrom(q);
        q.finish();
        return f;
    }
    const QString key = name.toCaseFolded();
    if (const auto it = s.given.constFind(key); it != s.given.constEnd())
        return *it;
    // This name and the sheet's next ones not yet asked for.
    QStringList group{name};
    QSet<QString> inGroup{key};
    while (group.size() < kGroup && s.asked < s.names.size()) {
        const QString next = s.names[s.asked++];
        const QString k = next.toCaseFolded();
        if (next.isEmpty() || s.given.contains(k) || inGroup.contains(k))
            continue;
        group << next;
        inGroup.insert(k);
    }
    SqlEngine::NamedValues values{{QStringLiteral(":cat"), ReceiptTerms::kCategory},
                                  {QStringLiteral(":nf"), m_nf},
                                  {QStringLiteral(":yf"), m_yf}};
    QStringList placeholders;
    for (qsizetype i = 0; i < group.size(); ++i) {
        placeholders << QStringLiteral(":n%1").arg(i);
        values.insert(placeholders.last(), group[i]);
    }
    // citext: the names compare as the tables' names do, without regard
    // to letter case.
    const QString from = QStringLiteral("unnest(cast(array[%1] as citext[])) with ordinality as g(name, ord)")
                             .arg(placeholders.join(QLatin1Char(',')));
    QSqlQuery q(s.db);
    q.setForwardOnly(true);
    SqlEngine::exec(q,
                    factsStatement(QStringLiteral("g.name"), from, QStringLiteral("left join lateral"), QStringLiteral("g.ord,"))
                        + QStringLiteral(" order by g.ord"),
                    values);
    qsizetype got = 0;
    while (q.next()) {
        const qsizetype at = q.value(QStringLiteral("ord")).toLongLong() - 1;
        if (at < 0 || at >= group.size())
            break;
        s.given.insert(group[at].toCaseFolded(), factsFrom(q));
        ++got;
    }
    if (q.lastError().isValid())
        throw DbError::error(q.lastError());
    if (got != group.size() || !s.given.contains(key))
        throw AppError(QStringLiteral("读取住户“%1”的资料时没有得到结果。").arg(name));
    return s.given.value(key);
}

HouseholdFacts factsOf(TDemoDM &dm, const QString &name, const QString &nf, const QString &yf)
{
    return FactsReader(dm, nf, yf, {name}).read(name);
}

QStringList storeBills(TDemoDM &dm, const QList<ReceiptRow> &bills, const Progress &progress)
{
    QStringList serials;
    if (bills.isEmpty())
        return serials;
    Operators::require(Operators::current(), Operators::Action::Bill);
    DbTransaction tx(dm);
    // The register is read once for the whole run (the transaction holds
    // the writers' turn: nothing changes underneath), and the receipts go in
    // groups, each group's receipts, register rows and log rows in one
    // statement each.
    NumberRegister::Batch numbers(dm);
    const int groupSize = SqlEngine::rowsPerInsert(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    for (qsizetype start = 0; start < bills.size(); start += groupSize) {
        QList<ReceiptRow> group = bills.mid(start, groupSize);
        for (ReceiptRow &row : group) {
            // Checked again here, inside the transaction: another desk may
            // have billed the month since the run was checked and confirmed.
            // The register's unique index refuses it in any case.
            if (numbers.liveNumber(row.lbmc, row.bhmc, row.nf, row.yf))
                throw AppError(QStringLiteral("%1\n本次出账没有保存任何账单（可能另一台电脑刚为这个月出过账）。")
                                   .arg(NumberRegister::periodTakenText(row.bhmc, row.nf, row.yf)));
            Households::saveReadings(dm, row.bhh, row.bhmc, row.cmc, {row.bccjd, row.bccjds});
            row.sjxh = numbers.take(row);
            row.czy = Operators::current().name;
            serials.append(row.sjxh);
            if (progress && !progress(int(serials.size()), int(bills.size())))
                throw Cancelled(QStringLiteral("已取消，没有生成任何收据。"));
        }
        numbers.issueAll(Receipts::insertAll(dm, group));
    }
    numbers.finish();
    // The office may have the new bills paid out of the balances at once.
    QList<std::pair<QString, QString>> newBills;
    newBills.reserve(bills.size());
    for (qsizetype i = 0; i < bills.size(); ++i)
        newBills.append({bills[i].bhmc, serials[i] + QLatin1Char('|') + bills[i].lbmc});
    Accounts::payNewBillsFromBalance(dm, newBills, QDateTime(DateText::today(), QTime::currentTime()));
    tx.commit();
    return serials;
}

void storeOpeningReadings(TDemoDM &dm, const QList<std::pair<QString, Households::Readings>> &readings)
{
    Operators::require(Operators::current(), Operators::Action::Bill);
    DbTransaction tx(dm);
    auto text = [](double v) { return QString::number(v, 'g', 15); };
    for (const auto &[name, r] : readings) {
        const Households::Readings before = Households::readings(dm, name).value_or(Households::Readings{});
        Households::saveReadings(dm, QString(), name, QString(), r);
        // The first bill starts from these readings: the change is logged as
        // one made on the base-data screen is.
        if (before.electricity != r.electricity || before.water != r.water)
            EventLog::append(dm, Households::kReadingsLogKind, QString(), QString(),
                             {{QStringLiteral("hm"), name},
                              {QStringLiteral("dd"), text(before.electricity) + QStringLiteral(" -> ") + text(r.electricity)},
                              {QStringLiteral("dds"), text(before.water) + QStringLiteral(" -> ") + text(r.water)},
                              {QStringLiteral("ly"), QStringLiteral("抄表单起始读数")}});
    }
    tx.commit();
}

QList<OwedBill> owedBills(TDemoDM &dm, const QString &nf, const QString &yf)
{
    TNamedQuery &q = dm.qcount;
    QString sql = QStringLiteral(
        "select o.sjxh, o.lbmc, case when o.fkzt = :partly then"
        " (select coalesce(sum(p.je), 0) from skjlb p where p.sjxh = o.sjxh and p.lbmc = o.lbmc) else 0 end as paid"
        " from P_ORDERD o where o.fkzt in (:unpaid, :partly2) ");
    TNamedQuery::Binds binds{{"partly", ReceiptTerms::kPartlyPaid},
                             {"unpaid", ReceiptTerms::kUnpaid},
                             {"partly2", ReceiptTerms::kPartlyPaid}};
    if (!nf.isEmpty()) {
        sql += QStringLiteral(" and o.nf= :nf and o.yf= :yf ");
        binds.append({"nf", nf});
        binds.append({"yf", yf});
    }
    q.openWith(sql + QStringLiteral(" order by o.cmc, o.bhh, o.sjxh"), binds);
    QList<std::tuple<QString, QString, double>> keys;
    for (bool more = q.first(); more; more = q.next())
        keys.append({q.value(QStringLiteral("sjxh")).toString(), q.value(QStringLiteral("lbmc")).toString(),
                     TDemoDM::money(q.value(QStringLiteral("paid")).toDouble())});
    q.close();
    QList<OwedBill> out;
    for (const auto &[sjxh, lbmc, paid] : keys)
        if (std::optional<ReceiptRow> row = Receipts::load(dm, sjxh, lbmc))
            out.append({*row, paid});
    return out;
}

} // namespace Billing
