/*
 * Maps the entry form's field names to receipt columns through ReceiptFieldTable. Text columns are
 * kept in the row itself, and number columns as shown text in the numbers hash, keyed by column
 * name. read() turns both into the stored form.
 */
#include "data/shownreceipt.h"

#include "data/receiptcolumns.h"
#include "data/receiptfieldtable.h"
#include "common/apperror.h"
#include "text/datetext.h"
#include "text/numtext.h"
#include "text/textlimits.h"

QString ShownReceipt::text(const QString &field) const
{
    const ReceiptFieldTable::Field *f = ReceiptFieldTable::find(field);
    const ReceiptColumns::Column *column = f ? f->columnOf() : nullptr;
    if (!column)
        return QString();
    if (column->type == ReceiptColumns::Type::Text)
        return ReceiptColumns::value(row, *column).toString();
    // A number column with no text yet gives an empty text.
    return numbers.value(column->name);
}

void ShownReceipt::setText(const QString &field, const QString &text)
{
    const ReceiptFieldTable::Field *f = ReceiptFieldTable::find(field);
    const ReceiptColumns::Column *column = f ? f->columnOf() : nullptr;
    if (!column)
        return;
    if (column->type == ReceiptColumns::Type::Text)
        ReceiptColumns::setValue(row, *column, text);
    else
        numbers.insert(column->name, text);
}

double ShownReceipt::number(const QString &column) const
{
    const QString text = numbers.value(column);
    double v = 0;
    if (TryTextToFloat(text, &v))
        return v;
    // Said as the entry field says it (TEntryField::value).
    const QString caption = ReceiptFieldTable::captionOf(column);
    const QString message = QStringLiteral("“%1”不是有效的数值").arg(ElidedForMessage(text));
    throw AppError(caption.isEmpty() ? message : caption + QStringLiteral("：") + message);
}

ReceiptRow ShownReceipt::read() const
{
    // Text columns are kept as they are; each number field is replaced by its parsed value, and
    // each date is typed text turned into a date and written back in stored form.
    ReceiptRow out = row;
    for (const ReceiptFieldTable::Field &field : ReceiptFieldTable::all()) {
        const ReceiptColumns::Column *column = field.columnOf();
        if (!column)
            continue;
        switch (field.kind) {
        case ReceiptFieldTable::Kind::Number:
            // number() throws on the first number field that does not parse, so a receipt with any
            // bad number gives no row.
            ReceiptColumns::setValue(out, *column, number(column->name));
            break;
        case ReceiptFieldTable::Kind::Date:
            ReceiptColumns::setValue(
                out, *column, DateText::fromDateTime(DateText::toDateTime(ReceiptColumns::value(row, *column).toString())));
            break;
        case ReceiptFieldTable::Kind::Text:
            break;
        }
    }
    return out;
}
