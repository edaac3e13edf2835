#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QSqlQueryModel;
class TDemoDM;
class TNamedQuery;

// The households (table hhb: number, name, community, their pinyin
// initials, the last readings, area, persons and phone), their communities, the readings a new
// receipt starts from, and the fees remembered per household name (table
// kdfb). Every step runs on the data module's named query objects and
// throws AppError when it fails.
namespace Households {

struct Readings
{
    double electricity = 0;   // dd
    double water = 0;         // dds
};

struct Fees
{
    double other = 0;   // kdf
    double rent = 0;    // hzf
};

// The remembered fees of a household name.
std::optional<Fees> rememberedFees(TDemoDM &dm, const QString &name);
// Remembers the fees of a household name (a new name gets its row).
void rememberFees(TDemoDM &dm, const QString &name, const Fees &fees);

// The last readings stored with the household of that name.
std::optional<Readings> readings(TDemoDM &dm, const QString &name);
// Stores the readings with the household of that name; a name met for the
// first time becomes a household with that number and community.
void saveReadings(TDemoDM &dm, const QString &number, const QString &name, const QString &community,
                  const Readings &readings);
// Last month's readings of a household for a receipt of year nf, month yf,
// as the entry screen and the reading sheet find them: the household's
// latest receipt of an earlier period (current or history; the later period
// wins, with equal periods the current receipt), else the readings stored
// with the household, else 0.
Readings previousReadings(TDemoDM &dm, const QString &name, const QString &nf, const QString &yf);
// Sets the readings of a household back to 0: known by its number, or,
// without one, by its name.
void clearReadings(TDemoDM &dm, const QString &number, const QString &name);

// Opens every household in entry order for the base data list (qsp) and
// gives the model that shows them.
QSqlQueryModel *openList(TDemoDM &dm);

// A household as the base data form saves it. Receipts name their household
// by its name (bhmc) and keep the community and number they were issued
// under; a household moved to another community keeps its receipts, and
// every look-up of a household's receipts goes by its name.
struct Household
{
    QString number;                     // hh
    QString name;                       // hm: the key
    QString community;                  // cmc; empty: kept (a new household: kCommunity)
    std::optional<double> electricity;  // dd, the reading the next receipt starts from; nullopt: kept (new: 0)
    std::optional<double> water;        // dds; likewise
    std::optional<double> area;         // mj; nullopt: none
    std::optional<int> persons;         // rk; nullopt: none
    QString phone;                      // dh
};

// The log kind of a changed stored reading: it decides the next bill.
inline const QString kReadingsLogKind = QStringLiteral("改读数");

// Saves a household from the base data form: every household of that name
// gets its number, community, area, persons, phone and (when given) readings,
// with the pinyin initials of its number and community; a new name becomes a
// household. A stored reading that changes is logged (kReadingsLogKind, by
// the session's operator, before and after). In the caller's transaction.
void save(TDemoDM &dm, const Household &household);
// The same with number, name and community only: the readings kept, no
// area, persons or phone.
void save(TDemoDM &dm, const QString &number, const QString &name, const QString &community);

// The community stored with the household of that name; nullopt when there
// is no such household or it has none.
std::optional<QString> communityOf(TDemoDM &dm, const QString &name);

// How many receipts name the household: still to be issued, and issued.
struct ReceiptCounts
{
    qint64 current = 0;   // P_ORDERD
    qint64 history = 0;   // P_ORDERDBAK
};
ReceiptCounts receiptCounts(TDemoDM &dm, const QString &name);

// Removes the one household row with that iid.
void remove(TDemoDM &dm, qint64 iid);

// Opens the other base lists of the data module: remarks (qbz), units
// (qspdw), payers (qdw) and receipt categories (qlb).
void openOtherLists(TDemoDM &dm);

// The communities of the households, sorted, without the empty one.
QStringList communities(TDemoDM &dm);

// Opens every household, and every community once (the pickers' lists).
void openAll(TNamedQuery &query);
void openCommunities(TNamedQuery &query);

} // namespace Households
