#pragma once

#include "data/receiptrow.h"

#include <QHash>
#include <QString>

// The texts a screen shows for the number columns of a receipt, by the
// column's name ("bccjd" -> "1250.50").
using ShownNumbers = QHash<QString, QString>;

// A receipt as the entry form shows it, before anything is read as a number:
// the text columns in the row (the date as it is typed), the number columns
// as their fields show them. The checks and the print read it.
struct ShownReceipt
{
    ReceiptRow row;
    ShownNumbers numbers;

    // The text the entry field of that name (ReceiptFieldTable) shows; ""
    // for a field that shows no column.
    QString text(const QString &field) const;
    // Sets what that field shows (does nothing for a field without a column).
    void setText(const QString &field, const QString &text);

    // The number a number column's text reads as. Throws AppError naming
    // the field and the text when it is not a number.
    double number(const QString &column) const;

    // The receipt as it is stored: the row with every number read from its
    // text and the date in its stored form. Throws AppError for a number
    // that is not one, and TextError for a date that is not one.
    ReceiptRow read() const;
};
