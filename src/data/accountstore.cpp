/*
 * Keeps a household's account at the desk on top of the database. Bills owed come from the current
 * and history receipt tables, bill payments from skjlb, payment acts from skjyb, and balance and
 * late-fee movements from zhmx. load gathers what is owed, the late fees accrued and the balance,
 * and plan splits a payment between balance, money, change and prepayment without writing
 * anything. pay writes one act, its bill payments and its movements inside a transaction. Refunds,
 * waivers and undoing an act add new rows, and the reversing rows point back through yid.
 * statement replays every row of a household into a running total.
 */
#include "data/accountstore.h"

#include "common/apperror.h"
#include "data/dayclose.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/officesettings.h"
#include "data/operators.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/sqlengine.h"
#include "text/datetext.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

namespace Accounts {

namespace {

// Fixed width with the most significant part first, so texts written in this form compare in time
// order.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The office's settings of the rule (dwszb).
const QString kRuleKind = QStringLiteral("滞纳金方式");       // 不收, 固定, 按日
// The rule is stored as five office settings; kRuleKind holds one of the texts of ruleKindTexts.
const QString kRuleFromDay = QStringLiteral("滞纳金起算日");
const QString kRuleFixed = QStringLiteral("滞纳金固定金额");   // cents
const QString kRuleRate = QStringLiteral("滞纳金日费率");      // 万分之N
const QString kRuleCap = QStringLiteral("滞纳金上限");          // cents; 0: none
const QString kBillsFromBalance = QStringLiteral("出账时用预存抵扣");   // 是 / 否

// The position of each text is the LateFeeRule::Kind it stands for, in the order Off, Fixed,
// Daily, so this list must follow the enum.
const QStringList &ruleKindTexts()
{
    static const QStringList texts{QStringLiteral("不收"), QStringLiteral("固定"), QStringLiteral("按日")};
    return texts;
}

// Amounts travel as decimal yuan in the database and as whole cents here; qRound64 takes the
// nearest cent after TDemoDM::money.
qint64 cents(const QVariant &v)
{
    return qRound64(TDemoDM::money(v.toDouble()) * 100.0);
}

QVariant amount(qint64 cents)
{
    return TDemoDM::money(double(cents) / 100.0);
}

QString yuan(qint64 cents)
{
    // Two decimals, for the texts of messages and the event log.
    return QString::number(double(cents) / 100.0, 'f', 2);
}

QSqlQuery query(TDemoDM & = DemoDM())
{
    // Every query uses the connection named TDemoDM::kConnectionName; forward-only, since each
    // result is read once from start to end.
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    q.setForwardOnly(true);
    return q;
}

// Runs the statement with its values named without the colon.
void execNamed(QSqlQuery &q, const QString &sql, const SqlEngine::NamedValues &values)
{
    // Adds the colon to each name, so callers write {"jyh", …} for :jyh in the statement.
    SqlEngine::NamedValues named;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        named.insert(QLatin1Char(':') + it.key(), it.value());
    SqlEngine::exec(q, sql, named);
}

QString now(const QDateTime &when)
{
    return when.toString(kTimeFormat);
}

// A bill's late fee accrued by `today` while it was owed. A payment lowers
// what is owed from the day after it (the fee of its own day is on what was
// owed when the day began); only the payments that stand count (an undone
// one never happened). The fixed fee is due when the bill was still owed as
// its first day began.
qint64 accruedFee(const AccountCalc::LateFeeRule &rule, const Bill &bill,
                  QList<std::pair<QDate, qint64>> payments, const QDate &today)
{
    using Kind = AccountCalc::LateFeeRule::Kind;
    if (rule.kind == Kind::Off)
        return 0;
    // The bill's year and month are text fields, read as numbers.
    const QDate from = AccountCalc::lateFrom(rule, bill.nf.toInt(), bill.yf.toInt());
    if (!from.isValid() || today < from)
        return 0;
    // The daily walk below needs the payments in date order.
    std::sort(payments.begin(), payments.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    qint64 owed = bill.costCents;
    qint64 fee = 0;
    if (rule.kind == Kind::Fixed) {
        // Fixed: only payments made before the first day lower what was owed as that day began; if
        // anything is left, the whole fixed fee is due. E.g. a bill of 1000, with 600 paid before
        // the first day and 400 after: 400 was owed, so the fee is due.
        for (const auto &[date, paid] : std::as_const(payments))
            if (date < from)
                owed -= paid;
        fee = owed > 0 ? rule.fixedCents : 0;
    } else {
        // Cent-days owed, then the rate once, rounded half up.
        qint64 centDays = 0;
        QDate day = from;
        // Each payment closes a span from `day` to its date, both counted, at the amount owed
        // through that span, and lowers the amount from the next day on. A payment before `day`
        // only lowers `owed` and adds no cent-days.
        for (const auto &[date, paid] : std::as_const(payments)) {
            // Payments after today play no part.
            if (date > today)
                break;
            if (date >= day) {
                if (owed > 0)
                    centDays += owed * (day.daysTo(date) + 1);
                day = date.addDays(1);
            }
            owed -= paid;
        }
        // The tail from the day after the last payment to today, both counted, when anything is
        // still owed.
        if (day <= today && owed > 0)
            centDays += owed * (day.daysTo(today) + 1);
        // E.g. 10000 owed for 5 days, then 4000 for 10 days, at rate 5: 50000 + 40000 = 90000
        // cent-days, times 5 is 450000, plus 5000, divided by 10000 gives 45 cents.
        fee = (centDays * rule.perTenThousandPerDay + 5000) / 10000;
    }
    if (rule.capCents > 0)
        fee = std::min(fee, rule.capCents);
    return std::max<qint64>(fee, 0);
}

// One row of skjyb, a payment act: the tender ys and change zl in cents, and yid, the act it
// undoes (0 for none).
struct ActRow
{
    qint64 jyh = 0;
    QString sj;
    QString hm;
    QString skfs;
    qint64 ys = 0;
    qint64 zl = 0;
    QString skr;
    qint64 yid = 0;
};

// nullopt when no act has that number.
std::optional<ActRow> act(TDemoDM &dm, qint64 jyh)
{
    QSqlQuery q = query(dm);
    execNamed(q, QStringLiteral("select jyh, sj, hm, skfs, ys, zl, skr, yid from skjyb where jyh = :jyh"),
                    SqlEngine::NamedValues{{"jyh", jyh}});
    if (!q.next())
        return std::nullopt;
    return ActRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                  cents(q.value(4)), cents(q.value(5)), q.value(6).toString(), q.value(7).toLongLong()};
}

// Writes an act and returns its new number from the returning clause. A yid of 0 and an empty
// reason go in as null, and the operator stored is the current one, apart from the payee.
qint64 insertAct(const QString &sj, const QString &hm, const QString &method, qint64 tendered, qint64 change,
                 const QString &payee, qint64 yid, const QString &reason)
{
    QSqlQuery q = query();
    execNamed(q,
                    QStringLiteral("insert into skjyb(sj, hm, skfs, ys, zl, skr, czy, yid, yy)"
                                   " values(:sj, :hm, :skfs, :ys, :zl, :skr, :czy, :yid, :yy) returning jyh"),
                    SqlEngine::NamedValues{{"sj", sj}, {"hm", hm}, {"skfs", method}, {"ys", amount(tendered)},
                                           {"zl", amount(change)}, {"skr", payee}, {"czy", Operators::current().name},
                                           {"yid", yid ? QVariant(yid) : QVariant()},
                                           {"yy", reason.isEmpty() ? QVariant() : QVariant(reason)}});
    // No returned row means nothing was saved, and the caller's transaction is left with an
    // AppError.
    if (!q.next())
        throw AppError(QStringLiteral("收款记录没有保存。"));
    return q.value(0).toLongLong();
}

// One row of zhmx: je is what the row adds to the household's balance (negative when it takes from
// it), znj the late-fee amount it concerns, and skid, jyh and yid link the payment, the act and
// the reversed row, with 0 meaning none.
struct Movement
{
    QString sj;
    QString hm;
    QString lx;
    qint64 je = 0;
    qint64 znj = 0;
    QString skfs;
    QString skr;
    QString sjxh;
    QString lbmc;
    qint64 skid = 0;
    qint64 jyh = 0;
    qint64 yid = 0;
    QString yy;
};

qint64 insertMovement(const Movement &m)
{
    // Empty texts and zero ids are written as null, so the links and names read as missing rather
    // than blank.
    const auto orNull = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    const auto idOrNull = [](qint64 id) { return id ? QVariant(id) : QVariant(); };
    // A movement paid by a method other than the balance is checked with DayClose::requireOpen for
    // its payee and time; movements with no method, or paid from the balance, are not checked.
    if (!m.skfs.isEmpty() && m.skfs != kBalanceMethod)
        DayClose::requireOpen(DemoDM(), m.skr, m.sj);
    QSqlQuery q = query();
    execNamed(q,
                    QStringLiteral("insert into zhmx(sj, hm, lx, je, znj, skfs, skr, czy, sjxh, lbmc, skid, jyh, yid, yy)"
                                   " values(:sj, :hm, :lx, :je, :znj, :skfs, :skr, :czy, :sjxh, :lbmc, :skid, :jyh, :yid, :yy)"
                                   " returning iid"),
                    SqlEngine::NamedValues{{"sj", m.sj}, {"hm", m.hm}, {"lx", m.lx}, {"je", amount(m.je)},
                                           {"znj", amount(m.znj)}, {"skfs", orNull(m.skfs)}, {"skr", orNull(m.skr)},
                                           {"czy", Operators::current().name}, {"sjxh", orNull(m.sjxh)},
                                           {"lbmc", orNull(m.lbmc)}, {"skid", idOrNull(m.skid)},
                                           {"jyh", idOrNull(m.jyh)}, {"yid", idOrNull(m.yid)}, {"yy", orNull(m.yy)}});
    if (!q.next())
        throw AppError(QStringLiteral("账户记录没有保存。"));
    return q.value(0).toLongLong();
}

qint64 balanceOf(const QString &hm)
{
    QSqlQuery q = query();
    // The balance is the sum of every movement's je for the household; a household with no rows
    // has 0.
    execNamed(q, QStringLiteral("select coalesce(sum(je), 0) from zhmx where hm = :hm"),
                    SqlEngine::NamedValues{{"hm", hm}});
    return q.next() ? cents(q.value(0)) : 0;
}

void requireMethod(const QString &method)
{
    // The message lists every allowed method.
    if (!Payments::methods().contains(method))
        throw AppError(QStringLiteral("收款方式“%1”无效，请选择%2。").arg(method, Payments::methods().join(QStringLiteral("、"))));
}

} // namespace

// Empty when the rule may be stored, else the first reason it may not. An Off rule passes any
// amounts, as long as none is negative and fromDay is in range.
QString ruleRefusal(const AccountCalc::LateFeeRule &rule)
{
    using Kind = AccountCalc::LateFeeRule::Kind;
    if (rule.fromDay < 1 || rule.fromDay > 31)
        return QStringLiteral("滞纳金起算日应在 1 到 31 日之间。");
    if (rule.fixedCents < 0 || rule.perTenThousandPerDay < 0 || rule.capCents < 0)
        return QStringLiteral("滞纳金的金额、费率和上限都不能为负数。");
    if (rule.kind == Kind::Fixed && rule.fixedCents == 0)
        return QStringLiteral("请填写固定滞纳金的金额。");
    if (rule.kind == Kind::Daily && rule.perTenThousandPerDay == 0)
        return QStringLiteral("请填写滞纳金的日费率（万分之几）。");
    return {};
}

AccountCalc::LateFeeRule lateFeeRule(TDemoDM &dm)
{
    AccountCalc::LateFeeRule rule;
    // indexOf gives -1 for a missing or unknown text and 0 for the Off text; both keep the default
    // Off rule.
    const int kind = ruleKindTexts().indexOf(OfficeSettings::value(dm, kRuleKind).value_or(QString()));
    if (kind <= 0)
        return rule;
    // Valid because ruleKindTexts lists the kinds in enum order.
    rule.kind = AccountCalc::LateFeeRule::Kind(kind);
    // 15 when nothing is stored; a text that is not a number reads as 0, which ruleRefusal
    // refuses, so the rule falls back to Off.
    rule.fromDay = OfficeSettings::value(dm, kRuleFromDay).value_or(QStringLiteral("15")).toInt();
    rule.fixedCents = OfficeSettings::value(dm, kRuleFixed).value_or(QString()).toLongLong();
    rule.perTenThousandPerDay = OfficeSettings::value(dm, kRuleRate).value_or(QString()).toLongLong();
    rule.capCents = OfficeSettings::value(dm, kRuleCap).value_or(QString()).toLongLong();
    if (!ruleRefusal(rule).isEmpty())
        return AccountCalc::LateFeeRule{};   // a rule stored by hand that makes no sense charges nothing
    return rule;
}

void storeLateFeeRule(TDemoDM &dm, const AccountCalc::LateFeeRule &rule)
{
    // Changing the rule takes the ChangePrices permission and is refused first, before anything is
    // written.
    Operators::require(Operators::current(), Operators::Action::ChangePrices);
    if (const QString refused = ruleRefusal(rule); !refused.isEmpty())
        throw AppError(refused);
    // The five settings are committed together at tx.commit().
    DbTransaction tx(dm);
    OfficeSettings::store(dm, kRuleKind, ruleKindTexts().at(int(rule.kind)));
    OfficeSettings::store(dm, kRuleFromDay, QString::number(rule.fromDay));
    OfficeSettings::store(dm, kRuleFixed, QString::number(rule.fixedCents));
    OfficeSettings::store(dm, kRuleRate, QString::number(rule.perTenThousandPerDay));
    OfficeSettings::store(dm, kRuleCap, QString::number(rule.capCents));
    tx.commit();
}

bool billsFromBalance(TDemoDM &dm)
{
    // Only the exact stored text for yes turns the setting on; missing or anything else is off.
    return OfficeSettings::value(dm, kBillsFromBalance).value_or(QString()) == QStringLiteral("是");
}

void storeBillsFromBalance(TDemoDM &dm, bool on)
{
    Operators::require(Operators::current(), Operators::Action::ChangePrices);
    DbTransaction tx(dm);
    OfficeSettings::store(dm, kBillsFromBalance, on ? QStringLiteral("是") : QStringLiteral("否"));
    tx.commit();
}

// Pays the given new bills from each household's balance, when the office setting allows it and
// the current operator may take payments. Returns the number of bill payments written, late fees
// not counted. Households are handled in the order they first appear, each through load, plan and
// pay with nothing tendered.
int payNewBillsFromBalance(TDemoDM &dm, const QList<std::pair<QString, QString>> &householdAndKey, const QDateTime &when)
{
    // Returning 0 here leaves the bills unpaid without an error.
    if (householdAndKey.isEmpty() || !billsFromBalance(dm)
        || !Operators::allows(Operators::current().role, Operators::Action::TakePayment))
        return 0;
    // The households with money on their balance, read once.
    QSet<QString> withBalance;
    QSqlQuery q = query(dm);
    execNamed(q, QStringLiteral("select hm from zhmx group by hm having sum(je) > 0"), {});
    // One grouped query finds every household in credit; names are compared in lower case, so a
    // difference of case still finds the balance.
    while (q.next())
        withBalance.insert(q.value(0).toString().toLower());
    QHash<QString, QStringList> keys;
    QStringList order;
    for (const auto &[hm, key] : householdAndKey) {
        if (!withBalance.contains(hm.toLower()))
            continue;
        // `order` keeps each household's first appearance, and `keys` gathers all its bills.
        if (!keys.contains(hm))
            order << hm;
        keys[hm] << key;
    }
    int paid = 0;
    for (const QString &hm : std::as_const(order)) {
        const Account account = load(dm, hm, when.date());
        // Nothing tendered, so plan uses the balance alone and money pays no share.
        PayOrder o{hm, keys.value(hm), 0, Payments::methods().first(), false, when};
        const Plan p = plan(account, o);
        // A plan with no parts has nothing to take from the balance, so pay is not called.
        if (p.parts.isEmpty())
            continue;
        // pay loads and plans again inside its own transaction.
        paid += int(pay(dm, o).payments.size());
    }
    return paid;
}

// Reads the office's stored rule for each call.
Account load(TDemoDM &dm, const QString &hm, const QDate &today)
{
    return load(dm, hm, today, lateFeeRule(dm));
}

Account load(TDemoDM &dm, const QString &hm, const QDate &today, const AccountCalc::LateFeeRule &rule)
{
    Account a;
    a.hm = hm;
    QSqlQuery q = query(dm);
    // The household's number and name come from its first hhb row; when there is none, they are
    // taken from its bills below.
    execNamed(q, QStringLiteral("select hh, cmc from hhb where hm = :hm order by iid limit 1"),
                    SqlEngine::NamedValues{{"hm", hm}});
    if (q.next()) {
        a.hh = q.value(0).toString();
        a.cmc = q.value(1).toString();
    }
    // The bills owed: unpaid or paid in part, above zero. Each state is
    // asked apart so that the file's partial indexes or the name's index
    // serve it.
    const QString bills = QStringLiteral(
        "select sjxh, lbmc, nf, yf, fkzt, cost, %2 as archived, bhh, cmc,"
        " (select coalesce(sum(p.je), 0) from skjlb p where p.sjxh = r.sjxh and p.lbmc = r.lbmc) as paid"
        " from %1 r where bhmc = :hm and fkzt in (:unpaid, :partly) and cost > 0");
    // The same select runs over the current and history tables, with the archived flag telling
    // which table each bill came from; `paid` sums the bill's skjlb rows.
    execNamed(q,
                    bills.arg(Receipts::kCurrentTable, QStringLiteral("0")) + QStringLiteral(" union all ")
                        + bills.arg(Receipts::kHistoryTable, QStringLiteral("1")),
                    SqlEngine::NamedValues{{"hm", hm}, {"unpaid", ReceiptTerms::kUnpaid},
                                           {"partly", ReceiptTerms::kPartlyPaid}});
    QStringList partly;
    while (q.next()) {
        Bill b;
        b.sjxh = q.value(0).toString();
        b.lbmc = q.value(1).toString();
        b.nf = q.value(2).toString();
        b.yf = q.value(3).toString();
        b.fkzt = q.value(4).toString();
        b.costCents = cents(q.value(5));
        b.archived = q.value(6).toInt() != 0;
        b.paidCents = cents(q.value(9));
        b.owedCents = b.costCents - b.paidCents;
        // A bill whose payments already cover its cost is left out, whatever its stored state
        // says.
        if (b.owedCents <= 0)
            continue;
        if (a.hh.isEmpty())
            a.hh = q.value(7).toString();
        if (a.cmc.isEmpty())
            a.cmc = q.value(8).toString();
        // Only bills with payments need their payment dates for the late fee.
        if (b.paidCents != 0)
            partly << b.key();
        a.bills << b;
    }
    // Oldest first by year and month as numbers, so month 9 comes before month 10, then by receipt
    // number.
    std::sort(a.bills.begin(), a.bills.end(), [](const Bill &x, const Bill &y) {
        return std::make_tuple(x.nf.toInt(), x.yf.toInt(), x.sjxh) < std::make_tuple(y.nf.toInt(), y.yf.toInt(), y.sjxh);
    });

    // With the rule off or no bills, every late fee stays 0.
    if (rule.kind != AccountCalc::LateFeeRule::Kind::Off && !a.bills.isEmpty()) {
        // What was paid of each bill and when (only for the ones paid in
        // part), and what of each fee was settled.
        QHash<QString, QList<std::pair<QDate, qint64>>> paidOn;
        if (!partly.isEmpty()) {
            // Only payment rows that are not reversals and that no row reverses through yid: a
            // payment undone never lowered what was owed.
            execNamed(q,
                            QStringLiteral("select p.sjxh, p.lbmc, p.sksj, p.je from skjlb p"
                                           " where p.sjxh in (select r.sjxh from %1 r where r.bhmc = :hm and r.fkzt = :partly"
                                           " union all select r.sjxh from %2 r where r.bhmc = :hm and r.fkzt = :partly)"
                                           " and p.yid is null and not exists (select 1 from skjlb x where x.yid = p.iid)")
                                .arg(Receipts::kCurrentTable, Receipts::kHistoryTable),
                            SqlEngine::NamedValues{{"hm", hm}, {"partly", ReceiptTerms::kPartlyPaid}});
            // Keyed sjxh|lbmc for the lookup by b.key() below; the first ten characters of sksj
            // are read as a yyyy-MM-dd date.
            while (q.next())
                paidOn[q.value(0).toString() + QLatin1Char('|') + q.value(1).toString()].append(
                    {QDate::fromString(q.value(2).toString().left(10), QStringLiteral("yyyy-MM-dd")), cents(q.value(3))});
        }
        // Fee already settled per bill: the sum of znj over its movements, so fee payments and
        // waivers both lower what is still due.
        QHash<QString, qint64> settled;
        execNamed(q,
                        QStringLiteral("select sjxh, lbmc, sum(znj) from zhmx where hm = :hm and znj <> 0 group by sjxh, lbmc"),
                        SqlEngine::NamedValues{{"hm", hm}});
        while (q.next())
            settled[q.value(0).toString() + QLatin1Char('|') + q.value(1).toString()] = cents(q.value(2));
        for (Bill &b : a.bills) {
            // The fee accrued to today, less what was settled, never below zero.
            const qint64 fee = accruedFee(rule, b, paidOn.value(b.key()), today) - settled.value(b.key());
            b.lateFeeCents = std::max<qint64>(fee, 0);
        }
    }
    for (const Bill &b : std::as_const(a.bills)) {
        a.billsCents += b.owedCents;
        a.lateFeeCents += b.lateFeeCents;
    }
    // The balance is read outside the bill queries and is not reduced by anything owed.
    a.balanceCents = balanceOf(hm);
    return a;
}

Plan plan(const Account &account, const PayOrder &order)
{
    // A negative tender is refused before anything is looked up.
    if (order.tenderedCents < 0)
        throw AppError(QStringLiteral("收款金额不能为负数。"));
    QList<AccountCalc::Owed> items;
    QHash<QString, const Bill *> byKey;
    for (const Bill &b : account.bills)
        byKey.insert(b.key(), &b);
    qint64 total = 0;
    QSet<QString> seen;
    // Keys are handled in the order the caller ticked them, but allocate sorts the items by month
    // anyway.
    for (const QString &key : order.keys) {
        if (seen.contains(key))   // a bill ticked twice is paid once
            continue;
        seen.insert(key);
        const Bill *b = byKey.value(key);
        // A key not among the bills owed now is refused and names the receipt number, the part
        // before '|'.
        if (!b)
            throw AppError(QStringLiteral("收据 %1 已不在欠费之中（可能刚被收过款），请重新查询这一户。")
                               .arg(key.section(QLatin1Char('|'), 0, 0)));
        // A bill's late fee is paid before the bill.
        if (b->lateFeeCents > 0)
            items.append({QStringLiteral("F:") + key, b->nf.toInt(), b->yf.toInt(), b->lateFeeCents});
        // Items are prefixed F: for the late fee and B: for the bill, so both share a month yet
        // stay apart; the fee is listed first, and allocate's stable sort pays it first.
        items.append({QStringLiteral("B:") + key, b->nf.toInt(), b->yf.toInt(), b->owedCents});
        total += b->lateFeeCents + b->owedCents;
    }
    Plan p;
    // The balance pays as much as it can of the chosen total, and nothing when it is zero or
    // below. E.g. balance 300, total 1000: 300 used, 700 due.
    p.balanceUsedCents = std::clamp<qint64>(account.balanceCents, 0, total);
    p.dueCents = total - p.balanceUsedCents;
    const qint64 tendered = order.tenderedCents;
    // No bill chosen: a prepayment, with all the tender going to the balance.
    if (order.keys.isEmpty()) {
        p.toBalanceCents = tendered;   // 预存: no bill, all of it to the balance
        p.toBalanceKind = kPrepay;
    } else if (tendered <= p.dueCents) {
        p.moneyCents = tendered;
    } else {
        p.moneyCents = p.dueCents;
        const qint64 excess = tendered - p.dueCents;
        // With the first listed method and keepChange off, the excess goes back as change;
        // otherwise it goes to the balance, as kChangeKept for the first method and kPrepay for
        // the others. E.g. 700 due, 1000 tendered: 300 change, or 300 to the balance.
        if (order.method == Payments::methods().first() && !order.keepChange) {
            p.changeCents = excess;
        } else {
            p.toBalanceCents = excess;
            p.toBalanceKind = order.method == Payments::methods().first() ? kChangeKept : kPrepay;
        }
    }
    // The balance pays first, the money after it; each oldest first.
    const AccountCalc::Split fromBalance = AccountCalc::allocate(items, p.balanceUsedCents);
    // What the balance took from each item, so money only pays what is left.
    QHash<QString, qint64> taken;
    for (const AccountCalc::Share &s : fromBalance.shares)
        taken[s.key] += s.cents;
    QList<AccountCalc::Owed> rest;
    for (AccountCalc::Owed o : std::as_const(items)) {
        o.cents -= taken.value(o.key);
        rest << o;
    }
    const AccountCalc::Split fromMoney = AccountCalc::allocate(rest, p.moneyCents);
    QHash<QString, qint64> owed;
    // Each item's full amount, to tell when balance and money together settle a bill.
    for (const AccountCalc::Owed &o : std::as_const(items))
        owed[o.key] = o.cents;
    QHash<QString, qint64> paid;
    // Parts list the balance shares first, then the money shares. A bill part settles once the two
    // together reach the bill's full owed amount, and late-fee parts never settle a bill.
    const auto add = [&](const AccountCalc::Share &s, bool balance) {
        paid[s.key] += s.cents;
        p.parts.append({s.key.mid(2), s.key.startsWith(QLatin1String("F:")), balance, s.cents,
                        s.key.startsWith(QLatin1String("B:")) && paid[s.key] == owed[s.key]});
    };
    for (const AccountCalc::Share &s : fromBalance.shares)
        add(s, true);
    for (const AccountCalc::Share &s : fromMoney.shares)
        add(s, false);
    // What the chosen bills and fees still owe after this payment. E.g. total 1000, balance 300,
    // tender 500: 200 still owed.
    p.stillOwedCents = total - p.balanceUsedCents - p.moneyCents;
    return p;
}

Outcome pay(TDemoDM &dm, const PayOrder &order)
{
    const Operators::Operator &op = Operators::current();
    Operators::require(op, Operators::Action::TakePayment);
    requireMethod(order.method);
    // A prepayment with no household, or no household and no bill, is refused.
    if (order.hm.trimmed().isEmpty() && order.keys.isEmpty())
        throw AppError(QStringLiteral("请先选择住户。"));
    // The account is read and planned again inside the transaction, so the plan matches what is
    // owed when the rows are written.
    DbTransaction tx(dm);
    const Account account = load(dm, order.hm, order.when.date());
    Outcome out;
    out.plan = plan(account, order);
    const Plan &p = out.plan;
    // Nothing to pay and nothing to put on the balance: an error, and no act is written.
    if (p.parts.isEmpty() && p.toBalanceCents == 0)
        throw AppError(order.keys.isEmpty() ? QStringLiteral("请输入预存的金额。")
                                            : QStringLiteral("收款金额为 0，没有可记录的收款。"));
    const QString sj = now(order.when);
    // One act records the whole tender and change, and every row below carries its number.
    out.jyh = insertAct(sj, account.hm, order.method, order.tenderedCents, p.changeCents, op.name, 0, {});
    QHash<QString, const Bill *> byKey;
    for (const Bill &b : account.bills)
        byKey.insert(b.key(), &b);
    for (const Part &part : p.parts) {
        // Plan took every part's key from account.bills, so the lookup finds the bill.
        const Bill &b = *byKey.value(part.key);
        const QString method = part.fromBalance ? kBalanceMethod : order.method;
        if (part.lateFee) {
            // A fee row: znj is the fee paid, and je is minus the amount when the balance paid it
            // (the balance falls), or 0 when it was paid in money.
            insertMovement({sj, account.hm, kLateFee, part.fromBalance ? -part.cents : 0, part.cents, method, op.name,
                            b.sjxh, b.lbmc, 0, out.jyh, 0, {}});
            continue;
        }
        // Payments::payPart writes the bill's payment row; a part paid from the balance also gets
        // a kBalanceUse movement taking it off the balance, linked to that payment.
        const Payments::Payment paid = Payments::payPart(dm, b.sjxh, b.lbmc, part.cents, method, order.when, out.jyh);
        out.payments << paid;
        if (part.fromBalance)
            insertMovement({sj, account.hm, kBalanceUse, -part.cents, 0, kBalanceMethod, op.name, b.sjxh, b.lbmc,
                            paid.iid, out.jyh, 0, {}});
    }
    // Prepayment or kept change goes on the balance as one movement, by the order's method.
    if (p.toBalanceCents > 0)
        insertMovement({sj, account.hm, p.toBalanceKind, p.toBalanceCents, 0, order.method, op.name, {}, {}, 0,
                        out.jyh, 0, {}});
    tx.commit();
    return out;
}

qint64 refund(TDemoDM &dm, const QString &hm, qint64 cents, const QString &method, const QString &reason,
              const QDateTime &when)
{
    Operators::require(Operators::current(), Operators::Action::RefundBalance);
    requireMethod(method);
    // The reason is required and is stored trimmed.
    if (reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("请填写退款原因。"));
    if (cents <= 0)
        throw AppError(QStringLiteral("退款金额应大于 0。"));
    DbTransaction tx(dm);
    // Read inside the transaction; a refund may take at most the whole balance.
    const qint64 balance = balanceOf(hm);
    if (cents > balance)
        throw AppError(QStringLiteral("%1 的预存余额只有 %2 元，不能退 %3 元。").arg(hm, yuan(balance), yuan(cents)));
    // A negative movement by the refund method lowers the balance and is also written to the event
    // log.
    const qint64 iid = insertMovement({now(when), hm, kRefund, -cents, 0, method, Operators::current().name, {}, {}, 0,
                                       0, 0, reason.trimmed()});
    EventLog::append(dm, kRefund, QString(), QString(),
                     {{QStringLiteral("household"), hm}, {QStringLiteral("amount"), yuan(cents)},
                      {QStringLiteral("method"), method}, {QStringLiteral("reason"), reason.trimmed()}});
    tx.commit();
    return iid;
}

qint64 waive(TDemoDM &dm, const QString &hm, const QString &sjxh, const QString &lbmc, qint64 cents,
             const QString &reason, const QDateTime &when)
{
    Operators::require(Operators::current(), Operators::Action::WaiveLateFee);
    if (reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("请填写减免原因。"));
    if (cents <= 0)
        throw AppError(QStringLiteral("减免金额应大于 0。"));
    DbTransaction tx(dm);
    // The fee is worked out as of the waiver's day, so only what has accrued and is still
    // unsettled can be waived.
    const Account account = load(dm, hm, when.date());
    const auto bill = std::find_if(account.bills.cbegin(), account.bills.cend(),
                                   [&](const Bill &b) { return b.sjxh == sjxh && b.lbmc == lbmc; });
    // A bill no longer owed, or one with no fee now, has nothing to waive.
    if (bill == account.bills.cend() || bill->lateFeeCents == 0)
        throw AppError(QStringLiteral("收据 %1 现在没有滞纳金可以减免。").arg(sjxh));
    if (cents > bill->lateFeeCents)
        throw AppError(QStringLiteral("收据 %1 的滞纳金只有 %2 元，不能减免 %3 元。").arg(sjxh, yuan(bill->lateFeeCents), yuan(cents)));
    // A movement with znj alone: load counts it as settled fee, so later loads show the fee
    // lowered; with je at 0, the balance does not move.
    const qint64 iid = insertMovement({now(when), hm, kWaiver, 0, cents, {}, {}, sjxh, lbmc, 0, 0, 0, reason.trimmed()});
    EventLog::append(dm, kWaiver, lbmc, sjxh,
                     {{QStringLiteral("household"), hm}, {QStringLiteral("amount"), yuan(cents)},
                      {QStringLiteral("reason"), reason.trimmed()}});
    tx.commit();
    return iid;
}

// Puts money back on the balance as kReturned by the balance method, linked to payment skid. It
// opens no transaction of its own and runs within whatever the caller has open.
qint64 returnToBalance(TDemoDM &, const QString &hm, qint64 cents, const QString &sjxh, const QString &lbmc,
                       qint64 skid, const QDateTime &when, const QString &reason)
{
    return insertMovement({now(when), hm, kReturned, cents, 0, kBalanceMethod, Operators::current().name, sjxh, lbmc,
                           skid, 0, 0, reason});
}

// Empty when the act may be undone, else the first reason it may not. The checks run in order: the
// act exists, is not itself an undo and has not been undone, the operator may undo it, no bill
// payment of it was reversed on its own, and the balance can give back what the act added.
QString undoRefusal(TDemoDM &dm, qint64 jyh, const QDate &today)
{
    const std::optional<ActRow> a = act(dm, jyh);
    if (!a)
        return QStringLiteral("找不到这笔收款。");
    if (a->yid != 0)
        return QStringLiteral("这是一笔撤销记录，不能再撤销。");
    // Counts the acts that point back to this one through yid.
    if (dm.qcx.count(QStringLiteral("select count(*) as expr1001 from skjyb where yid= :jyh"), {{"jyh", jyh}}) > 0)
        return QStringLiteral("这笔收款已经撤销过了。");
    const Operators::Operator &op = Operators::current();
    if (!Operators::allows(op.role, Operators::Action::UndoAnyPayment)) {
        if (!Operators::allows(op.role, Operators::Action::UndoOwnPayment))
            return Operators::refusalText(op.role, Operators::Action::UndoOwnPayment);
        // Without UndoAnyPayment, an operator may undo only acts they took as payee whose time
        // starts with today's date.
        if (a->skr != op.name || !a->sj.startsWith(today.toString(QStringLiteral("yyyy-MM-dd"))))
            return QStringLiteral("收费员只能撤销自己当天收的款；这笔收款由%1于%2收取，请找财务撤销。").arg(a->skr, a->sj);
    }
    // A bill of the act reversed since (红冲) keeps its payment: the
    // reversal refunded it.
    QSqlQuery q = query(dm);
    execNamed(q, QStringLiteral("select p.sjxh from skjlb p where p.jyh = :jyh and p.yid is null"
                                      " and exists (select 1 from skjlb x where x.yid = p.iid)"),
                    SqlEngine::NamedValues{{"jyh", jyh}});
    if (q.next())
        return QStringLiteral("这笔收款中收据 %1 的款项已经退还（红冲或撤销），整笔收款不能再撤销。").arg(q.value(0).toString());
    execNamed(q, QStringLiteral("select coalesce(sum(je), 0) from zhmx where jyh = :jyh"),
                    SqlEngine::NamedValues{{"jyh", jyh}});
    // added: the act's net effect on the balance. E.g. the act put 300 on the balance and the
    // balance is now 100: 100 − 300 < 0, so the undo is refused, since 200 of it has been spent.
    const qint64 added = q.next() ? cents(q.value(0)) : 0;
    const qint64 balance = balanceOf(a->hm);
    if (balance - added < 0)
        return QStringLiteral("这笔收款存入的预存款已经用掉了（余额 %1 元），请先撤销之后用余额支付的收款。").arg(yuan(balance));
    return {};
}

qint64 undo(TDemoDM &dm, qint64 jyh, const QString &reason, const QDateTime &when)
{
    if (reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("请填写撤销收款的原因。"));
    DbTransaction tx(dm);
    // The refusal is checked inside the transaction, so nothing changes between the check and the
    // writes.
    if (const QString refused = undoRefusal(dm, jyh, when.date()); !refused.isEmpty())
        throw AppError(refused);
    // undoRefusal has just found the act, so it exists here.
    const ActRow a = *act(dm, jyh);
    const QString sj = now(when);
    // The undo is an act of its own, with tender and change negated, the original payee, and yid
    // pointing at the original act.
    const qint64 back = insertAct(sj, a.hm, a.skfs, -a.ys, -a.zl, a.skr, jyh, reason.trimmed());
    QSqlQuery q = query(dm);
    execNamed(q, QStringLiteral("select iid from skjlb where jyh = :jyh and yid is null order by iid"),
                    SqlEngine::NamedValues{{"jyh", jyh}});
    QList<qint64> payments;
    while (q.next())
        payments << q.value(0).toLongLong();
    QHash<qint64, qint64> paymentBack;
    for (qint64 iid : std::as_const(payments))
        paymentBack[iid] = Payments::reversePart(dm, iid, reason.trimmed(), when, back).iid;
    execNamed(q,
                    QStringLiteral("select iid, hm, lx, je, znj, skfs, skr, sjxh, lbmc, skid from zhmx"
                                   " where jyh = :jyh and yid is null order by iid"),
                    SqlEngine::NamedValues{{"jyh", jyh}});
    QList<Movement> rows;
    // Each movement is read into a list before any is written, then written again negated, linked
    // to the undo act and, through yid, to the row it reverses.
    while (q.next())
        rows << Movement{sj, q.value(1).toString(), q.value(2).toString(), -cents(q.value(3)), -cents(q.value(4)),
                         q.value(5).toString(), q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                         paymentBack.value(q.value(9).toLongLong()), back, q.value(0).toLongLong(), reason.trimmed()};
    for (const Movement &m : std::as_const(rows))
        insertMovement(m);
    tx.commit();
    return back;
}

QString undoPaymentRefusal(TDemoDM &dm, qint64 iid, const QDate &today)
{
    const auto p = Payments::paymentById(dm, iid);
    // A payment made inside an act (jyh set, and not itself a reversal) is undone together with
    // its whole act; any other goes to Payments' own rules.
    if (p && p->jyh != 0 && p->yid == 0)
        return undoRefusal(dm, p->jyh, today);
    return Payments::undoRefusal(dm, iid, today);
}

void undoPayment(TDemoDM &dm, qint64 iid, const QString &reason, const QDateTime &when)
{
    const auto p = Payments::paymentById(dm, iid);
    if (p && p->jyh != 0 && p->yid == 0)
        undo(dm, p->jyh, reason, when);
    else
        Payments::undo(dm, iid, reason, when);
}

Statement statement(TDemoDM &dm, const QString &hm, const QDate &from, const QDate &to)
{
    // Every line of the account, in time order; the lines before `from`
    // make the opening.
    QList<StatementLine> all;
    QSqlQuery q = query(dm);
    // Every bill of the household with a non-zero cost, from both tables, is a charge.
    const QString bills = QStringLiteral("select rq, nf, yf, sjxh, cost, hcdh from %1 where bhmc = :hm and cost <> 0");
    execNamed(q, bills.arg(Receipts::kCurrentTable) + QStringLiteral(" union all ") + bills.arg(Receipts::kHistoryTable),
                    SqlEngine::NamedValues{{"hm", hm}});
    while (q.next()) {
        StatementLine l;
        l.when = q.value(0).toString();
        // hcdh set marks a reversing bill; its cost is charged as it stands.
        const bool reversing = !q.value(5).toString().isEmpty();
        l.kind = reversing ? QStringLiteral("红冲单") : QStringLiteral("账单");
        l.text = QStringLiteral("%1 No.%2").arg(DateText::monthText(q.value(1).toString(), q.value(2).toString()),
                                               q.value(3).toString());
        l.chargeCents = cents(q.value(4));
        all << l;
    }
    // Payments are joined to their bill to find the household and the bill's month.
    const QString payments = QStringLiteral(
        "select p.sksj, p.skfs, p.skr, p.je, p.yid, p.yy, r.nf, r.yf, r.sjxh from skjlb p join %1 r"
        " on r.sjxh = p.sjxh and r.lbmc = p.lbmc where r.bhmc = :hm");
    execNamed(q,
                    payments.arg(Receipts::kCurrentTable) + QStringLiteral(" union all ")
                        + payments.arg(Receipts::kHistoryTable),
                    SqlEngine::NamedValues{{"hm", hm}});
    while (q.next()) {
        StatementLine l;
        l.when = q.value(0).toString();
        l.method = q.value(1).toString();
        l.payee = q.value(2).toString();
        const qint64 je = cents(q.value(3));
        const bool reversal = q.value(4).toLongLong() != 0;
        const QString bill = QStringLiteral("%1 No.%2").arg(DateText::monthText(q.value(6).toString(), q.value(7).toString()),
                                                           q.value(8).toString());
        if (l.method == kBalanceMethod) {
            // Paid out of the balance: the bill's debt and the balance both
            // fall by it; the account as a whole does not move.
            l.kind = reversal ? QStringLiteral("撤销余额支付") : QStringLiteral("余额支付");
            l.text = QStringLiteral("%1，%2 元").arg(bill, yuan(je));
        } else {
            l.kind = reversal ? QStringLiteral("撤销收款") : QStringLiteral("收款");
            // A reversed money payment shows its reason next to the bill.
            l.text = reversal ? QStringLiteral("%1（%2）").arg(bill, q.value(5).toString()) : bill;
            l.receivedCents = je;
        }
        all << l;
    }
    // The balance's side of a bill paid out of it (or given back to it by a
    // reversal) is the payment line above.
    execNamed(q,
                    QStringLiteral("select sj, lx, je, znj, skfs, skr, yid, yy, sjxh from zhmx where hm = :hm"
                                   " and lx not in (:use, :returned)"),
                    SqlEngine::NamedValues{{"hm", hm}, {"use", kBalanceUse}, {"returned", kReturned}});
    while (q.next()) {
        StatementLine l;
        l.when = q.value(0).toString();
        const QString lx = q.value(1).toString();
        const qint64 je = cents(q.value(2));
        const qint64 znj = cents(q.value(3));
        l.method = q.value(4).toString();
        l.payee = q.value(5).toString();
        const bool reversal = q.value(6).toLongLong() != 0;
        // A reversing movement takes its kind prefixed by the undo word.
        l.kind = reversal ? QStringLiteral("撤销") + lx : lx;
        l.text = q.value(7).toString();
        if (lx == kLateFee) {
            l.text = QStringLiteral("收据 No.%1 的滞纳金").arg(q.value(8).toString());
            l.chargeCents = znj;
            l.receivedCents = znj + je;   // what of it came in money (the rest: out of the balance)
        } else if (lx == kWaiver) {
            l.text = QStringLiteral("收据 No.%1 的滞纳金减免 %2 元：%3").arg(q.value(8).toString(), yuan(znj), l.text);
        } else {
            l.receivedCents = je;
        }
        all << l;
    }
    // Time text is the only key; stable_sort keeps lines of the same time in the order read:
    // bills, then payments, then movements.
    std::stable_sort(all.begin(), all.end(), [](const StatementLine &a, const StatementLine &b) { return a.when < b.when; });
    Statement s;
    // An invalid `from` or `to` leaves that end of the range open.
    const QString first = from.isValid() ? DateText::fromDate(from) : QString();
    const QString afterLast = to.isValid() ? DateText::fromDate(to.addDays(1)) : QString();
    qint64 net = 0;
    for (StatementLine &l : all) {
        // net is received minus charged, running over every line; before `from` it becomes the
        // opening. E.g. a bill of 1000, then a payment of 600: net is −1000, then −400.
        net += l.receivedCents - l.chargeCents;
        l.netCents = net;
        if (!first.isEmpty() && l.when < first) {
            s.openingCents = net;
            continue;
        }
        // Lines from the day after `to` onward are left out; they only add to net, which no longer
        // feeds the closing.
        if (!afterLast.isEmpty() && l.when >= afterLast)
            continue;
        s.lines << l;
        s.closingCents = net;
    }
    // With no line in range, the closing equals the opening.
    if (s.lines.isEmpty())
        s.closingCents = s.openingCents;
    return s;
}

} // namespace Accounts
