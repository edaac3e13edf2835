#pragma once

#include <QString>

// Where the office's data lives: the program's own SQLite file (the default,
// one desk), or a PostgreSQL database on a server that several desks share.
// A desk keeps this in its settings file, section [数据库]; a password is
// never kept there (libpq's password file ~/.pgpass, or asked at login).
struct DbConnection
{
    enum class Engine { SQLite, PostgreSQL };

    Engine engine = Engine::SQLite;
    // SQLite: the database file; empty means the file in the program's folder.
    QString file;
    // PostgreSQL: the server and the database on it.
    QString host;
    int port = kDefaultPort;
    QString database;
    QString user;
    // Only in memory, for this run: typed at the login or in the dialog.
    QString password;

    static constexpr int kDefaultPort = 5432;
    static inline const QString kSection = QStringLiteral("数据库");

    bool isServer() const { return engine == Engine::PostgreSQL; }

    // "postgresql://user@host:port/database" (a password in the address is
    // taken for this run only; the port defaults to 5432), "sqlite:/path/file.db",
    // "sqlite:" alone (the file in the program's folder), or a plain file path
    // (a relative one taken from the current folder). False, with a Chinese
    // reason, for anything else: another scheme, no server or database, a
    // port outside 1..65535, parameters after "?" or "#".
    static bool fromUrl(const QString &url, DbConnection *out, QString *error);
    // The address without a password.
    QString toUrl() const;
    // What the window and the messages show: "服务器 host:port 上的数据库 db（用户 u）"
    // or the file's path.
    QString describe() const;

    // The section of the settings file at path: no section (or engine
    // sqlite) gives the default SQLite connection; a relative file is taken
    // from the settings file's folder. A section that cannot be used gives
    // false and the reason. A password written into the file by hand is
    // not read.
    static bool read(const QString &iniPath, DbConnection *out, QString *error);
    // Writes the section into the settings file (no password), keeping every
    // other line of the file as it was; false, with the reason, when a value
    // cannot be kept in the file's encoding or the file cannot be written
    // (the file is then left as it was).
    bool write(const QString &iniPath, QString *error = nullptr) const;

    bool operator==(const DbConnection &o) const
    {
        return engine == o.engine && file == o.file && host == o.host && port == o.port && database == o.database
               && user == o.user;
    }
};
