#pragma once

#include <QString>
#include <QStringList>

// Household numbers in the order people read them: runs of digits compare
// by their value, so "2-101" comes before "10-202" and "1-9" before "1-10".
// Texts equal in that sense ("01" and "1") fall back to plain order, so the
// order is total and stable.
namespace NaturalOrder {

// <0, 0 or >0 as a sorts before, equal to or after b.
int compare(const QString &a, const QString &b);
inline bool less(const QString &a, const QString &b) { return compare(a, b) < 0; }

// Sorts in place.
void sort(QStringList &texts);

} // namespace NaturalOrder
