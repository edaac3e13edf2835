#include "collection/collect.h"

#include "common/dialogs.h"
#include "common/operation.h"
#include "data/accountstore.h"
#include "data/dataevents.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "text/numtext.h"

#include <algorithm>

namespace Collection {

namespace {

std::optional<ReceiptRow> stored(TDemoDM &dm, const QString &sjxh, const QString &lbmc)
{
    if (auto row = Receipts::load(dm, Receipts::Table::Current, sjxh, lbmc))
        return row;
    return Receipts::load(dm, Receipts::Table::History, sjxh, lbmc);
}

} // namespace

bool collect(TDemoDM &dm, const QString sjxh, const QString lbmc, const QDateTime &when,
             const std::function<bool(const ReceiptRow &)> &print)
{
    // A failure before the commit records nothing; one after it (reading
    // the paid receipt again, the print) leaves the payment recorded.
    bool recorded = false;
    Operation::run([&] {
        // The payee is the employee who logged in, whatever a screen shows.
        const Operators::Operator &op = Operators::current();
        if (!Operators::allows(op.role, Operators::Action::TakePayment)) {
            Dialogs::message(Operators::refusalText(op.role, Operators::Action::TakePayment), QStringLiteral("收款"));
            return;
        }
        if (const QString refused = Payments::refusal(dm, sjxh, lbmc); !refused.isEmpty()) {
            Dialogs::message(refused, QStringLiteral("收款"));
            return;
        }
        const QString payee = op.name;
        const std::optional<ReceiptRow> row = stored(dm, sjxh, lbmc);
        if (!row) {
            Dialogs::message(QStringLiteral("找不到收据 %1，它可能已被删除。").arg(sjxh), QStringLiteral("收款"));
            return;
        }
        // The bill is paid as at the desk: with its late fee, out of the
        // household's balance first; what is left is what the clerk takes.
        const Accounts::Account account = Accounts::load(dm, row->bhmc, when.date());
        const QString key = sjxh + QLatin1Char('|') + lbmc;
        const auto bill = std::find_if(account.bills.cbegin(), account.bills.cend(),
                                       [&](const Accounts::Bill &b) { return b.key() == key; });
        // A bill of no amount to collect (0.00, or a credit) is marked paid as
        // it always was, without the account.
        const bool asBill = bill != account.bills.cend();
        Accounts::PayOrder order{row->bhmc, {key}, 0, {}, false, when};
        QString amount = QStringLiteral("应收 %1 元").arg(FormatMoney(row->cost));
        if (asBill) {
            order.tenderedCents = Accounts::plan(account, order).dueCents;
            amount = QStringLiteral("应收 %1 元").arg(FormatMoney(double(bill->owedCents) / 100.0));
            if (bill->lateFeeCents > 0)
                amount += QStringLiteral("，滞纳金 %1 元").arg(FormatMoney(double(bill->lateFeeCents) / 100.0));
            if (order.tenderedCents != bill->owedCents + bill->lateFeeCents)
                amount += QStringLiteral("，预存抵扣后实收 %1 元").arg(FormatMoney(double(order.tenderedCents) / 100.0));
        }
        const int method = Dialogs::choose(QStringLiteral("收据 NO.%1　%2　%3　%4\n收款人：%5\n请选择收款方式：")
                                               .arg(sjxh, row->bhmc, Payments::monthText(row->nf, row->yf), amount, payee),
                                           Payments::methods(), QStringLiteral("收款"));
        if (method < 0 || method >= Payments::methods().size())
            return;
        order.method = Payments::methods()[method];
        Payments::Payment p;
        if (asBill) {
            const Accounts::Outcome done = Accounts::pay(dm, order);
            if (!done.payments.isEmpty())
                p = done.payments.last();
        } else {
            p = Payments::pay(dm, sjxh, lbmc, order.method, when);
        }
        recorded = true;
        emit DataEvents().paymentsChanged();
        // The receipt as it now stands (paid), for the printer.
        const std::optional<ReceiptRow> paid = stored(dm, sjxh, lbmc);
        if (print && !print(paid ? *paid : *row))
            Dialogs::message(QStringLiteral("收据 NO.%1 的收款已记录（%2，%3 元），收据没有打印出来，可以稍后在收据列表中重新打印。")
                                 .arg(sjxh, p.skfs, FormatMoney(p.je)),
                             QStringLiteral("收款"));
    });
    return recorded;
}

} // namespace Collection
