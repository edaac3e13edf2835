#pragma once

#include <QString>

// The program's own community (the cmc columns): a household saved without
// one gets it, and a receipt whose household has none is stored under it.
inline const QString kCommunity = QStringLiteral("温州");
