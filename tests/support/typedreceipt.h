/*
 * Builds a ShownReceipt by setting, one by one, the text of each named form field from a fixed
 * table. n gives the household name, the block-n text and an eight-digit number, and year and
 * month give the date, always the 5th.
 */
#pragma once

#include "data/shownreceipt.h"

#include <QString>
#include <initializer_list>
#include <utility>

// A receipt as the entry form hands it to the save: household "住户n" in
// block `block`, shown under number n, of the given month, unpaid, with
// every amount filled in (total 75.25).
inline ShownReceipt typedReceipt(int n, const QString &year = QStringLiteral("2024"),
                                 const QString &month = QStringLiteral("03"), const QString &block = QStringLiteral("1"))
{
    ShownReceipt r;
    // With n = 42 and the defaults: edit41 is 住户42, Edit20 is 1-42, Edit1 is 2024-03-05 and Edit3
    // is 00000042. Every other field has fixed text. The keys pass through QLatin1String, so they
    // must stay ASCII.
    for (const auto &[field, text] : std::initializer_list<std::pair<const char *, QString>>{
             {"edit41", QStringLiteral("住户%1").arg(n)}, {"Edit20", QStringLiteral("%1-%2").arg(block).arg(n)},
             {"Edit1", QStringLiteral("%1-%2-05").arg(year, month)}, {"Edit4", year},
             {"cbyf", month},                           {"Edit3", QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'))},
             {"edit2", QStringLiteral("温州")},          {"Edit21", QStringLiteral("150")},
             {"Edit22", QStringLiteral("100")},          {"Edit27", QStringLiteral("50")},
             {"Edit28", QStringLiteral("0.52")},         {"Edit29", QStringLiteral("26.00")},
             {"Edit30", QStringLiteral("35")},           {"Edit31", QStringLiteral("20")},
             {"Edit32", QStringLiteral("15")},           {"Edit33", QStringLiteral("3.2")},
             {"Edit34", QStringLiteral("48.00")},        {"Edit8", QStringLiteral("1.25")},
             {"Edit24", QStringLiteral("0")},            {"Edit36", QStringLiteral("0")},
             {"Edit37", QStringLiteral("0")},            {"Edit35", QStringLiteral("75.25")},
             {"cblb", QStringLiteral("销售单")},         {"cbfk", QStringLiteral("未付款")}})
        r.setText(QLatin1String(field), text);
    return r;
}
