#include "data/receiptsave.h"

#include "common/apperror.h"
#include "data/dataevents.h"
#include "data/dberror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptbook.h"
#include "data/householdstore.h"
#include "data/receiptcolumns.h"
#include "data/receiptfieldtable.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "text/datetext.h"
#include "text/textlimits.h"

#include <QDateTime>
#include <QUuid>

namespace ReceiptSave {

namespace {

// After a commit whose answer the broken connection lost: once the server
// answers again, the save's key says whether it was stored. Returns the
// clerk's first line when it was; throws AppError when it was not, or when
// the server cannot be asked yet.
QString settleUnknownCommit(TDemoDM &dm, const QString &key, const ReceiptRow &row, const QString &detail)
{
    std::optional<QString> saved;
    try {
        dm.reconnectIfLost();
        saved = NumberRegister::savedUnder(dm, key);
    } catch (const AppError &again) {
        throw AppError(QStringLiteral("与数据库服务器的连接在保存时中断，现在还连不上服务器，无法查明收据是否已保存。"
                                      "服务器恢复后，请先在收据列表中查找“%1”%2年%3月的收据，不要直接重新开票。")
                           .arg(row.bhmc, row.nf, row.yf),
                       again.detail().isEmpty() ? detail : again.detail());
    }
    if (!saved)
        throw AppError(QStringLiteral("与数据库服务器的连接在保存时中断。重新连接后查明：收据未保存。请重新保存。"), detail);
    return QStringLiteral("与数据库服务器的连接在保存时中断。重新连接后查明：");
}

Outcome refused(const QString &message)
{
    return Outcome{Outcome::Result::Refused, message, {}};
}

// One live receipt per household and month (the register's; a voided or
// reversed one leaves the month open), named by where it is.
QString periodRefusal(TDemoDM &dm, const ReceiptRow &row)
{
    const std::optional<QString> live = NumberRegister::liveNumber(dm, row.lbmc, row.bhmc, row.nf, row.yf);
    if (!live)
        return QString();
    if (Receipts::load(dm, Receipts::Table::History, *live, row.lbmc))
        return QStringLiteral("历史数据表中已经存在此用户本月的记录了，请到历史单据查询界面，先删除本月用户记录,再重新录入！");
    return QStringLiteral("该用户的的电费数据，在本月已经录入了，请在列表框中找到此用户，双击可直接修改！");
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
QString computeStep(TDemoDM &dm, const Steps &steps, ShownReceipt &computed, ReceiptRow &row, bool computedAlready = false)
{
    if (steps.compute && !computedAlready)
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
    Operators::require(Operators::current(), Operators::Action::EnterReceipt);
    // What was typed: the household, the month and the number shown.
    const ReceiptRow &typed = receipt.row;
    ShownReceipt computed = receipt;

    // A receipt paid at the desk is stored with its payment: the method is
    // asked first, before the file is locked for writing (another desk
    // must not wait for this desk's answer), and only of a receipt that the
    // checks below will let through.
    const bool paidAtDesk = typed.fkzt == ReceiptTerms::kPaid;
    QString method = Payments::methods().first();
    bool computedAlready = false;
    if (paidAtDesk && steps.paymentMethod && periodRefusal(dm, typed).isEmpty()) {
        if (steps.compute)
            computed = steps.compute();
        computedAlready = true;
        if (amountRefusal(computed.read()).isEmpty()) {
            const std::optional<QString> chosen = steps.paymentMethod(computed);
            if (!chosen)   // nothing of the save is kept: not the receipt, not the readings
                return Outcome{Outcome::Result::Cancelled, {}, {}};
            method = *chosen;
        }
    }

    // The save's key, stored with its number: when the connection breaks
    // with the commit on its way, the desk asks for it once the server
    // answers again, rather than saving blindly a second time.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);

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
    if (const QString refusal = computeStep(dm, steps, computed, row, computedAlready); !refusal.isEmpty())
        return refused(refusal);

    // Number.
    row.sjxh = Serials::SerialForNewReceipt(dm, typed.sjxh, row.lbmc);
    computed.row.sjxh = row.sjxh;

    // Store and commit: the receipt, its number in the register, its
    // payment, all or nothing.
    row.bzsm1 = ReceiptTerms::billDescription(row.nf, row.yf);
    row.czy = Operators::current().name;
    if (paidAtDesk)
        row.fkzt = ReceiptTerms::kUnpaid;   // until the payment below marks it paid
    // The number was found free and the household's month open above, in
    // this transaction.
    const bool sameMonth = row.lbmc == typed.lbmc && row.bhmc == typed.bhmc && row.nf == typed.nf && row.yf == typed.yf;
    NumberRegister::issue(dm, Receipts::insertAll(dm, {row}).first(), NumberRegister::kIssued, QString(), key,
                          sameMonth ? NumberRegister::Checked::NumberFreeAndMonthOpen : NumberRegister::Checked::Nothing);
    if (paidAtDesk)
        Payments::pay(dm, row.sjxh, row.lbmc, method, QDateTime(DateText::today(), QTime::currentTime()));
    QString settled;
    try {
        commit();
    } catch (const AppError &e) {
        if (e.message() != DbError::kCommitUnknown)
            throw;
        settled = settleUnknownCommit(dm, key, row, e.detail());
    }
    emit DataEvents().receiptsChanged();
    if (paidAtDesk)
        emit DataEvents().paymentsChanged();

    // Then the print. The receipt is stored and its number issued whatever
    // becomes of the paper.
    if (steps.print && !steps.print(computed))
        return Outcome{Outcome::Result::NotPrinted,
                       settled + QStringLiteral("收据已保存，单据号为 %1，但没有打印出来。请在列表中选中它重新打印。").arg(row.sjxh),
                       row.sjxh};
    return Outcome{Outcome::Result::Stored, settled.isEmpty() ? QString() : settled + QStringLiteral("收据已保存，单据号为 %1。").arg(row.sjxh),
                   row.sjxh};
}

Outcome saveChanges(TDemoDM &dm, const ShownReceipt &receipt, const Steps &steps)
{
    Operators::require(Operators::current(), Operators::Action::ModifyReceipt);
    ShownReceipt computed = receipt;
    DbTransaction tx(dm);
    // The receipt as stored decides: a paid one never changes, and the
    // payment state is the stored one, whatever the form shows.
    const std::optional<ReceiptRow> stored = Receipts::load(dm, receipt.row.sjxh, receipt.row.lbmc);
    if (!stored)
        throw AppError(QStringLiteral("单据号为%1的单据已不在当前单据中，修改没有保存").arg(receipt.row.sjxh));
    if (ReceiptBook::isPaid(dm, *stored))
        return refused(ReceiptBook::kPaidIsFinal);
    if (const auto entry = NumberRegister::entry(dm, stored->sjxh, stored->lbmc);
        !entry || entry->state != NumberRegister::kIssued)
        return refused(QStringLiteral("收据 %1 的状态是“%2”，不能修改").arg(stored->sjxh, entry ? entry->state : QString()));
    Households::rememberFees(dm, receipt.row.bhmc, feesOf(receipt));

    ReceiptRow row;
    if (const QString refusal = computeStep(dm, steps, computed, row); !refusal.isEmpty())
        return refused(refusal);

    // Store, under the receipt's own number. A changed receipt has always
    // been stored with one space here.
    row.zg = row.kj = QStringLiteral(" ");
    row.fkzt = stored->fkzt;
    if (Receipts::update(dm, row) == 0)
        throw AppError(QStringLiteral("单据号为%1的单据已不在当前单据中，修改没有保存").arg(row.sjxh));
    const ReceiptRow changed = *Receipts::load(dm, row.sjxh, row.lbmc);
    NumberRegister::follow(dm, changed);
    EventLog::append(dm, EventLog::Kind::kModify, changed.lbmc, changed.sjxh,
                     {{QStringLiteral("cost"), QString::number(TDemoDM::money(changed.cost), 'f', 2)},
                      {QStringLiteral("was"), QString::number(TDemoDM::money(stored->cost), 'f', 2)},
                      {EventLog::kDigestField, EventLog::receiptDigest(changed)}});
    tx.commit();
    emit DataEvents().receiptsChanged();
    return Outcome{Outcome::Result::Stored, {}, row.sjxh};
}

} // namespace ReceiptSave
