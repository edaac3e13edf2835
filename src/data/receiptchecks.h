#pragma once

#include "data/shownreceipt.h"

#include <QList>
#include <QString>

namespace ReceiptFieldTable {
struct Field;
}

// The outcome of a check of the receipt on the entry form.
struct ReceiptCheck
{
    bool passed = true;
    QString message;                                  // shown when not empty
    const ReceiptFieldTable::Field *focus = nullptr;  // the field that gets the focus (none: nullptr)

    // The name of the field that gets the focus ("" for none).
    QString focusName() const;
};

// The checks of a receipt on the entry form, each by name. A preview or
// print runs them in the order of PrintChecks(); a save runs them in its
// own order, between steps of its own.
enum class ReceiptCheckName {
    DateGiven,          // "单据日期不能为空！"
    AreaGiven,          // "区域不能为空！"
    TotalGiven,         // "没有金额！"
    NameGiven,          // "户名信息填写不完整！"
    DateReadable,       // "日期格式不对！"
    ReadingGiven,       // this month's electricity reading (its field gets the focus)
    LastReadingGiven,   // last month's
    UsageGiven,         // the electricity usage
    PriceGiven,         // the electricity unit price
    WaterGiven,         // the water readings and usage: the first empty one gets the focus, no message
    MonthForm,          // a month given has two digits
    // The save's own checks:
    UsageNotNegative,   // "用量为负数不能保存" (reads both usages as numbers)
    PayeeFitsSettings,  // the payee and the meter reader go into the settings file,
    ReaderFitsSettings, // which holds GBK text only
    YearForm,           // a year given has four digits
};

ReceiptCheck RunReceiptCheck(ReceiptCheckName name, const ShownReceipt &receipt);
// The first of the checks, in the order given, that fails; passed when none does.
ReceiptCheck RunReceiptChecks(const QList<ReceiptCheckName> &names, const ShownReceipt &receipt);

// The order of a preview and a print: every check.
const QList<ReceiptCheckName> &PrintChecks();

// The order of a save after the date check: a new receipt's, or a changed one's.
const QList<ReceiptCheckName> &SaveChecks(bool newReceipt);

// The checks before a preview or print, in their order; the first one that fails.
ReceiptCheck CheckReceiptForPrint(const ShownReceipt &receipt);
