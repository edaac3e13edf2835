#pragma once

#include <QString>

// The program's names. The short name is Qt's application name, the key
// of the single-instance claim and the caption of plain message boxes; the
// main window's title adds what the program is, in Chinese.
namespace AppTitle {

inline const QString kName = QStringLiteral("mtrfee");
inline const QString kWindowTitle = kName + QStringLiteral(" 物业水电费收据管理系统");

} // namespace AppTitle
