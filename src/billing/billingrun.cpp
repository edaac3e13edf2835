#include "billing/billingrun.h"
#include "sheet/rowsheet.h"

#include "common/apperror.h"
#include "data/billingstore.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "sheet/spreadsheetengine.h"
#include "text/numtext.h"
#include "text/textlimits.h"

#include <QFile>
#include <QFileInfo>

namespace BillingRun {

QList<QStringList> readCells(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("无法打开文件 %1：%2").arg(path, f.errorString()));
        return ReadingSheet::parseCsv(f.readAll());
    }
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls") && suffix != QLatin1String("ods"))
        throw AppError(QStringLiteral("不支持的文件类型：%1（可导入 .xlsx、.xls、.ods、.csv）").arg(path));
    const std::unique_ptr<SpreadsheetWorkbook> book = SpreadsheetEngine::open(path);
    return book->sheetTexts(1);
}

bool writeCells(const QString &path, const QList<QStringList> &cells)
{
    return RowSheet::save(path, cells);
}

QList<Billing::CheckedRow> preview(TDemoDM &dm, const QList<Billing::SheetRow> &rows, const QString &nf,
                                   const QString &yf)
{
    return Billing::checkRows(rows, [&](const QString &name) { return Billing::factsOf(dm, name, nf, yf); });
}

int createUnknownHouseholds(TDemoDM &dm, const QList<Billing::CheckedRow> &rows)
{
    QStringList done;
    DbTransaction tx(dm);
    for (const Billing::CheckedRow &r : rows) {
        if (!r.problems.contains(Billing::Problem::UnknownHousehold) || r.sheet.bhmc.isEmpty()
            || done.contains(r.sheet.bhmc, Qt::CaseInsensitive))
            continue;
        Households::saveReadings(dm, r.sheet.bhh, r.sheet.bhmc, r.sheet.cmc, {0, 0});
        done.append(r.sheet.bhmc);
    }
    tx.commit();
    if (!done.isEmpty())
        emit DataEvents().householdsChanged();
    return int(done.size());
}

QString Result::summary() const
{
    QString text = QStringLiteral("已生成%1张收据，合计%2元。").arg(stored).arg(FormatMoney(total));
    if (!skipped.isEmpty()) {
        text += QStringLiteral("\n跳过%1行：").arg(skipped.size());
        for (const Skipped &s : skipped)
            text += QStringLiteral("\n第%1行 %2：%3").arg(s.line).arg(s.name, s.reason);
    }
    return text;
}

Result generate(TDemoDM &dm, const QList<Billing::CheckedRow> &rows, const Billing::BillSettings &settings)
{
    Result result;
    QList<ReceiptRow> bills;
    for (const Billing::CheckedRow &r : rows) {
        if (!r.accepted()) {
            result.skipped.append({r.sheet.line, r.sheet.bhmc, r.reason()});
            continue;
        }
        try {
            ReceiptRow bill = Billing::billOf(r, settings);
            for (double v : {bill.dj, bill.jed, bill.djs, bill.jes, bill.qtfy, bill.fzfy, bill.cost})
                if (!FitsMoneyColumn(v))
                    throw AppError(QStringLiteral("金额超出能保存的范围（整数部分最多15位）"));
            bills.append(bill);
        } catch (const AppError &e) {
            result.skipped.append({r.sheet.line, r.sheet.bhmc, e.message()});
        }
    }
    result.serials = Billing::storeBills(dm, bills);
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
    const QString mark = !row.accepted() ? kSkipped : (row.problems.isEmpty() ? QString() : kHinted);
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
