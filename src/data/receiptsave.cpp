#include "data/receiptsave.h"

#include "common/apperror.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "data/receiptcolumns.h"
#include "data/receiptfieldtable.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "text/textlimits.h"

namespace ReceiptSave {

namespace {

Outcome refused(const QString &message)
{
    return Outcome{Outcome::Result::Refused, message, {}};
}

// One receipt per household and month, among the current receipts and the
// history.
QString periodRefusal(TDemoDM &dm, const ReceiptRow &row)
{
    if (Receipts::hasPeriod(dm, Receipts::Table::Current, row.nf, row.yf, row.bhmc))
        return QStringLiteral("该用户的的电费数据，在本月已经录入了，请在列表框中找到此用户，双击可直接修改！");
    if (Receipts::hasPeriod(dm, Receipts::Table::History, row.nf, row.yf, row.bhmc))
        return QStringLiteral("历史数据表中已经存在此用户本月的记录了，请到历史单据查询界面，先删除本月用户记录,再重新录入！");
    return QString();
}

// The fees the household is remembered with, as the form shows them.
Households::Fees feesOf(const ShownReceipt &receipt)
{
    return {receipt.number(QStringLiteral("qtfy")), receipt.number(QStringLiteral("fzfy"))};
}

// The compute step of both saves: the amounts computed (into `computed`)
// and read as they are stored (into `row`). An amount too large refuses the
// save: returns the refusal's message. Else the household keeps the
// readings.
QString computeStep(TDemoDM &dm, const Steps &steps, ShownReceipt &computed, ReceiptRow &row)
{
    if (steps.compute)
        computed = steps.compute();
    row = computed.read();
    if (QString refusal = amountRefusal(row); !refusal.isEmpty())
        return refusal;
    Households::saveReadings(dm, row.bhh, row.bhmc, row.cmc, {row.bccjd, row.bccjds});
    return QString();
}

} // namespace

QString amountRefusal(const ReceiptRow &row)
{
    for (const char *name : {"dj", "jed", "djs", "jes", "qtfy", "fzfy", "cost"}) {
        const ReceiptColumns::Column *column = ReceiptColumns::find(QLatin1String(name));
        if (!FitsMoneyColumn(ReceiptColumns::value(row, *column).toDouble()))
            return QStringLiteral("%1超出能保存的范围（整数部分最多15位），单据没有保存")
                .arg(ReceiptFieldTable::captionOf(column->name));
    }
    return QString();
}

Outcome saveNew(TDemoDM &dm, const ShownReceipt &receipt, const Steps &steps)
{
    // What was typed: the household, the month and the number shown.
    const ReceiptRow &typed = receipt.row;
    ShownReceipt computed = receipt;
    DbTransaction tx(dm);
    bool committed = false;
    auto commit = [&] {
        if (!committed)
            tx.commit();
        committed = true;
    };

    // Check. The remembered fees stay even when the month is refused.
    Households::rememberFees(dm, typed.bhmc, feesOf(receipt));
    if (const QString refusal = periodRefusal(dm, typed); !refusal.isEmpty()) {
        commit();
        return refused(refusal);
    }

    // Compute. An amount too large refuses the save: nothing of it is kept.
    ReceiptRow row;
    if (const QString refusal = computeStep(dm, steps, computed, row); !refusal.isEmpty())
        return refused(refusal);

    // Number.
    row.sjxh = Serials::SerialForNewReceipt(dm, typed.sjxh, row.lbmc);
    computed.row.sjxh = row.sjxh;
    const Outcome stopped{Outcome::Result::PrintStopped, {}, row.sjxh};

    // The print. It runs before the receipt is stored, inside the
    // transaction: a print that stops keeps what came before it and stores
    // no receipt. To print after the commit instead, move this one line
    // below the `commit()` of the store step (a stop then leaves the
    // receipt stored).
    if (steps.print && !steps.print(computed)) { commit(); return stopped; }

    // Store and commit.
    row.bzsm1 = ReceiptTerms::billDescription(row.nf, row.yf);
    Receipts::insert(dm, row);
    Serials::IssueSerial(dm, row.sjxh, row.lbmc);
    Serials::RenumberCurrentReceipts(dm);
    commit();
    emit DataEvents().receiptsChanged();
    return Outcome{Outcome::Result::Stored, {}, row.sjxh};
}

Outcome saveChanges(TDemoDM &dm, const ShownReceipt &receipt, const Steps &steps)
{
    ShownReceipt computed = receipt;
    DbTransaction tx(dm);
    Households::rememberFees(dm, receipt.row.bhmc, feesOf(receipt));

    ReceiptRow row;
    if (const QString refusal = computeStep(dm, steps, computed, row); !refusal.isEmpty())
        return refused(refusal);

    // Store, under the receipt's own number. A changed receipt has always
    // been stored with one space here.
    row.zg = row.kj = QStringLiteral(" ");
    // A receipt that is gone (deleted or archived meanwhile) keeps nothing
    // of the change: better said than lost.
    if (Receipts::update(dm, row) == 0)
        throw AppError(QStringLiteral("单据号为%1的单据已不在当前单据中，修改没有保存").arg(row.sjxh));
    Serials::RegisterChangedReceiptSerial(dm, row.sjxh, row.lbmc);
    Serials::RenumberCurrentReceipts(dm);
    tx.commit();
    emit DataEvents().receiptsChanged();
    return Outcome{Outcome::Result::Stored, {}, row.sjxh};
}

} // namespace ReceiptSave
