#include "data/billingstore.h"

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

// Runs a prepared statement with its values; true when it gave a row.
bool runWith(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw DbError::error(q.lastError());
    return q.next();
}

} // namespace

// Everything a check needs of one household, in one statement (one round
// trip to a server for each row of the sheet):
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
struct FactsReader::Statements
{
    QSqlQuery facts = prepared(QStringLiteral(
        "select h.found as hfound, h.hh, h.cmc, h.dd, h.dds,"
        " l.found as lfound, l.bccjd, l.bccjds,"
        " a.n, a.e, a.w,"
        " (select exists(select 1 from P_ORDERD where bhmc=?) or exists(select 1 from P_ORDERDBAK where bhmc=?)) as anyr,"
        // The state is written in, not bound: the index of live numbers
        // covers that state only, and a plan made once for every value
        // could not use it.
        " (select sjxh from bciidb where lbmc=? and bhmc=? and nf=? and yf=? and zt='%1' limit 1) as live,"
        " f.found as ffound, f.kdf, f.hzf"
        " from (select 1 as one) o"
        " left join (select 1 as found,hh,cmc,dd,dds from hhb where hm=? limit 1) h on 1=1"
        " left join (select 1 as found,bccjd,bccjds from ("
        "  select bccjd,bccjds,nf,yf,1 as cur,iid from P_ORDERD where bhmc=? and (nf<? or (nf=? and yf<?))"
        "  union all"
        "  select bccjd,bccjds,nf,yf,0 as cur,iid from P_ORDERDBAK where bhmc=? and (nf<? or (nf=? and yf<?))) as earlier"
        "  order by nf desc, yf desc, cur desc, iid desc limit 1) l on 1=1"
        " left join (select count(*) as n, avg(cjdl) as e, avg(cjdls) as w from ("
        "  select cjdl,cjdls,nf,yf from P_ORDERD where bhmc=? and (nf<? or (nf=? and yf<?))"
        "  union all"
        "  select cjdl,cjdls,nf,yf from P_ORDERDBAK where bhmc=? and (nf<? or (nf=? and yf<?))"
        "  order by nf desc, yf desc limit 6) as recent) a on 1=1"
        " left join (select 1 as found,kdf,hzf from kdfb where hm=? limit 1) f on 1=1").arg(NumberRegister::kIssued));
};

FactsReader::FactsReader(TDemoDM &dm, const QString &nf, const QString &yf)
    : m_nf(nf), m_yf(yf), m_statements(std::make_unique<Statements>())
{
    Q_UNUSED(dm);   // the statements run on the data module's connection
}

FactsReader::~FactsReader() = default;

HouseholdFacts FactsReader::read(const QString &name)
{
    QSqlQuery &q = m_statements->facts;
    const QVariantList period{name, m_nf, m_nf, m_yf, name, m_nf, m_nf, m_yf};
    QVariantList values{name, name, ReceiptTerms::kCategory, name, m_nf, m_yf, name};
    values << period << period << name;
    if (!runWith(q, values))
        throw AppError(QStringLiteral("读取住户“%1”的资料时没有得到结果。").arg(name));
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
    q.finish();
    return f;
}

HouseholdFacts factsOf(TDemoDM &dm, const QString &name, const QString &nf, const QString &yf)
{
    return FactsReader(dm, nf, yf).read(name);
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

QList<ReceiptRow> unpaidBills(TDemoDM &dm, const QString &nf, const QString &yf)
{
    TNamedQuery &q = dm.qcount;
    QString sql = QStringLiteral("select sjxh,lbmc from P_ORDERD where fkzt= :fkzt ");
    TNamedQuery::Binds binds{{"fkzt", ReceiptTerms::kUnpaid}};
    if (!nf.isEmpty()) {
        sql += QStringLiteral(" and nf= :nf and yf= :yf ");
        binds.append({"nf", nf});
        binds.append({"yf", yf});
    }
    q.openWith(sql + QStringLiteral(" order by cmc, bhh, sjxh"), binds);
    QList<std::pair<QString, QString>> keys;
    for (bool more = q.first(); more; more = q.next())
        keys.append({q.value(QStringLiteral("sjxh")).toString(), q.value(QStringLiteral("lbmc")).toString()});
    q.close();
    QList<ReceiptRow> out;
    for (const auto &[sjxh, lbmc] : keys)
        if (std::optional<ReceiptRow> row = Receipts::load(dm, sjxh, lbmc))
            out.append(*row);
    return out;
}

} // namespace Billing
