#pragma once

#include <QString>

class TDemoDM;

// Receipt serial numbers (eight digits, unique per category). The numbers
// the lists show ("序号") are each desk's own: see data/listnumbers.h.
namespace Serials {

inline const QString kSerialsUsedUp = QStringLiteral("收据序号已用完，无法保存新单据");

// 1 -> "00000001". Numbers of more than eight digits have no text: "".
QString SerialText(qint64 number);

// The number of a serial text ("00000012" -> 12). Throws AppError when the
// text is not a number.
qint64 SerialNumber(const QString &serial);

// The counter of a category (0 when it has no row or holds nothing).
qint64 ReadCounter(TDemoDM &dm, const QString &category);

// The serial number text to offer next; reads only.
QString NextReceiptSerial(TDemoDM &dm, const QString &category);

// The first number from the category's counter on that the register does
// not hold: a number already issued is never given to a second receipt.
// Reads only. Throws AppError when the eight-digit numbers are used up.
QString FreeSerial(TDemoDM &dm, const QString &category);

// True when the register holds that number in that category.
bool IsSerialIssued(TDemoDM &dm, const QString &serial, const QString &category);

// Adds the pair to the register alone; the counter stays.
void RegisterSerial(TDemoDM &dm, const QString &serial, const QString &category);

// Adds the pair to the register and sets the category's counter to the
// number; a category without a counter row gets one. Throws AppError when
// the serial text is not a number.
void IssueSerial(TDemoDM &dm, const QString &serial, const QString &category);

// The policies of a save of the entry form:
//
// The number a new receipt is stored under: the one the form shows, unless
// another receipt already has it (a number is never reused); then the next
// free one. Reads only; throws AppError when the numbers are used up.
QString SerialForNewReceipt(TDemoDM &dm, const QString &shown, const QString &category);

} // namespace Serials
