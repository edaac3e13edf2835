/*
 * Builds from the field table (ReceiptFieldTable::all) one Field per form control and uses that
 * list to read a receipt off the form, show a stored one and set the form to a new receipt's
 * start. Reading collects the text of every field that has a column into a ShownReceipt. write()
 * shows the fields marked Load::Yes, calls the caller's recompute, and then shows the fields
 * marked AfterRecompute. reset() runs in order: it silently empties amounts, sets the other
 * starts, clears the zero starts and sets the two unit prices last. setText chooses the setter by
 * the control's type.
 */
#include "entry/receiptfields.h"

#include "data/receiptcolumns.h"
#include "data/receiptterms.h"
#include "entry/entryfield.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QSignalBlocker>

TReceiptFields::TReceiptFields(QWidget *form)
{
    for (const ReceiptFieldTable::Field &row : ReceiptFieldTable::all()) {
        // findChild searches the form's children recursively by object name, so the control may
        // sit at any depth of the form.
        Field field{row.name, row.kind, row.start, row.load, form->findChild<QWidget *>(row.name), row.columnOf(), &row};
        // Q_ASSERT_X only checks in debug builds, so a release build keeps a field whose widget is
        // null.
        Q_ASSERT_X(field.widget, "TReceiptFields", qPrintable(field.name));
        Q_ASSERT_X(row.column.isEmpty() || field.column, "TReceiptFields", qPrintable(row.column));
        Q_ASSERT(field.kind != Kind::Number || qobject_cast<TEntryField *>(field.widget));
        m_fields.append(field);
    }
}

QWidget *TReceiptFields::widget(const QString &name) const
{
    // Linear search in table order, so when two fields share a name the first one wins.
    for (const Field &field : m_fields)
        if (field.name == name)
            return field.widget;
    return nullptr;
}

QString TReceiptFields::shownText(const QWidget *w)
{
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    // Any control that is not a combo box is read as a QLineEdit.
    return static_cast<const QLineEdit *>(w)->text();
}

QString TReceiptFields::shownDate(const QString &stored)
{
    QDateTime dt;
    // A stored text that parses is reformatted to the form's date text; an empty or unparsable
    // text comes back unchanged.
    if (DateText::tryToDateTime(stored, &dt))
        return DateText::fromDateTime(dt);
    return stored;
}

void TReceiptFields::setComboText(QWidget *w, const QString &text)
{
    auto *combo = static_cast<QComboBox *>(w);
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    // A read-only combo box that lacks the text gets it appended as a new item, which is then
    // selected, so each unknown value adds one item.
    int i = combo->findText(text);
    if (i < 0) {
        combo->addItem(text);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

void TReceiptFields::setText(const Field &field, const QString &text) const
{
    // The combo box test comes first; then TEntryField, which runs its handler through
    // setFieldText; any other control is set as a plain QLineEdit.
    if (qobject_cast<QComboBox *>(field.widget))
        setComboText(field.widget, text);
    else if (auto *e = qobject_cast<TEntryField *>(field.widget))
        e->setFieldText(text);
    else
        static_cast<QLineEdit *>(field.widget)->setText(text);
}

void TReceiptFields::clear(const Field &field) const
{
    if (auto *e = qobject_cast<TEntryField *>(field.widget))
        e->clearField();   // runs the handler, even on an empty field
    else
        setText(field, QString());
}

ShownReceipt TReceiptFields::shown() const
{
    ShownReceipt out;
    for (const Field &field : m_fields)
        if (field.column)
            out.setText(field.name, shownText(field.widget));
    return out;
}

ReceiptRow TReceiptFields::read() const
{
    return shown().read();
}

void TReceiptFields::write(const ReceiptRow &row, const std::function<void()> &recompute)
{
    auto show = [&](const Field &field) {
        // Each field loaded here must have a column, because the pointer is dereferenced without a
        // check.
        const QVariant v = ReceiptColumns::value(row, *field.column);
        switch (field.kind) {
        case Kind::Number:
            setText(field, FloatToText(v.toDouble()));
            break;
        case Kind::Date:
            setText(field, shownDate(v.toString()));
            break;
        case Kind::Text:
            setText(field, v.toString());
            break;
        }
    };
    for (const Field &field : m_fields)
        if (field.load == Load::Yes)
            show(field);
    // The AfterRecompute fields are written only once the derived amounts are recomputed; fields
    // with any other Load value are never written here.
    recompute();
    for (const Field &field : m_fields)
        if (field.load == Load::AfterRecompute)
            show(field);
}

void TReceiptFields::reset(const StartValues &values)
{
    for (const Field &field : m_fields) {
        // QSignalBlocker suppresses the control's signals for this scope, so no change handler
        // runs on the emptied amount; amounts with Start::Kept keep their text.
        if (field.kind == Kind::Number && field.start != Start::Kept) {
            const QSignalBlocker block(field.widget);
            static_cast<QLineEdit *>(field.widget)->clear();
        }
    }
    for (const Field &field : m_fields) {
        // Amounts are skipped here; those with Start::Zero are cleared in the next pass, with
        // their handlers.
        if (field.kind == Kind::Number)
            continue;
        // A Payee, Category or Date start whose value is nullopt leaves the field's text as it is.
        if (field.start == Start::Empty)
            clear(field);
        else if (field.start == Start::Paid)
            setText(field, ReceiptTerms::kPaid);
        else if (field.start == Start::Payee && values.payee)
            setText(field, *values.payee);
        else if (field.start == Start::Category && values.category)
            setText(field, *values.category);
        else if (field.start == Start::Date && values.date)
            setText(field, *values.date);
    }
    // This runs after every other start is set, so the handlers that clear() triggers already see
    // the final non-amount fields.
    for (const Field &field : m_fields)
        if (field.start == Start::Zero)
            clear(field);
    // The unit prices come last, water before electricity: a price that is
    // not a number stops the reset with every other field at its start.
    for (const Start price : {Start::WaterPrice, Start::ElectricityPrice})
        for (const Field &field : m_fields)
            if (field.start == price)
                setText(field, price == Start::WaterPrice ? values.waterPrice : values.electricityPrice);
}
