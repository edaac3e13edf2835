/*
 * Builds the receipt tables' column list once and derives every receipt SQL statement from it:
 * table creation, the columns added later, the insert and the update. Each Column pairs a column
 * name with a pointer to the ReceiptRow member that holds its value. value, boundValue and
 * setValue move data between a row and a query by visiting that member pointer. The use flags
 * decide where a column appears: Key is left out of the insert, Updatable columns form the update,
 * and Added columns are kept out of CREATE TABLE and get their own ALTER TABLE statements.
 */
#include "data/receiptcolumns.h"

#include "data/demodm.h"
#include "data/receiptfieldtable.h"

#include <QStringList>

namespace ReceiptColumns {

namespace {

// Looks up the entry field that shows the column, matching the name without regard to case; a
// column that no field shows gets an empty field name.
Column column(const char *name, Type type, Member member, unsigned use = 0)
{
    const QString n = QString::fromLatin1(name);
    const ReceiptFieldTable::Field *field = ReceiptFieldTable::forColumn(n);
    return Column{n, type, member, field ? field->name : QString(), use};
}

// Short aliases for the use flags, so each column below stays on one line.
constexpr unsigned U = Updatable;
constexpr unsigned X = ExactText;

} // namespace

const QList<Column> &all()
{
    using R = ReceiptRow;
    using T = Type;
    // Built on the first call and kept for the program's life, so the pointers find() returns stay
    // valid. This order is the order of CREATE TABLE and of the insert's columns and parameters.
    static const QList<Column> columns{
        column("iid", T::Integer, &R::iid, Key),
        column("BILLID", T::Integer, &R::billid),
        column("ITEMNO", T::Integer, &R::itemno),
        column("GOODSID", T::Integer, &R::goodsid),
        column("QTY", T::Real, &R::qty),
        column("PRICE", T::Real, &R::price),
        column("TAXRATE", T::Real, &R::taxrate),
        column("DISC", T::Real, &R::disc),
        column("EXEQTY", T::Real, &R::exeqty),
        column("STOPED", T::Integer, &R::stoped),
        column("CANCELED", T::Integer, &R::canceled),
        column("rq", T::Text, &R::rq, U | X),   // date text, see DateText::fromDateTime
        column("jkdw", T::Text, &R::jkdw, U),
        column("sjxh", T::Text, &R::sjxh),
        column("sppy", T::Text, &R::sppy),
        column("Bzsm", T::Text, &R::bzsm),
        column("zg", T::Text, &R::zg, U),
        column("kj", T::Text, &R::kj, U),
        column("skr", T::Text, &R::skr, U),
        column("cost", T::Money, &R::cost, U),
        column("pxxh", T::Integer, &R::pxxh),
        column("lbmc", T::Text, &R::lbmc),
        column("fkzt", T::Text, &R::fkzt, U),
        column("cmc", T::Text, &R::cmc),
        column("nf", T::Text, &R::nf, U),
        column("yf", T::Text, &R::yf, U),
        column("bzsm1", T::Text, &R::bzsm1),
        column("bhmc", T::Text, &R::bhmc),
        column("bhh", T::Text, &R::bhh),
        column("sccjd", T::Real, &R::sccjd, U),
        column("bccjd", T::Real, &R::bccjd, U),
        column("bl", T::Real, &R::bl, U),
        column("cjdl", T::Real, &R::cjdl, U),
        column("bdl", T::Real, &R::bdl, U),
        column("hbdl", T::Real, &R::hbdl, U),
        column("hjdl", T::Real, &R::hjdl, U),
        column("dj", T::Money, &R::dj, U),
        column("cbr", T::Text, &R::cbr, U),
        column("sccjds", T::Real, &R::sccjds, U),
        column("bccjds", T::Real, &R::bccjds, U),
        column("cjdls", T::Real, &R::cjdls, U),
        column("djs", T::Money, &R::djs, U),
        column("jed", T::Money, &R::jed, U),
        column("jes", T::Money, &R::jes, U),
        column("shsld", T::Real, &R::shsld, U),
        column("shsls", T::Real, &R::shsls, U),
        column("qtfy", T::Real, &R::qtfy, U),
        column("fzfy", T::Real, &R::fzfy, U),
        // The operator who issued the receipt and, on a reversing receipt
        // (红冲), the number of the receipt it reverses.
        column("czy", T::Text, &R::czy, Added),
        column("hcdh", T::Text, &R::hcdh, Added),
    };
    return columns;
}

// A linear scan that ignores letter case, so "BZSM" finds "Bzsm"; the first match wins and the
// pointer refers into the static list.
const Column *find(const QString &name)
{
    for (const Column &c : all())
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString sqlType(Type type)
{
    switch (type) {
    case Type::Integer:
        return QStringLiteral("INTEGER");
    // Money is declared REAL like Real; its four decimals are applied only when a value is bound
    // (boundValue), not by the schema.
    case Type::Real:
    case Type::Money:
        return QStringLiteral("REAL");
    // Text leaves the switch for the shared return below, which also answers any value outside the
    // enumeration.
    case Type::Text:
        break;
    }
    return QStringLiteral("TEXT");
}

QString definition(const Column &column)
{
    QString out = column.name + QLatin1Char(' ') + sqlType(column.type);
    // Key is tested first, so the key never gets a collation clause. For example "jkdw" gives
    // "jkdw TEXT COLLATE NOCASE", "rq" (ExactText) gives "rq TEXT", and "QTY" gives "QTY REAL".
    if (column.use & Key)
        out += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    else if (column.type == Type::Text && !(column.use & ExactText))
        out += QStringLiteral(" COLLATE NOCASE");
    return out;
}

// Added columns are left out here; addColumnStatements produces the statements that add them to a
// table.
QString createStatement(const QString &table)
{
    QStringList definitions;
    for (const Column &c : all())
        if (!(c.use & Added))
            definitions << definition(c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definitions.join(QStringLiteral(", ")));
}

// One statement per Added column, in list order: with this list, czy and then hcdh.
QStringList addColumnStatements(const QString &table)
{
    QStringList out;
    for (const Column &c : all())
        if (c.use & Added)
            out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, definition(c));
    return out;
}

QVariant value(const ReceiptRow &row, const Column &column)
{
    // The lambda is instantiated for each of the three member-pointer types; row.*member reads the
    // qint64, double or QString and wraps it in a QVariant.
    return std::visit([&](auto member) { return QVariant(row.*member); }, column.member);
}

QVariant boundValue(const ReceiptRow &row, const Column &column)
{
    const QVariant v = value(row, column);
    // Only Money values pass through TDemoDM::money before binding; every other type is bound
    // exactly as value() reads it.
    return column.type == Type::Money ? QVariant(TDemoDM::money(v.toDouble())) : v;
}

void setValue(ReceiptRow &row, const Column &column, const QVariant &value)
{
    std::visit(
        [&](auto member) {
            auto &v = row.*member;
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, qint64>)
                v = value.toLongLong();
            else if constexpr (std::is_same_v<V, double>)
                v = value.toDouble();
            else
                v = value.toString();
        },
        column.member);
}

QString insertStatement(const QString &table)
{
    QStringList cols, params;
    for (const Column &c : all()) {
        // The key is left to the database, which numbers it itself.
        if (c.use & Key)
            continue;
        cols << c.name;
        // Each placeholder is spelled exactly like its column, for example ":BILLID", so the
        // values must be bound under those names.
        params << QLatin1Char(':') + c.name;
    }
    return QStringLiteral("insert into %1(%2) values(%3)").arg(table, cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

QString updateStatement(const QString &table)
{
    QStringList sets;
    for (const Column &c : all())
        if (c.use & Updatable)
            sets << QStringLiteral("%1= :%1").arg(c.name);
    // The row is matched on sjxh and lbmc. Neither is Updatable, so each placeholder appears only
    // in the where clause, and this statement never changes a stored receipt's number or category.
    return QStringLiteral("update %1 set %2 where sjxh= :sjxh and lbmc= :lbmc").arg(table, sets.join(QLatin1Char(',')));
}

} // namespace ReceiptColumns
