/*
 * Works out, before a stored receipt is rendered, whether it may print, with which ordinal and
 * with which marks. It does this from the number register and the payment records of the data
 * module. count records a print that went out, and notCountedText words the message shown when
 * that recording fails.
 */
#include "print/storedprint.h"

#include "data/numberregister.h"
#include "data/paymentstore.h"

namespace StoredPrint {

Plan plan(TDemoDM *dm, const QString &sjxh, const QString &lbmc, const QString &reversedNumber, const Rights &rights)
{
    Plan p;
    // Without a database the default Plan stands: ordinal 1, no refusal, empty marks.
    if (!dm)
        return p;
    // Paper carries a number only once the register has issued it, and
    // never one that was voided or lost.
    const std::optional<NumberRegister::Entry> stored = NumberRegister::entry(*dm, sjxh, lbmc);
    if (!stored) {
        p.refusal = kNotStored;
        return p;
    }
    if (stored->state == NumberRegister::kVoided || stored->state == NumberRegister::kLost) {
        p.refusal = QStringLiteral("收据 NO.%1 的状态是“%2”，不能打印。").arg(sjxh, stored->state);
        return p;
    }
    p.ordinal = NumberRegister::nextPrint(*dm, sjxh, lbmc);
    // Only a reprint (an ordinal of 2 or more) needs the Reprint right. The plan is still filled
    // in when it is refused, so the caller gets both the marks and the reason.
    if (p.ordinal > 1) {
        const Operators::Operator &op = Operators::current();
        if (!rights(op.role, Operators::Action::Reprint))
            p.refusal = Operators::refusalText(op.role, Operators::Action::Reprint);
    }
    p.marks.reprint = NumberRegister::reprintMark(p.ordinal);
    QString reversed = reversedNumber;
    if (reversed.isEmpty()) {
        // The entry screen's receipt does not carry the reference: the register does.
        const std::optional<NumberRegister::Entry> entry = NumberRegister::entry(*dm, sjxh, lbmc);
        // Only an entry in the reversing state supplies a linked number; otherwise reversed stays
        // empty and reversalMark gets "".
        if (entry && entry->state == NumberRegister::kReversing)
            reversed = entry->linked;
    }
    p.marks.reversal = ReceiptMarks::reversalMark(reversed);
    // Payment details join the marks only when a received payment is found for this receipt number
    // and category.
    if (const std::optional<Payments::Received> paid = Payments::received(*dm, sjxh, lbmc))
        ReceiptMarks::setPayment(p.marks, paid->sksj, paid->skr, paid->skfs, paid->je, paid->whole);
    return p;
}

void count(TDemoDM *dm, const QString &sjxh, const QString &lbmc)
{
    if (dm)
        NumberRegister::countPrint(*dm, sjxh, lbmc);
}

QString notCountedText(const QString &sjxh, const QString &why)
{
    return QStringLiteral("收据 NO.%1 已经打印，但打印次数没有记入号码登记：%2").arg(sjxh, why);
}

} // namespace StoredPrint
