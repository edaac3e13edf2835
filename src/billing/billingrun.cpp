/*
 * Drives the monthly billing from a sheet. preview() checks each sheet row against household facts
 * read for nf and yf. From the checked rows, the caller may create unknown households and take
 * opening readings. generate() then turns the accepted rows into receipts and stores them
 * together. readCells and writeCells pass through to the sheet reader and writer, while summary
 * and the preview helpers turn the results into texts for the operator.
 */
#include "billing/billingrun.h"
#include "sheet/rowsheet.h"
#include "sheet/sheetcells.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "data/billingstore.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "text/numtext.h"
#include "text/textlimits.h"

#include <QHash>
#include <QSet>

namespace BillingRun {

QList<QStringList> readCells(const QString &path)
{
    return SheetCells::read(path);
}

bool writeCells(const QString &path, const QList<QStringList> &cells)
{
    return RowSheet::save(path, cells);
}

QString priceText(const QString &price)
{
    double v = 0;
    // A text that is not a number is returned trimmed and otherwise unchanged.
    if (!TryTextToFloat(price.trimmed(), &v))
        return price.trimmed();
    const QString twoDecimals = QString::number(v, 'f', 2);
    // Two decimals are used only when they show the value exactly. For 0.5 that gives "0.50", but
    // 0.125 would round to "0.13", so FloatToText's form is used instead.
    return twoDecimals.toDouble() == v ? twoDecimals : FloatToText(v);
}

QList<Billing::CheckedRow> preview(TDemoDM &dm, const QList<Billing::SheetRow> &rows, const QString &nf,
                                   const QString &yf, const Billing::Progress &progress)
{
    // All rows' trimmed names are gathered first, so FactsReader receives every name at once
    // before any row is checked.
    QStringList names;
    names.reserve(rows.size());
    for (const Billing::SheetRow &r : rows)
        names << r.bhmc.trimmed();
    Billing::FactsReader facts(dm, nf, yf, names);
    return Billing::checkRows(rows, [&](const QString &name) { return facts.read(name); }, progress);
}

int createUnknownHouseholds(TDemoDM &dm, const QList<Billing::CheckedRow> &rows, const Billing::Progress &progress)
{
    // Names are compared case-folded, so "Li" and "li" in two rows create one household, taken
    // from the first such row that has opening readings.
    QSet<QString> done;   // case-folded names
    DbTransaction tx(dm);
    int seen = 0;
    for (const Billing::CheckedRow &r : rows) {
        // Progress is asked before each row. Cancelling throws before tx.commit() is reached.
        if (progress && !progress(seen++, int(rows.size())))
            throw Billing::Cancelled(QStringLiteral("已取消，没有新建任何住户。"));
        // Only rows that have a name, and whose unknown household can be created, go on to be
        // created.
        if (!r.problems.contains(Billing::Problem::UnknownHousehold) || r.problems.contains(Billing::Problem::CannotCreate)
            || r.sheet.bhmc.isEmpty())
            continue;
        const QString key = r.sheet.bhmc.toCaseFolded();
        const std::optional<Billing::OpeningReadings> opening = Billing::openingReadings(r.sheet);
        // A row without opening readings is skipped without marking its name, so a later row of
        // the same name can still create the household.
        if (done.contains(key) || !opening)
            continue;
        Households::saveReadings(dm, r.sheet.bhh, r.sheet.bhmc, r.sheet.cmc, {opening->electricity, opening->water});
        done.insert(key);
    }
    tx.commit();
    // The event is raised only when at least one household was created.
    if (!done.isEmpty())
        emit DataEvents().householdsChanged();
    return int(done.size());
}

QList<Billing::CheckedRow> openingCandidates(const QList<Billing::CheckedRow> &rows)
{
    QList<Billing::CheckedRow> out;
    QSet<QString> seen;
    for (const Billing::CheckedRow &r : rows) {
        // Candidates are known households with no receipt yet and both last readings 0. Their
        // sheet row must give a nonzero opening reading for at least one meter. Only one candidate
        // is kept per case-folded name, the first in sheet order.
        if (!r.facts.known || r.facts.anyReceipt || r.facts.lastElectricity != 0 || r.facts.lastWater != 0)
            continue;
        const std::optional<Billing::OpeningReadings> opening = Billing::openingReadings(r.sheet);
        if (!opening || (opening->electricity == 0 && opening->water == 0))
            continue;
        const QString key = r.sheet.bhmc.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(r);
    }
    return out;
}

int takeOpeningReadings(TDemoDM &dm, const QList<Billing::CheckedRow> &rows)
{
    QList<std::pair<QString, Households::Readings>> readings;
    for (const Billing::CheckedRow &r : openingCandidates(rows)) {
        // openingCandidates kept only rows whose openingReadings is set, so the value is present
        // here.
        const Billing::OpeningReadings o = *Billing::openingReadings(r.sheet);
        readings.append({r.sheet.bhmc, {o.electricity, o.water}});
    }
    // With no candidates nothing is stored and no event is raised.
    if (readings.isEmpty())
        return 0;
    Billing::storeOpeningReadings(dm, readings);
    emit DataEvents().householdsChanged();
    return int(readings.size());
}

QString Result::summary() const
{
    QString text = QStringLiteral("已生成%1张收据，合计%2元。").arg(stored).arg(FormatMoney(total));
    if (skipped.isEmpty())
        return text;
    text += QStringLiteral("\n跳过%1行：").arg(skipped.size());
    // Kinds in the order they first occur, each with its first rows.
    QStringList kinds;
    // byKind holds pointers into skipped, which outlives this call's use of them.
    QHash<QString, QList<const Skipped *>> byKind;
    for (const Skipped &s : skipped) {
        if (!byKind.contains(s.kind))
            kinds.append(s.kind);
        byKind[s.kind].append(&s);
    }
    for (const QString &kind : std::as_const(kinds)) {
        const QList<const Skipped *> &list = byKind[kind];
        text += QStringLiteral("\n\n%1：%2行").arg(kind.isEmpty() ? QStringLiteral("其他") : kind).arg(list.size());
        // Each kind lists at most kShownPerKind rows. With a limit of 5 and 8 rows of one kind,
        // five are listed and "另有3行" follows.
        for (qsizetype i = 0; i < list.size() && i < kShownPerKind; ++i)
            text += QStringLiteral("\n第%1行 %2：%3")
                        .arg(list[i]->line)
                        .arg(ElidedForMessage(list[i]->name, 20), ElidedForMessage(list[i]->reason, 60));
        if (list.size() > kShownPerKind)
            text += QStringLiteral("\n…另有%1行，见预览表").arg(list.size() - kShownPerKind);
    }
    return text;
}

namespace {

QString kindOf(const Billing::CheckedRow &r)
{
    // The kind is the title of the row's first blocking problem, in its list order. It is empty
    // when no problem blocks, and the summary shows an empty kind as 其他.
    for (Billing::Problem p : r.problems)
        if (Billing::blocks(p))
            return Billing::problemTitle(p);
    return QString();
}

} // namespace

Result generate(TDemoDM &dm, const QList<Billing::CheckedRow> &rows, const Billing::BillSettings &settings,
                const Billing::Progress &progress)
{
    // Prices are checked against all rows before anything is converted or stored, and a refusal
    // throws with no receipt written.
    if (const QString refused = Billing::priceRefusal(rows, settings.dj, settings.djs); !refused.isEmpty())
        throw AppError(refused);
    Result result;
    QList<ReceiptRow> bills;
    for (const Billing::CheckedRow &r : rows) {
        // A row that is not accepted is recorded with its sheet line, name, reason and kind.
        if (!r.accepted()) {
            result.skipped.append({r.sheet.line, r.sheet.bhmc, r.reason(), kindOf(r)});
            continue;
        }
        try {
            ReceiptRow bill = Billing::billOf(r, settings);
            // Every amount of the bill must fit the money column. A row with an amount that does
            // not fit is skipped as 金额无法计算, and the other rows still go on.
            for (double v : {bill.dj, bill.jed, bill.djs, bill.jes, bill.qtfy, bill.fzfy, bill.cost})
                if (!FitsMoneyColumn(v))
                    throw AppError(QStringLiteral("金额超出能保存的范围（整数部分最多15位）"));
            bills.append(bill);
        } catch (const AppError &e) {
            result.skipped.append({r.sheet.line, r.sheet.bhmc, e.message(), QStringLiteral("金额无法计算")});
        }
    }
    // All converted bills are stored in one call after the loop, which returns the serials.
    result.serials = Billing::storeBills(dm, bills, progress);
    if (!bills.isEmpty())
        emit DataEvents().receiptsChanged();
    result.stored = int(bills.size());
    for (const ReceiptRow &b : bills)
        result.total += b.cost;
    return result;
}

QStringList previewFields()
{
    return {QStringLiteral("行"),         QStringLiteral("社区"),       QStringLiteral("户号"),
            QStringLiteral("户名"),       QStringLiteral("上月电表数"), QStringLiteral("本月电表数"),
            QStringLiteral("上月水表数"), QStringLiteral("本月水表数"), QStringLiteral("检查结果"),
            QStringLiteral("标记")};
}

QStringList previewLine(const Billing::CheckedRow &row)
{
    // The mark is kSkipped for rows not accepted, kHinted for accepted rows with problems, and
    // empty otherwise.
    const QString mark = !row.accepted() ? kSkipped : (row.problems.isEmpty() ? QString() : kHinted);
    // Last readings come from the stored facts, and this month's readings are shown as the sheet
    // gives them.
    return {QString::number(row.sheet.line),
            row.sheet.cmc,
            row.sheet.bhh,
            row.sheet.bhmc,
            FloatToText(row.facts.lastElectricity),
            row.sheet.bccjd,
            FloatToText(row.facts.lastWater),
            row.sheet.bccjds,
            row.problems.isEmpty() ? QStringLiteral("正常") : row.reason(),
            mark};
}

} // namespace BillingRun
