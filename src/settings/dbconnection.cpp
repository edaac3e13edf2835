#include "settings/dbconnection.h"

#include "settings/inifile.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString kEngine = QStringLiteral("engine");
const QString kFile = QStringLiteral("file");
const QString kHost = QStringLiteral("host");
const QString kPort = QStringLiteral("port");
const QString kDatabase = QStringLiteral("database");
const QString kUser = QStringLiteral("user");

bool validPort(int port)
{
    return port > 0 && port < 65536;
}

} // namespace

bool DbConnection::fromUrl(const QString &text, DbConnection *out, QString *error)
{
    const QString url = text.trimmed();
    DbConnection c;
    if (url.isEmpty()) {
        *error = QStringLiteral("没有给出数据库地址");
        return false;
    }
    if (url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        const QUrl u(url, QUrl::StrictMode);
        if (!u.isValid() || u.host().isEmpty()) {
            *error = QStringLiteral("数据库地址 %1 不正确，应为 postgresql://用户@服务器:端口/数据库").arg(url);
            return false;
        }
        c.engine = Engine::PostgreSQL;
        c.host = u.host();
        c.port = u.port(kDefaultPort);
        c.database = u.path().mid(1);
        c.user = u.userName();
        c.password = u.password();
        if (!validPort(c.port) || c.database.isEmpty() || c.database.contains(QLatin1Char('/'))) {
            *error = QStringLiteral("数据库地址 %1 不正确，应为 postgresql://用户@服务器:端口/数据库").arg(url);
            return false;
        }
        *out = c;
        return true;
    }
    QString path = url;
    if (path.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        path = path.mid(7);
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
    } else if (path.contains(QLatin1String("://"))) {
        *error = QStringLiteral("不认识的数据库地址 %1：只能是 postgresql://… 或数据库文件的路径").arg(url);
        return false;
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("没有给出数据库文件");
        return false;
    }
    c.engine = Engine::SQLite;
    c.file = QFileInfo(path).absoluteFilePath();
    *out = c;
    return true;
}

QString DbConnection::toUrl() const
{
    if (engine == Engine::SQLite)
        return file.isEmpty() ? QStringLiteral("sqlite:") : QStringLiteral("sqlite:") + file;
    QUrl u;
    u.setScheme(QStringLiteral("postgresql"));
    u.setHost(host);
    u.setPort(port);
    u.setUserName(user);
    u.setPath(QLatin1Char('/') + database);
    return u.toString();
}

QString DbConnection::describe() const
{
    if (engine == Engine::SQLite)
        return file.isEmpty() ? QStringLiteral("本机数据库文件") : QStringLiteral("数据库文件 %1").arg(file);
    return user.isEmpty() ? QStringLiteral("服务器 %1:%2 上的数据库 %3").arg(host).arg(port).arg(database)
                          : QStringLiteral("服务器 %1:%2 上的数据库 %3（用户 %4）").arg(host).arg(port).arg(database, user);
}

bool DbConnection::read(const QString &iniPath, DbConnection *out, QString *error)
{
    IniFile ini(iniPath);
    ini.load();
    DbConnection c;
    const QString engine = ini.read(kSection, kEngine, QStringLiteral("sqlite")).trimmed().toLower();
    if (engine.isEmpty() || engine == QLatin1String("sqlite")) {
        c.file = ini.read(kSection, kFile, QString()).trimmed();
        *out = c;
        return true;
    }
    if (engine != QLatin1String("postgresql")) {
        *error = QStringLiteral("设置文件 %1 的 [数据库] 一节里 engine=%2 不认识：只能是 sqlite 或 postgresql").arg(iniPath, engine);
        return false;
    }
    c.engine = Engine::PostgreSQL;
    c.host = ini.read(kSection, kHost, QString()).trimmed();
    bool ok = true;
    const QString port = ini.read(kSection, kPort, QString::number(kDefaultPort)).trimmed();
    c.port = port.toInt(&ok);
    c.database = ini.read(kSection, kDatabase, QString()).trimmed();
    c.user = ini.read(kSection, kUser, QString()).trimmed();
    if (c.host.isEmpty() || c.database.isEmpty() || !ok || !validPort(c.port)) {
        *error = QStringLiteral("设置文件 %1 的 [数据库] 一节不完整：需要 host、port 和 database").arg(iniPath);
        return false;
    }
    *out = c;
    return true;
}

bool DbConnection::write(const QString &iniPath) const
{
    IniFile ini(iniPath);
    ini.load();
    ini.write(kSection, kEngine, engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"));
    if (engine == Engine::SQLite) {
        ini.write(kSection, kFile, file);
    } else {
        ini.write(kSection, kHost, host);
        ini.write(kSection, kPort, QString::number(port));
        ini.write(kSection, kDatabase, database);
        ini.write(kSection, kUser, user);
    }
    return ini.save();
}
