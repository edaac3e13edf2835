/*
 * Converts between the connection dialog's fields and a DbConnection and holds the rule on who may
 * change it. toConnection starts from an empty DbConnection, so a file connection keeps only its
 * path and nothing of earlier server fields.
 */
#include "backup/connectionfields.h"

#include <QDir>
#include <QFileInfo>

namespace ConnectionFields {

Fields fromConnection(const DbConnection &c)
{
    Fields f;
    f.server = c.isServer();
    f.file = c.file;
    f.host = c.host;
    f.port = c.port;
    f.database = c.database;
    f.user = c.user;
    f.password = c.password;
    return f;
}

bool toConnection(const Fields &f, DbConnection *out, QString *error)
{
    DbConnection c;
    if (!f.server) {
        const QString file = f.file.trimmed();
        // An empty file stays empty. A relative path is resolved against the current working
        // directory and cleaned.
        if (!file.isEmpty())
            c.file = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        *out = c;
        return true;
    }
    c.engine = DbConnection::Engine::PostgreSQL;
    c.host = f.host.trimmed().toLower();   // server names do not depend on case
    c.port = f.port;
    c.database = f.database.trimmed();
    c.user = f.user.trimmed();
    c.password = f.password;
    // Checked in order host, port, database: only the first missing field is reported.
    if (c.host.isEmpty()) {
        *error = QStringLiteral("请填写服务器（计算机名或 IP 地址）。");
        return false;
    }
    if (c.port < 1 || c.port > 65535) {
        *error = QStringLiteral("端口应在 1 到 65535 之间。");
        return false;
    }
    if (c.database.isEmpty()) {
        *error = QStringLiteral("请填写数据库名。");
        return false;
    }
    // The settings file and "--database" keep the connection as an address:
    // what does not come back the same from one cannot be kept.
    DbConnection back;
    QString why;
    // Round trip through the address form. The reason is chosen by whether the database name holds
    // "/"; otherwise the host is blamed.
    if (!DbConnection::fromUrl(c.toUrl(), &back, &why) || !(back == c)) {
        *error = c.database.contains(QLatin1Char('/'))
            ? QStringLiteral("数据库名不能含有“/”。")
            : QStringLiteral("服务器 %1 的写法不正确：只能是计算机名或 IP 地址。").arg(c.host);
        return false;
    }
    *out = c;
    return true;
}

bool mayChange(Operators::Role role)
{
    return role == Operators::Role::Admin;
}

QString refusalText(Operators::Role role)
{
    return QStringLiteral("您的角色（%1）不能设置数据库连接。").arg(Operators::roleText(role));
}

} // namespace ConnectionFields
