#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TDemoDM;

// The number mark: the highest receipt number issued in each category, kept
// in a small file beside the database ("<database>.numbers"), outside the
// database file. When the database is lost and replaced by an older copy,
// the mark still knows which numbers went out on paper: they are registered
// as 丢失 and the counter is raised past them, so no number is issued twice.
namespace NumberMark {

// Category -> highest number.
using Marks = QMap<QString, qint64>;

// The mark file of a database file.
QString pathFor(const QString &databasePath);

// The marks in the file (empty when there is none or it cannot be read;
// lines that do not read are skipped).
Marks read(const QString &markPath);

// The highest number each category of the open database has given out: the
// counter or the register, whichever is higher.
Marks issued(TDemoDM &dm);

// Writes the file anew (atomically) with, per category, the higher of the
// database's highest number and the mark the file holds already: the mark
// never goes down. False and a reason when it cannot be written.
bool write(TDemoDM &dm, const QString &markPath, QString *why = nullptr);

// A run of numbers of a category registered as 丢失.
struct Gap
{
    QString lbmc;
    qint64 first = 0;
    qint64 last = 0;
};

// A mark that far above what the database gave out is no number on paper
// but a damaged file: such a category is left alone (Recovery::refused).
inline constexpr qint64 kMostLost = 10000;

struct Recovery
{
    QList<Gap> gaps;
    QStringList refused;   // categories whose mark is implausibly far ahead
};

// For every category whose mark is above what the database gave out,
// registers the numbers between as 丢失 with the reason and raises the
// counter past them, in one transaction by the session's operator.
Recovery recover(TDemoDM &dm, const Marks &marks, const QString &reason);

// "收据号 00000061 至 00000070 已经开出，但不在当前数据库中，已登记为丢失。" per
// gap, one line each ("" when there are none).
QString gapText(const Recovery &recovery);

} // namespace NumberMark
