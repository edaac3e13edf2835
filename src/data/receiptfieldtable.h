#pragma once

#include <QList>
#include <QString>
#include <initializer_list>

namespace ReceiptColumns {
struct Column;
}

// The fields of the entry form that show a receipt, declared once: a row per
// field says which column it shows, how it starts, when a load writes it,
// what messages call it, whether typing into it is filtered to numbers, whether
// it turns yellow while entered, where Enter takes the operator and whether
// its text is held to its column's length. The entry form builds its wiring
// from this list (entry/receiptfields.h); the checks and the computation of
// the amounts name fields and take captions from it.
//
// A new field: a row here, the control of that name in entrytab.ui, and its
// column in ReceiptColumns.
namespace ReceiptFieldTable {

enum class Kind {
    Text,
    Date,     // the stored date text, shown as a date
    Number,   // an entry field read and written as a number
};

// What a field starts from when the form starts a new receipt.
enum class Start {
    Kept,              // the start leaves it as it is
    Empty,
    Zero,              // "0" (through its handler, which fills the other empty amounts with "0")
    Paid,              // ReceiptTerms::kPaid
    ElectricityPrice,  // the unit prices last used
    WaterPrice,
    Date,              // these three: the value given for the start, else kept
    Payee,
    Category,
};

// Which fields a load writes: most of them, the payee after the amounts are
// computed.
enum class Load { No, Yes, AfterRecompute };

// The Enter chains: Enter moves to the next field of its chain, in the order
// of `enterPosition`.
enum class Chain {
    None,
    Heading,    // date, number, year, month, household
    Readings,   // household number, readings, prices, amounts and fees (then the compute button)
};

// The groups an amount handler fills with "0" when empty: readings, usages,
// prices and amounts; the losses; the other fees and the rent.
enum class ZeroFill { None, Readings, Losses, Fees };

struct Field
{
    QString name;      // the control's object name on the entry form
    QString column;    // the receipt column it shows ("" for none)
    Kind kind;
    Start start;
    Load load;
    QString caption;   // the field's name in messages ("电费单价"; "" for none)
    bool numeric;      // typing is filtered to what a number may hold
    bool highlight;    // yellow while it has the focus
    Chain chain;
    int enterPosition; // its place in its chain
    ZeroFill zeroFill;
    bool limited;      // holds no more than its column does

    // The most characters it takes (Schema::textSize of its column); 0 for no limit.
    int maxLength() const;
    // Its column, or nullptr.
    const ReceiptColumns::Column *columnOf() const;
};

// Every field, in the order a load writes them: the texts first, then the
// amounts, whose handlers compute from the texts already there.
const QList<Field> &all();

// The field of that name, or nullptr.
const Field *find(const QString &name);
// The field that shows that column (case-insensitive), or nullptr.
const Field *forColumn(const QString &column);
// The caption of the field that shows that column ("" for none).
QString captionOf(const QString &column);

// The fields of a chain, in Enter order.
QList<const Field *> chain(Chain which);
// The fields an amount handler fills with "0", in the order it fills them:
// the groups given, each in the list's order.
QList<const Field *> zeroFillSet(std::initializer_list<ZeroFill> groups);

} // namespace ReceiptFieldTable
