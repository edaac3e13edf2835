#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class TDemoDM;
class TGlobal;

// What belongs to the office rather than to one desk: the unit prices and
// the receipt title. They are kept in the database (dwszb: name mc, value z,
// one row a name), so that every desk working on it bills and prints with
// the same values. Each desk's settings file keeps its own copy as before
// (str_dj, str_djs, str_bt): a database that has no such row yet, a desk on
// its own with an older file, goes on with the file's value.
//
// What belongs to one desk stays in its file alone: direct printing, the
// payee and meter reader last used, the window, the printer, the template's
// mark cells.
namespace OfficeSettings {

inline const QString kTable = QStringLiteral("dwszb");
inline const QString kElectricityPrice = QStringLiteral("电价");
inline const QString kWaterPrice = QStringLiteral("水价");
inline const QString kReceiptTitle = QStringLiteral("收据标题");

// The value stored under name; nullopt when the database has no such row.
// Throws AppError when the statement fails.
std::optional<QString> value(const QSqlDatabase &db, const QString &name);
// Stores value under name: a new row, or the row's new value. Inside the
// caller's transaction; throws AppError when the statement fails.
void store(const QSqlDatabase &db, const QString &name, const QString &value);

// The same on the data module's connection.
std::optional<QString> value(TDemoDM &dm, const QString &name);
void store(TDemoDM &dm, const QString &name, const QString &value);

struct Prices
{
    QString electricity;   // str_dj
    QString water;         // str_djs
    bool operator==(const Prices &) const = default;
};

// Why these prices cannot be stored ("" when they can): each a number not
// below zero.
QString priceRefusal(const Prices &prices);

// The office's prices; nullopt when the database has none yet (or only one
// of the two).
std::optional<Prices> officePrices(TDemoDM &dm);
// The prices in force: the office's, or this desk's file's while the
// database has none (or the data module is not open).
Prices prices(TDemoDM &dm, const TGlobal &global);
// The receipt title: the office's, or the file's str_bt while the database
// has none.
QString receiptTitle(TDemoDM &dm, const TGlobal &global);

// Stores the receipt title as the office's: refuses (AppError, nothing
// changed) a role that may not change prices, the other office setting. After
// the commit the settings' str_bt takes it (the file at its next write) and
// DataEvents().officeSettingsChanged() is said.
void changeReceiptTitle(TDemoDM &dm, TGlobal &global, const QString &title);

// Where a value taken from this desk's file came from, as the log names it:
// the computer and the file's path.
QString deskSource(const TGlobal &global);

// The values of this desk's file become the office's where the database has
// none yet, when an administrator logs in (Operators::current() may change
// prices): the prices, when both are numbers not below zero and not both
// zero (a file that never held prices gives "0"), and a title that is not
// empty. The prices are logged (改价) naming the operator and the file they
// came from. One transaction; a database that already holds a value keeps
// it (another desk was first). Returns the names stored.
QStringList adoptDeskValues(TDemoDM &dm, const TGlobal &global);

// The prices a desk's entry form starts each receipt with. Within a session
// the desk keeps the prices last used (str_dj, str_djs: an administrator may
// type another price on a receipt, and the next receipts start with it) until
// the office's prices change, at this desk or another: then the office's new
// prices replace them. follow() reads the office's (one row each) and, when
// they are not the ones taken last, puts them into the settings; true then.
// Nothing while the database has no prices.
class PriceFollower
{
public:
    bool follow(TDemoDM &dm, TGlobal &global);

private:
    std::optional<Prices> m_taken;
};

} // namespace OfficeSettings
