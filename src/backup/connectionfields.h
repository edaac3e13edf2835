#pragma once

#include "data/operators.h"
#include "settings/dbconnection.h"

#include <QString>

// What the "数据库连接" dialog shows and takes, without the dialog: its
// fields to a connection and back, and who may change the connection.
namespace ConnectionFields {

struct Fields
{
    bool server = false;   // PostgreSQL 服务器; otherwise 本机数据库文件
    QString file;          // the database file; empty: the one in the program's folder
    QString host;
    int port = DbConnection::kDefaultPort;
    QString database;
    QString user;
    QString password;      // kept in memory for this run only
};

Fields fromConnection(const DbConnection &connection);

// The connection the fields describe, blanks at either end of a field
// removed (the password is taken as typed). False, with the reason naming
// the field, when a server's field is missing or cannot be written as an
// address (a server name with a blank, a database name with "/").
bool toConnection(const Fields &fields, DbConnection *out, QString *error);

// Only an administrator changes where the desk's data lives.
bool mayChange(Operators::Role role);
// "您的角色（收费员）不能设置数据库连接。"
QString refusalText(Operators::Role role);

inline const QString kConnected = QStringLiteral("连接成功");
inline const QString kTakesEffectAtRestart = QStringLiteral("重新启动程序后使用新的数据库连接");

} // namespace ConnectionFields
