/*
 * Converts a database location between three forms: a typed address (fromUrl, toUrl), a readable
 * description, and the [数据库] section of a settings file (read, write). Every parser fills a local
 * DbConnection and copies it into out only on success, so a failed call leaves out as it was. The
 * reason goes into error only when a pointer is given. Only the address parser ever fills the
 * password; toUrl, read and write leave it alone.
 */
#include "settings/dbconnection.h"

#include "settings/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kEngine = QStringLiteral("engine");
const QString kFile = QStringLiteral("file");
const QString kHost = QStringLiteral("host");
const QString kPort = QStringLiteral("port");
const QString kDatabase = QStringLiteral("database");
const QString kUser = QStringLiteral("user");

const QString kSQLite = QStringLiteral("sqlite");
const QString kPostgreSQL = QStringLiteral("postgresql");

// Accepts 1 to 65535, the range of a TCP port.
bool validPort(int port)
{
    return port > 0 && port < 65536;
}

QString serverForm()
{
    return QStringLiteral("应为 postgresql://用户@服务器:端口/数据库");
}

// Every failure goes through here, so a caller may pass a null error when it needs only the bool.
void say(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool fromServerUrl(const QString &url, DbConnection *out, QString *error)
{
    // StrictMode makes QUrl refuse malformed addresses instead of quietly correcting them, so a
    // typo is reported rather than read as another address.
    const QUrl u(url, QUrl::StrictMode);
    const QString bad = QStringLiteral("数据库地址 %1 不正确，").arg(url);
    if (!u.isValid()) {
        say(error, bad + serverForm());
        return false;
    }
    if (u.hasQuery() || u.hasFragment()) {
        say(error, bad + QStringLiteral("地址里不能带“?”或“#”后面的参数，") + serverForm());
        return false;
    }
    DbConnection c;
    c.engine = DbConnection::Engine::PostgreSQL;
    c.host = u.host(QUrl::FullyDecoded);
    c.port = u.port(DbConnection::kDefaultPort);
    // mid(1) drops the leading slash, so /office becomes office; a path like /a/b keeps a slash
    // and is refused below.
    c.database = u.path(QUrl::FullyDecoded).mid(1);
    c.user = u.userName(QUrl::FullyDecoded);
    c.password = u.password(QUrl::FullyDecoded);
    if (c.host.isEmpty()) {
        say(error, bad + QStringLiteral("缺少服务器，") + serverForm());
        return false;
    }
    if (!validPort(c.port)) {
        say(error, bad + QStringLiteral("端口应在 1 到 65535 之间"));
        return false;
    }
    if (c.database.isEmpty() || c.database.contains(QLatin1Char('/'))) {
        say(error, bad + QStringLiteral("缺少数据库名，") + serverForm());
        return false;
    }
    *out = c;
    return true;
}

} // namespace

bool DbConnection::fromUrl(const QString &text, DbConnection *out, QString *error)
{
    const QString url = text.trimmed();
    if (url.isEmpty()) {
        say(error, QStringLiteral("没有给出数据库地址"));
        return false;
    }
    if (url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return fromServerUrl(url, out, error);

    QString path = url;
    if (path.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        path = path.mid(7);
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
        if (path.isEmpty()) {
            // "sqlite:" alone: the program's own file.
            *out = DbConnection();
            return true;
        }
    } else if (url.contains(QLatin1String("://"))) {
        say(error, QStringLiteral("不认识的数据库地址 %1：只能是 postgresql://… 或数据库文件的路径").arg(url));
        return false;
    }
    DbConnection c;
    // A relative path is resolved against the current folder now, and cleanPath removes . and ..
    // parts.
    c.file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    *out = c;
    return true;
}

QString DbConnection::toUrl() const
{
    // The file is appended unencoded. An empty file gives "sqlite:" alone, which fromUrl reads
    // back as the default connection.
    if (engine == Engine::SQLite)
        return QStringLiteral("sqlite:") + file;
    QUrl u;
    u.setScheme(kPostgreSQL);
    u.setHost(host);
    u.setPort(port);
    u.setUserName(user);
    u.setPath(QLatin1Char('/') + database);
    // FullyEncoded percent-encodes the user and the database where needed; no password is ever set
    // on u.
    return u.toString(QUrl::FullyEncoded);
}

QString DbConnection::describe() const
{
    if (engine == Engine::SQLite)
        return file.isEmpty() ? QStringLiteral("本机数据库文件") : QStringLiteral("数据库文件 %1").arg(file);
    // A host with a colon (an IPv6 literal) is bracketed so the port after it stays readable, as
    // in [::1]:5432.
    const QString server = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return user.isEmpty() ? QStringLiteral("服务器 %1:%2 上的数据库 %3").arg(server).arg(port).arg(database)
                          : QStringLiteral("服务器 %1:%2 上的数据库 %3（用户 %4）").arg(server).arg(port).arg(database, user);
}

bool DbConnection::read(const QString &iniPath, DbConnection *out, QString *error)
{
    IniFile ini(iniPath);
    ini.load();
    const QString where = QStringLiteral("设置文件 %1 的 [%2] 一节").arg(QDir::toNativeSeparators(iniPath), kSection);
    DbConnection c;
    // A missing key defaults to sqlite, and the value is trimmed and lowercased, so "PostgreSQL"
    // is accepted too.
    const QString engine = ini.read(kSection, kEngine, kSQLite).trimmed().toLower();
    if (engine.isEmpty() || engine == kSQLite) {
        const QString file = ini.read(kSection, kFile, QString()).trimmed();
        if (!file.isEmpty())
            c.file = QDir::cleanPath(QFileInfo(iniPath).absoluteDir().absoluteFilePath(file));
        *out = c;
        return true;
    }
    if (engine != kPostgreSQL) {
        say(error, where + QStringLiteral("里 engine=%1 不认识：只能是 sqlite 或 postgresql").arg(engine));
        return false;
    }
    c.engine = Engine::PostgreSQL;
    c.host = ini.read(kSection, kHost, QString()).trimmed();
    c.database = ini.read(kSection, kDatabase, QString()).trimmed();
    c.user = ini.read(kSection, kUser, QString()).trimmed();
    const QString port = ini.read(kSection, kPort, QString()).trimmed();
    bool ok = true;
    // An empty port means 5432; toInt clears ok for text such as 54x2, which is refused below
    // together with out-of-range numbers.
    c.port = port.isEmpty() ? kDefaultPort : port.toInt(&ok);
    if (c.host.isEmpty() || c.database.isEmpty()) {
        say(error, where + QStringLiteral("不完整：需要 host（服务器）和 database（数据库）"));
        return false;
    }
    if (!ok || !validPort(c.port)) {
        say(error, where + QStringLiteral("里 port=%1 不正确：端口应在 1 到 65535 之间").arg(port));
        return false;
    }
    *out = c;
    return true;
}

bool DbConnection::write(const QString &iniPath, QString *error) const
{
    // Only the keys of the chosen engine are written; keys of the other engine already in the
    // section are not touched.
    QList<std::pair<QString, QString>> values{{kEngine, engine == Engine::SQLite ? kSQLite : kPostgreSQL}};
    if (engine == Engine::SQLite)
        values.append({kFile, file});
    else
        values.append({{kHost, host}, {kPort, QString::number(port)}, {kDatabase, database}, {kUser, user}});
    IniFile ini(iniPath);
    ini.load();
    for (const auto &[key, value] : values) {
        // Values are checked one by one while they are written, but nothing reaches the disk
        // before save, so a refused value leaves the file as it was.
        if (!IniFile::canHold(value)) {
            const QString outside = IniFile::charactersOutsideEncoding(value);
            say(error, outside.isEmpty() ? QStringLiteral("设置文件里的值不能换行：%1").arg(value)
                                         : QStringLiteral("设置文件不能保存“%1”中的字符 %2").arg(value, outside));
            return false;
        }
        ini.write(kSection, key, value);
    }
    if (!ini.save()) {
        say(error, QStringLiteral("无法写入设置文件 %1").arg(QDir::toNativeSeparators(iniPath)));
        return false;
    }
    return true;
}
