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

struct FactsReader::Statements
{
    QSqlQuery household = prepared(QStringLiteral("select hh,cmc,dd,dds from hhb where hm=?"));
    // Last month's readings by the rule of Households::previousReadings (the
    // latest receipt of an earlier period, current or history, the current
    // one of equal periods), of the columns needed.
    QSqlQuery last = prepared(QStringLiteral(
        "select bccjd,bccjds from ("
        " select bccjd,bccjds,nf,yf,1 as cur,iid from P_ORDERD where bhmc=? and (nf<? or (nf=? and yf<?))"
        " union all"
        " select bccjd,bccjds,nf,yf,0 as cur,iid from P_ORDERDBAK where bhmc=? and (nf<? or (nf=? and yf<?))) as earlier"
        " order by nf desc, yf desc, cur desc, iid desc limit 1"));
    // The last six receipts before the month, current and history alike.
    QSqlQuery average = prepared(QStringLiteral(
        "select count(*), avg(cjdl), avg(cjdls) from ("
        " select cjdl,cjdls,nf,yf from P_ORDERD where bhmc=? and (nf<? or (nf=? and yf<?))"
        " union all"
        " select cjdl,cjdls,nf,yf from P_ORDERDBAK where bhmc=? and (nf<? or (nf=? and yf<?))"
        " order by nf desc, yf desc limit 6) as recent"));
    QSqlQuery anyReceipt = prepared(QStringLiteral(
        "select exists(select 1 from P_ORDERD where bhmc=?) or exists(select 1 from P_ORDERDBAK where bhmc=?)"));
};

FactsReader::FactsReader(TDemoDM &dm, const QString &nf, const QString &yf)
    : m_dm(dm), m_nf(nf), m_yf(yf), m_statements(std::make_unique<Statements>())
{
}

FactsReader::~FactsReader() = default;

HouseholdFacts FactsReader::read(const QString &name)
{
    Statements &s = *m_statements;
    HouseholdFacts f;
    Households::Readings stored;
    if (runWith(s.household, {name})) {
        f.known = true;
        f.hh = s.household.value(0).toString();
        f.cmc = s.household.value(1).toString();
        stored = {s.household.value(2).toDouble(), s.household.value(3).toDouble()};
    }
    s.household.finish();
    // Without an earlier receipt, the readings stored with the household.
    const QVariantList period{name, m_nf, m_nf, m_yf, name, m_nf, m_nf, m_yf};
    const Households::Readings last = runWith(s.last, period)
        ? Households::Readings{s.last.value(0).toDouble(), s.last.value(1).toDouble()}
        : stored;
    s.last.finish();
    f.lastElectricity = last.electricity;
    f.lastWater = last.water;
    if (runWith(s.average, period) && s.average.value(0).toLongLong() > 0) {
        f.averageElectricity = s.average.value(1).toDouble();
        f.averageWater = s.average.value(2).toDouble();
    }
    s.average.finish();
    // Whether a known household has any receipt at all, of any month (for
    // its opening readings).
    if (f.known) {
        f.anyReceipt = runWith(s.anyReceipt, {name, name}) && s.anyReceipt.value(0).toLongLong() != 0;
        s.anyReceipt.finish();
    }
    // A voided or reversed bill leaves the month open for a new one.
    f.billed = NumberRegister::liveNumber(m_dm, ReceiptTerms::kCategory, name, m_nf, m_yf).has_value();
    if (const std::optional<Households::Fees> fees = Households::rememberedFees(m_dm, name)) {
        f.other = fees->other;
        f.rent = fees->rent;
    }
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
    for (ReceiptRow row : bills) {
        // Checked again here, inside the transaction: another desk may have
        // billed the month since the run was checked and confirmed. The
        // register's unique index refuses it in any case.
        if (NumberRegister::liveNumber(dm, row.lbmc, row.bhmc, row.nf, row.yf))
            throw AppError(QStringLiteral("%1\n本次出账没有保存任何账单（可能另一台电脑刚为这个月出过账）。")
                               .arg(NumberRegister::periodTakenText(row.bhmc, row.nf, row.yf)));
        Households::saveReadings(dm, row.bhh, row.bhmc, row.cmc, {row.bccjd, row.bccjds});
        row.sjxh = Serials::FreeSerial(dm, row.lbmc);
        row.czy = Operators::current().name;
        Receipts::insert(dm, row);
        NumberRegister::issue(dm, *Receipts::load(dm, row.sjxh, row.lbmc));
        serials.append(row.sjxh);
        if (progress && !progress(int(serials.size()), int(bills.size())))
            throw Cancelled(QStringLiteral("已取消，没有生成任何收据。"));
    }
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
