/*
 * Checks the rows of a month's reading sheet against what is known of each household, and turns
 * the rows that pass into unpaid receipts. checkRows trims each row's name and asks the facts
 * callback once per case-folded name. It records every problem found, with a matching message, on
 * a CheckedRow. accepted() blocks a row for every problem except UnusualUsage. priceRefusal uses
 * only accepted rows to decide which unit prices must be set, and billOf builds the receipt of
 * such a row. newHouseholdRefusal and openingReadings judge a sheet row's texts for a household
 * that does not exist yet.
 */
#include "data/billingcheck.h"

#include "data/community.h"
#include "data/receiptcalc.h"
#include "data/receiptterms.h"
#include "data/schema.h"
#include "text/numtext.h"
#include "text/textlimits.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace Billing {

bool blocks(Problem problem)
{
    // Only UnusualUsage is a warning, so every other enumerator blocks.
    return problem != Problem::UnusualUsage;
}

bool CheckedRow::accepted() const
{
    // A row with no problems, or with only UnusualUsage, is accepted.
    for (Problem p : problems)
        if (blocks(p))
            return false;
    return true;
}

QString CheckedRow::reason() const
{
    // Joined with a full-width semicolon; an empty list gives "".
    return messages.join(QStringLiteral("；"));
}

QString problemTitle(Problem problem)
{
    switch (problem) {
    case Problem::UnknownHousehold:
        return QStringLiteral("住户不存在");
    case Problem::NotANumber:
        return QStringLiteral("抄表数未填写或不是数值");
    case Problem::BelowLastMonth:
        return QStringLiteral("本月抄表数小于上月");
    case Problem::UnusualUsage:
        return QStringLiteral("用量异常");
    case Problem::Duplicate:
        return QStringLiteral("住户在表中重复出现");
    case Problem::AlreadyBilled:
        return QStringLiteral("本月的收据已经存在");
    case Problem::CannotCreate:
        return QStringLiteral("不能新建住户");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

namespace {

// The control characters in text (line breaks, tabs and the like), which a
// typed field never takes.
// An opening reading cell: empty is 0.
std::optional<double> openingValue(const QString &text)
{
    const QString t = text.trimmed();
    // An empty opening cell counts as 0, so a sheet without last month's columns still lets a
    // household be created.
    if (t.isEmpty())
        return 0.0;
    double v = 0;
    // For example, "-1" or a value too large for the money column gives nullopt, while "12.5"
    // gives 12.5.
    if (!TryTextToFloat(t, &v) || !FitsMoneyColumn(v) || v < 0)
        return std::nullopt;
    return v;
}

} // namespace

QString newHouseholdRefusal(const SheetRow &row)
{
    const struct
    {
        QString text;
        const char *column;
        QString caption;
    } fields[] = {{row.bhmc.trimmed(), "hm", QStringLiteral("户名")},
                  {row.bhh.trimmed(), "hh", QStringLiteral("户号")},
                  {row.cmc.trimmed(), "cmc", QStringLiteral("社区")}};
    for (const auto &f : fields) {
        // A limit of 0 or below means the schema gives no size, and the length check is skipped.
        const int limit = Schema::textSize(QStringLiteral("hhb"), QLatin1String(f.column));
        if (limit > 0 && f.text.size() > limit)
            return QStringLiteral("%1超过%2个字符，不能新建住户").arg(f.caption).arg(limit);
        if (HasControlCharacters(f.text))
            return QStringLiteral("%1含有控制字符（如换行），不能新建住户").arg(f.caption);
    }
    const struct
    {
        QString text;
        QString caption;
    } readings[] = {{row.sccjd, QStringLiteral("上月电表数")}, {row.sccjds, QStringLiteral("上月水表数")}};
    for (const auto &r : readings)
        if (!openingValue(r.text))
            return QStringLiteral("%1“%2”不是不小于0的数值，不能新建住户").arg(r.caption, ElidedForMessage(r.text.trimmed()));
    return QString();
}

std::optional<OpeningReadings> openingReadings(const SheetRow &row)
{
    const std::optional<double> e = openingValue(row.sccjd);
    const std::optional<double> w = openingValue(row.sccjds);
    // One bad cell drops both readings.
    if (!e || !w)
        return std::nullopt;
    return OpeningReadings{*e, *w};
}

namespace {

void add(CheckedRow &row, Problem p, const QString &message)
{
    // Problems and messages are appended together, which keeps their indexes aligned for reason().
    row.problems.append(p);
    row.messages.append(message);
}

// A reading cell: a number, or the problem's message.
std::optional<double> reading(const QString &text, const QString &what, CheckedRow &row)
{
    const QString t = text.trimmed();
    double v = 0;
    // Unlike an opening cell, an empty reading for this month is a problem and not 0.
    if (t.isEmpty()) {
        add(row, Problem::NotANumber, QStringLiteral("%1未填写").arg(what));
        return std::nullopt;
    }
    if (!TryTextToFloat(t, &v) || !FitsMoneyColumn(v)) {
        add(row, Problem::NotANumber, QStringLiteral("%1“%2”不是数值").arg(what, ElidedForMessage(t)));
        return std::nullopt;
    }
    return v;
}

void checkMeter(CheckedRow &row, double now, double last, const std::optional<double> &average, const QString &meter)
{
    // For example, now 120 and last 100 give a usage of 20. A negative usage returns early, so the
    // unusual-usage test never runs on it.
    const double usage = now - last;
    if (usage < 0) {
        add(row, Problem::BelowLastMonth,
            QStringLiteral("%1本月抄表数%2小于上月%3").arg(meter, FloatToText(now), FloatToText(last)));
        return;
    }
    // There is no test without an average (no earlier receipts) or with an average of 0. With an
    // average of 5, a usage of 20 exceeds 15 and is flagged, but exactly 15 is not.
    if (average && *average > 0 && usage > kUnusualFactor * *average)
        add(row, Problem::UnusualUsage,
            QStringLiteral("%1用量%2超过近六个月平均用量%3的3倍")
                .arg(meter, FloatToText(usage), FloatToText(ReceiptCalc::roundToTenth(*average))));
}

} // namespace

QList<CheckedRow> checkRows(const QList<SheetRow> &rows,
                            const std::function<HouseholdFacts(const QString &name)> &facts,
                            const Progress &progress)
{
    // Called after each row is appended, so done runs from 1 to rows.size(). When progress returns
    // false, tell throws Cancelled and the whole check is abandoned.
    auto tell = [&](qsizetype done) {
        if (progress && !progress(int(done), int(rows.size())))
            throw Cancelled(QStringLiteral("已取消导入，没有保存任何数据。"));
    };
    // Counted over the whole sheet first, so every occurrence of a repeated name is flagged, the
    // first one included.
    QHash<QString, int> seen;   // name -> how often it is in the sheet
    for (const SheetRow &r : rows)
        ++seen[r.bhmc.trimmed().toCaseFolded()];
    QHash<QString, HouseholdFacts> known;

    QList<CheckedRow> out;
    out.reserve(rows.size());
    for (const SheetRow &r : rows) {
        CheckedRow row;
        row.sheet = r;
        row.sheet.bhmc = r.bhmc.trimmed();
        const QString name = row.sheet.bhmc;
        // A nameless row gets only this problem; its readings are not checked.
        if (name.isEmpty()) {
            add(row, Problem::UnknownHousehold, QStringLiteral("没有户名"));
            out.append(row);
            tell(out.size());
            continue;
        }
        const QString key = name.toCaseFolded();
        // The cache is keyed by the folded name, so "Ab" and "ab" cause a single facts call, made
        // with the first spelling met.
        if (!known.contains(key))
            known.insert(key, facts(name));
        row.facts = known.value(key);
        // An unknown household still goes on to the reading checks, using the default facts, where
        // last month's readings are 0.
        if (!row.facts.known) {
            add(row, Problem::UnknownHousehold, QStringLiteral("没有户名为“%1”的住户").arg(ElidedForMessage(name)));
            if (const QString refused = newHouseholdRefusal(row.sheet); !refused.isEmpty())
                add(row, Problem::CannotCreate, refused);
        }
        if (seen.value(key) > 1)
            add(row, Problem::Duplicate, QStringLiteral("该住户在表中出现%1次").arg(seen.value(key)));
        if (row.facts.billed)
            add(row, Problem::AlreadyBilled, QStringLiteral("该住户本月的收据已经存在，跳过"));
        const std::optional<double> e = reading(r.bccjd, QStringLiteral("电表本月抄表数"), row);
        const std::optional<double> w = reading(r.bccjds, QStringLiteral("水表本月抄表数"), row);
        if (e) {
            row.electricity = *e;
            checkMeter(row, *e, row.facts.lastElectricity, row.facts.averageElectricity, QStringLiteral("电表"));
        }
        if (w) {
            row.water = *w;
            checkMeter(row, *w, row.facts.lastWater, row.facts.averageWater, QStringLiteral("水表"));
        }
        out.append(row);
        tell(out.size());
    }
    return out;
}

QString priceRefusal(const QList<CheckedRow> &rows, const QString &dj, const QString &djs)
{
    bool electricity = false;
    bool water = false;
    // A price is needed only when some accepted row has a usage above 0. For example, an
    // electricity reading of 100 against a last reading of 100 does not require the electricity
    // price.
    for (const CheckedRow &r : rows) {
        if (!r.accepted())
            continue;
        electricity = electricity || r.electricity - r.facts.lastElectricity > 0;
        water = water || r.water - r.facts.lastWater > 0;
    }
    const struct
    {
        bool used;
        QString price;
        QString caption;
    } prices[] = {{electricity, dj, QStringLiteral("电费单价")}, {water, djs, QStringLiteral("水费单价")}};
    for (const auto &p : prices) {
        if (!p.used)
            continue;
        const QString t = p.price.trimmed();
        double v = 0;
        // Electricity is checked before water, and the first refusal is returned.
        if (t.isEmpty())
            return QStringLiteral("%1未设置，请先设置单价").arg(p.caption);
        // Infinity and negative prices are reported as not a number.
        if (!TryTextToFloat(t, &v) || !std::isfinite(v) || v < 0)
            return QStringLiteral("%1“%2”不是数值，请先设置单价").arg(p.caption, ElidedForMessage(t));
        if (v == 0)
            return QStringLiteral("%1为0，请先设置单价").arg(p.caption);
    }
    return QString();
}

ReceiptRow billOf(const CheckedRow &c, const BillSettings &s)
{
    ReceiptRow row;
    row.rq = s.rq;
    row.skr = s.skr;
    row.cbr = s.cbr;
    row.lbmc = ReceiptTerms::kCategory;
    row.fkzt = ReceiptTerms::kUnpaid;
    // The household's own community; a household without one as the entry
    // screen stores it.
    row.cmc = c.facts.cmc.isEmpty() ? kCommunity : c.facts.cmc;
    row.nf = s.nf;
    row.yf = s.yf;
    row.bzsm1 = ReceiptTerms::billDescription(s.nf, s.yf);
    row.bhmc = c.sheet.bhmc;
    // The household's stored number is preferred; the sheet's number is used only when the stored
    // one is empty.
    row.bhh = c.facts.hh.isEmpty() ? c.sheet.bhh.trimmed() : c.facts.hh;
    ReceiptCalc::Inputs in;
    // ReceiptCalc takes its inputs as text, so the numbers that were read are turned back into
    // text.
    in.bccjd = FloatToText(c.electricity);
    in.sccjd = FloatToText(c.facts.lastElectricity);
    in.dj = s.dj;
    in.bccjds = FloatToText(c.water);
    in.sccjds = FloatToText(c.facts.lastWater);
    in.djs = s.djs;
    in.qtfy = FloatToText(c.facts.other);
    in.fzfy = FloatToText(c.facts.rent);
    const ReceiptCalc::Amounts a = ReceiptCalc::compute(in);
    row.bccjd = c.electricity;
    row.sccjd = c.facts.lastElectricity;
    row.bccjds = c.water;
    row.sccjds = c.facts.lastWater;
    // An empty price is stored as 0 instead of being converted.
    row.dj = TextToFloat(in.dj.isEmpty() ? QStringLiteral("0") : in.dj);
    row.djs = TextToFloat(in.djs.isEmpty() ? QStringLiteral("0") : in.djs);
    row.qtfy = c.facts.other;
    row.fzfy = c.facts.rent;
    // Writes the computed amounts into the row after the readings and prices are set.
    ReceiptCalc::applyTo(a, row);
    return row;
}

} // namespace Billing
