/*
 * Validates a receipt as the entry screen shows it, before it is printed or saved. Each
 * ReceiptCheckName is one test in RunReceiptCheck, which reads field texts by column through
 * ReceiptFieldTable and yields a ReceiptCheck with a message and, for some tests, the field to
 * focus. RunReceiptChecks runs a list in order and stops at the first failure, so the order of
 * PrintChecks and SaveChecks decides which message the operator sees. SaveChecks returns a longer
 * list for a new receipt, which adds the negative-usage and year-length tests.
 */
#include "data/receiptchecks.h"

#include "data/receiptfieldtable.h"
#include "text/datetext.h"
#include "text/texterror.h"
#include "text/textlimits.h"

// A failure that names no column has a null focus and so an empty name.
QString ReceiptCheck::focusName() const
{
    return focus ? focus->name : QString();
}

namespace {

bool isDate(const QString &text)
{
    // A TextError from DateText::toDate counts as not a date, just like an invalid QDate.
    try {
        return DateText::toDate(text).isValid();
    } catch (const TextError &) {
        return false;
    }
}

// The text of a column as its field shows it.
QString shown(const ShownReceipt &r, const char *column)
{
    // A column with no field gives an empty text, which the presence tests treat as missing.
    const ReceiptFieldTable::Field *field = ReceiptFieldTable::forColumn(QLatin1String(column));
    return field ? r.text(field->name) : QString();
}

ReceiptCheck failed(const QString &message, const char *focusColumn = nullptr)
{
    return ReceiptCheck{false, message,
                        focusColumn ? ReceiptFieldTable::forColumn(QLatin1String(focusColumn)) : nullptr};
}

} // namespace

ReceiptCheck RunReceiptCheck(ReceiptCheckName name, const ShownReceipt &r)
{
    // The column must be given; else the message, and the focus to the
    // column's field when one is named.
    auto given = [&r](const char *column, const QString &message, bool focus = false) {
        // Only an empty text fails; the focus is set only when the caller asks for it.
        return shown(r, column).isEmpty() ? failed(message, focus ? column : nullptr) : ReceiptCheck{};
    };
    using N = ReceiptCheckName;
    switch (name) {
    case N::DateGiven:
        return given("rq", QStringLiteral("单据日期不能为空！"));
    case N::AreaGiven:
        return given("cmc", QStringLiteral("区域不能为空！"));
    case N::TotalGiven:
        return given("cost", QStringLiteral("没有金额！"));
    case N::NameGiven:
        return given("bhmc", QStringLiteral("户名信息填写不完整！"));
    case N::DateReadable:
        return isDate(shown(r, "rq")) ? ReceiptCheck{} : failed(QStringLiteral("日期格式不对！"));
    case N::ReadingGiven:
        return given("bccjd", QStringLiteral("本月抄表数不能为空！"), true);
    case N::LastReadingGiven:
        return given("sccjd", QStringLiteral("上月抄表数不能为空！"), true);
    case N::UsageGiven:
        return given("cjdl", QStringLiteral("用量不能为空！"), true);
    case N::PriceGiven:
        return given("dj", QStringLiteral("单价不能为空！"), true);
    case N::WaterGiven:
        // Fails with an empty message, focusing the first of the three water fields that is empty.
        for (const char *column : {"bccjds", "sccjds", "cjdls"})
            if (shown(r, column).isEmpty())
                return failed(QString(), column);
        return {};
    case N::MonthForm: {
        // An empty month passes; otherwise only the length is tested: "03" passes, "3" fails.
        const QString month = shown(r, "yf");
        if (!month.isEmpty() && month.size() != 2)
            return failed(QStringLiteral("电费月份格式不对长度应为2位比如01"));
        return {};
    }
    case N::UsageNotNegative:
        // Either usage below zero fails; these are read as numbers by field name, not through the
        // column table.
        if (r.number(QStringLiteral("cjdl")) < 0 || r.number(QStringLiteral("cjdls")) < 0)
            return failed(QStringLiteral("用量为负数不能保存"));
        return {};
    case N::PayeeFitsSettings:
    case N::ReaderFitsSettings: {
        // Payee and reader share one test; any characters CharactersOutsideGbk returns fail it,
        // named with the field's caption and focused.
        const char *column = name == N::PayeeFitsSettings ? "skr" : "cbr";
        const QString outside = CharactersOutsideGbk(shown(r, column));
        if (!outside.isEmpty())
            return failed(OutsideGbkMessage(ReceiptFieldTable::captionOf(QLatin1String(column)), outside), column);
        return {};
    }
    case N::YearForm: {
        const QString year = shown(r, "nf");
        // An empty year passes; "2011" passes, "11" fails on length alone.
        if (!year.isEmpty() && year.size() != 4)
            return failed(QStringLiteral("电费年份格式不对长度应为4位比如2011"));
        return {};
    }
    }
    // Reached only for a name the switch does not handle, which passes.
    return {};
}

ReceiptCheck RunReceiptChecks(const QList<ReceiptCheckName> &names, const ShownReceipt &receipt)
{
    // The first failing check is returned; when all pass, the default ReceiptCheck is returned, as
    // each single test returns on success.
    for (const ReceiptCheckName name : names) {
        const ReceiptCheck check = RunReceiptCheck(name, receipt);
        if (!check.passed)
            return check;
    }
    return {};
}

const QList<ReceiptCheckName> &PrintChecks()
{
    using N = ReceiptCheckName;
    static const QList<ReceiptCheckName> order{N::DateGiven,    N::AreaGiven,    N::TotalGiven,       N::NameGiven,
                                               N::DateReadable, N::ReadingGiven, N::LastReadingGiven, N::UsageGiven,
                                               N::PriceGiven,   N::WaterGiven,   N::MonthForm};
    return order;
}

const QList<ReceiptCheckName> &SaveChecks(bool newReceipt)
{
    using N = ReceiptCheckName;
    // Neither save list includes the date-given or area-given tests that printing runs; a changed
    // receipt also skips the negative-usage and year tests.
    static const QList<ReceiptCheckName> changed{N::TotalGiven,       N::NameGiven,  N::DateReadable,
                                                 N::ReadingGiven,     N::LastReadingGiven,
                                                 N::UsageGiven,       N::PriceGiven, N::WaterGiven,
                                                 N::MonthForm,        N::PayeeFitsSettings,
                                                 N::ReaderFitsSettings};
    static const QList<ReceiptCheckName> fresh{N::TotalGiven,       N::NameGiven,        N::DateReadable,
                                               N::ReadingGiven,     N::LastReadingGiven, N::UsageGiven,
                                               N::UsageNotNegative, N::PriceGiven,       N::WaterGiven,
                                               N::MonthForm,        N::PayeeFitsSettings, N::ReaderFitsSettings,
                                               N::YearForm};
    return newReceipt ? fresh : changed;
}

ReceiptCheck CheckReceiptForPrint(const ShownReceipt &receipt)
{
    return RunReceiptChecks(PrintChecks(), receipt);
}
