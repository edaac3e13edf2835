#include "data/billingstore.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"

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
    for (SheetHousehold &h : out)
        h.last = Households::previousReadings(dm, h.hm, nf, yf);
    return out;
}

HouseholdFacts factsOf(TDemoDM &dm, const QString &name, const QString &nf, const QString &yf)
{
    HouseholdFacts f;
    TNamedQuery &q = dm.qcount;
    q.openWith(QStringLiteral("select hh,cmc,dd,dds from hhb where hm= :hm "), {{"hm", name}});
    Households::Readings stored;
    if (!q.isEmpty()) {
        f.known = true;
        f.hh = q.value(QStringLiteral("hh")).toString();
        f.cmc = q.value(QStringLiteral("cmc")).toString();
        stored = {q.value(QStringLiteral("dd")).toDouble(), q.value(QStringLiteral("dds")).toDouble()};
    }
    q.close();
    // Last month's readings by the rule of Households::previousReadings (the
    // latest receipt of an earlier period, current or history, the current
    // one of equal periods; else the household's own), in one statement of
    // the columns needed: a large sheet asks it for every row.
    q.openWith(QStringLiteral("select bccjd,bccjds from ("
                              " select bccjd,bccjds,nf,yf,1 as cur,iid from P_ORDERD"
                              "  where bhmc= :a and (nf< :nf or (nf= :nf2 and yf< :yf))"
                              " union all"
                              " select bccjd,bccjds,nf,yf,0 as cur,iid from P_ORDERDBAK"
                              "  where bhmc= :b and (nf< :nf3 or (nf= :nf4 and yf< :yf2)))"
                              " order by nf desc, yf desc, cur desc, iid desc limit 1"),
               {{"a", name}, {"nf", nf}, {"nf2", nf}, {"yf", yf}, {"b", name}, {"nf3", nf}, {"nf4", nf}, {"yf2", yf}});
    const Households::Readings last = q.isEmpty()
        ? stored
        : Households::Readings{q.value(QStringLiteral("bccjd")).toDouble(), q.value(QStringLiteral("bccjds")).toDouble()};
    q.close();
    f.lastElectricity = last.electricity;
    f.lastWater = last.water;
    // The last six receipts before the month, current and history alike.
    q.openWith(QStringLiteral("select count(*) as n, avg(cjdl) as e, avg(cjdls) as w from ("
                              " select cjdl,cjdls,nf,yf from P_ORDERD where bhmc= :a and (nf< :nf or (nf= :nf2 and yf< :yf))"
                              " union all"
                              " select cjdl,cjdls,nf,yf from P_ORDERDBAK where bhmc= :b and (nf< :nf3 or (nf= :nf4 and yf< :yf2))"
                              " order by nf desc, yf desc limit 6)"),
               {{"a", name}, {"nf", nf}, {"nf2", nf}, {"yf", yf}, {"b", name}, {"nf3", nf}, {"nf4", nf}, {"yf2", yf}});
    if (!q.isEmpty() && q.value(QStringLiteral("n")).toLongLong() > 0) {
        f.averageElectricity = q.value(QStringLiteral("e")).toDouble();
        f.averageWater = q.value(QStringLiteral("w")).toDouble();
    }
    q.close();
    // Whether a known household has any receipt at all, of any month (for
    // its opening readings).
    if (f.known)
        f.anyReceipt = dm.qcx.count(QStringLiteral("select (exists(select 1 from P_ORDERD where bhmc= :a)"
                                                   " or exists(select 1 from P_ORDERDBAK where bhmc= :b)) as expr1001"),
                                    {{"a", name}, {"b", name}})
            != 0;
    // A voided or reversed bill leaves the month open for a new one.
    f.billed = NumberRegister::liveNumber(dm, ReceiptTerms::kCategory, name, nf, yf).has_value();
    if (const std::optional<Households::Fees> fees = Households::rememberedFees(dm, name)) {
        f.other = fees->other;
        f.rent = fees->rent;
    }
    return f;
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
    Serials::RenumberCurrentReceipts(dm);
    tx.commit();
    return serials;
}

void storeOpeningReadings(TDemoDM &dm, const QList<std::pair<QString, Households::Readings>> &readings)
{
    Operators::require(Operators::current(), Operators::Action::Bill);
    DbTransaction tx(dm);
    for (const auto &[name, r] : readings)
        Households::saveReadings(dm, QString(), name, QString(), r);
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
