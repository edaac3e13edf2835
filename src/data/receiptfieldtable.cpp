/*
 * Holds the entry form's field table as a function-local static list and answers lookups over it:
 * by control name, by column, and by the Enter chain or zero-fill group a field belongs to. Each
 * row links a control name to a receipt column. columnOf and maxLength follow that link into
 * ReceiptColumns and into the schema's text size for P_ORDERD. The lookups return pointers into
 * the static list, which stay valid for the program's life. chain returns its fields sorted by
 * enterPosition; zeroFillSet returns them grouped in the order the groups are passed.
 */
#include "data/receiptfieldtable.h"

#include "data/receiptcolumns.h"
#include "data/schema.h"

#include <algorithm>

namespace ReceiptFieldTable {

int Field::maxLength() const
{
    // Only limited fields get a size, and unlimited ones report 0. In the table below that means
    // four fields: the household name, the household number, the meter reader and the payee.
    return limited ? Schema::textSize(QStringLiteral("P_ORDERD"), column) : 0;
}

const ReceiptColumns::Column *Field::columnOf() const
{
    // A field with no column, such as Edit9, gets nullptr without a search; any other column is
    // found without regard to letter case.
    return column.isEmpty() ? nullptr : ReceiptColumns::find(column);
}

const QList<Field> &all()
{
    // One-letter aliases keep each row of the table on a single line; No stands for Load::No, and
    // the Start values without an alias are spelled out in full.
    const Kind T = Kind::Text, N = Kind::Number, D = Kind::Date;
    const Start Z = Start::Zero, E = Start::Empty, K = Start::Kept;
    const Load L = Load::Yes, No = Load::No;
    const Chain H = Chain::Heading, R = Chain::Readings, X = Chain::None;
    const ZeroFill FR = ZeroFill::Readings, FL = ZeroFill::Losses, FF = ZeroFill::Fees, F0 = ZeroFill::None;
    // Converts the Latin-1 names and the UTF-8 captions to QString; the arguments follow the order
    // of Field's members.
    auto f = [](const char *name, const char *column, Kind kind, Start start, Load load, const char *caption,
                bool numeric, bool highlight, Chain chain, int position, ZeroFill fill, bool limited) {
        return Field{QString::fromLatin1(name), QString::fromLatin1(column), kind, start, load,
                     QString::fromUtf8(caption), numeric, highlight, chain, position, fill, limited};
    };
    // clang-format off
    static const QList<Field> fields{
        //  name      column    kind start               load               caption           num    yellow chain pos fill limited
        f("edit41", "bhmc",   T, E,                  L,                 "户名",           false, true,  H, 5,  F0, true),
        f("Edit20", "bhh",    T, E,                  L,                 "户号",           false, true,  R, 1,  F0, true),
        f("Edit1",  "rq",     D, Start::Date,        L,                 "",               false, true,  H, 1,  F0, false),
        f("Edit4",  "nf",     T, K,                  L,                 "",               true,  true,  H, 3,  F0, false),
        f("cbyf",   "yf",     T, K,                  L,                 "",               true,  true,  H, 4,  F0, false),
        f("Edit3",  "sjxh",   T, K,                  L,                 "",               false, true,  H, 2,  F0, false),
        f("edit2",  "cmc",    T, E,                  L,                 "",               false, false, X, 0,  F0, false),
        f("cbcbr",  "cbr",    T, K,                  L,                 "抄表人",         false, false, X, 0,  F0, true),
        f("Edit21", "bccjd",  N, Z,                  L,                 "电费本月抄表数", true,  true,  R, 2,  FR, false),
        f("Edit22", "sccjd",  N, Z,                  L,                 "电费上月抄表数", true,  true,  R, 3,  FR, false),
        f("Edit27", "cjdl",   N, Z,                  L,                 "用电量",         true,  true,  R, 5,  FR, false),
        f("Edit28", "dj",     N, Start::ElectricityPrice, L,            "电费单价",       true,  true,  R, 6,  FR, false),
        f("Edit29", "jed",    N, Z,                  L,                 "用电金额",       true,  true,  R, 7,  FR, false),
        f("Edit30", "bccjds", N, Z,                  L,                 "水费本月抄表数", true,  true,  R, 8,  FR, false),
        f("Edit31", "sccjds", N, Z,                  L,                 "水费上月抄表数", true,  true,  R, 9,  FR, false),
        f("Edit32", "cjdls",  N, Z,                  L,                 "用水量",         true,  true,  R, 11, FR, false),
        f("Edit33", "djs",    N, Start::WaterPrice,  L,                 "水费单价",       true,  true,  R, 12, FR, false),
        f("Edit34", "jes",    N, Z,                  L,                 "水费金额",       false, false, R, 13, FR, false),
        f("Edit8",  "shsld",  N, Z,                  L,                 "电费损耗",       true,  false, R, 4,  FL, false),
        f("Edit24", "shsls",  N, Z,                  L,                 "水费损耗",       true,  false, R, 10, FL, false),
        f("Edit36", "qtfy",   N, Z,                  L,                 "其它费用",       true,  false, R, 14, FF, false),
        f("Edit37", "fzfy",   N, Z,                  L,                 "房租费用",       true,  false, R, 15, FF, false),
        f("Edit35", "cost",   N, K,                  No,                "总金额",         false, false, X, 0,  F0, false), // computed from the amounts
        f("Edit9",  "",       T, E,                  No,                "",               false, false, X, 0,  F0, false), // the total in words
        f("cbskr",  "skr",    T, Start::Payee,       Load::AfterRecompute, "收款人",      false, false, X, 0,  F0, true),
        f("cblb",   "lbmc",   T, Start::Category,    No,                "",               false, false, X, 0,  F0, false),
        f("cbfk",   "fkzt",   T, Start::Paid,        No,                "",               false, false, X, 0,  F0, false),
    };
    // clang-format on
    return fields;
}

const Field *find(const QString &name)
{
    // An exact match that respects letter case, so "Edit1" and "edit1" name different fields; the
    // first match wins.
    for (const Field &field : all())
        if (field.name == name)
            return &field;
    return nullptr;
}

const Field *forColumn(const QString &column)
{
    // This early return matters: without it an empty column would match Edit9, whose column is
    // also "", because comparing two empty strings gives 0.
    if (column.isEmpty())
        return nullptr;
    for (const Field &field : all())
        if (field.column.compare(column, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

QString captionOf(const QString &column)
{
    const Field *field = forColumn(column);
    // A column that no field shows, or an empty one, gives an empty caption, so a message built
    // from it shows no name.
    return field ? field->caption : QString();
}

QList<const Field *> chain(Chain which)
{
    QList<const Field *> out;
    for (const Field &field : all())
        if (field.chain == which && which != Chain::None)
            out.append(&field);
    // stable_sort keeps table order among equal positions. Readings comes out as Edit20, Edit21,
    // Edit22, Edit8, Edit27 and so on through Edit37 (1 to 15); Heading comes out as Edit1, Edit3,
    // Edit4, cbyf, edit41.
    std::stable_sort(out.begin(), out.end(),
                     [](const Field *a, const Field *b) { return a->enterPosition < b->enterPosition; });
    return out;
}

QList<const Field *> zeroFillSet(std::initializer_list<ZeroFill> groups)
{
    QList<const Field *> out;
    // Groups are walked in the order given, and the fields within each group in table order. None
    // contributes nothing, and a group passed twice appears twice. For example {Losses, Fees}
    // gives Edit8, Edit24, Edit36, Edit37.
    for (const ZeroFill group : groups)
        for (const Field &field : all())
            if (field.zeroFill == group && group != ZeroFill::None)
                out.append(&field);
    return out;
}

} // namespace ReceiptFieldTable
