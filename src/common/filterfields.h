#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The choice fields that several screens' query conditions share, filled
// the same way everywhere.
namespace FilterFields {

// The first entry of a community choice: no community chosen.
inline const QString kAllCommunities = QStringLiteral("（全部社区）");

// The community choice: "（全部社区）" and then names; the community chosen
// before stays chosen while it is still listed, otherwise the first entry.
void setCommunities(QComboBox *box, const QStringList &names);

// The chosen community; "" for "（全部社区）" (or nothing chosen).
QString chosenCommunity(const QComboBox *box);

} // namespace FilterFields
