#pragma once

#include "data/operators.h"
#include "print/receiptmarks.h"

#include <QString>
#include <functional>

class TDemoDM;

// A print of a stored receipt as the register sees it: before anything is
// rendered, the print's ordinal (1 for the first print, 2 for the first
// reprint, ...), whether the operator may make it, and the marks it
// carries (the payment that stands among them); after the paper went, the count. A print that failed is not
// counted; a preview is no print.
namespace StoredPrint {

// The print of a receipt that is not stored yet.
inline const QString kNotStored = QStringLiteral("这张收据还没有保存，不能打印。请先保存，再打印。");

// What a role may do (Operators::allows).
using Rights = std::function<bool(Operators::Role, Operators::Action)>;

struct Plan
{
    int ordinal = 1;
    QString refusal;   // why the session's operator may not print it ("" = may)
    ReceiptMarks::Marks marks;
};

// The print of receipt sjxh of category lbmc that would go out now.
// reversedNumber: the number the receipt reverses, when the caller knows it
// (a stored row's hcdh); otherwise the register tells. Without a database
// (dm null) the print is a first print: no mark, nothing counted. A number
// the register does not hold (kNotStored), or holds voided or lost, is
// refused.
// A reprint is refused when `rights` does not give the session operator's
// role the Reprint right.
Plan plan(TDemoDM *dm, const QString &sjxh, const QString &lbmc, const QString &reversedNumber = {},
          const Rights &rights = Operators::allows);

// Counts the print that went out (NumberRegister::countPrint). Throws
// AppError when the register cannot take it; the paper is out all the same.
void count(TDemoDM *dm, const QString &sjxh, const QString &lbmc);

// The message shown when a print went out but could not be counted.
QString notCountedText(const QString &sjxh, const QString &why);

} // namespace StoredPrint
