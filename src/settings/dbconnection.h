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
    // taken for this run only), "sqlite:/path/file.db", or a plain file path.
    // False, with a Chinese reason, for anything else.
    static bool fromUrl(const QString &url, DbConnection *out, QString *error);
    // The address without a password.
    QString toUrl() const;
    // What the window and the messages show: "服务器 host:port 上的数据库 db（用户 u）"
    // or the file's path.
    QString describe() const;

    // The section of the settings file at path: no section (or engine
    // sqlite) gives the default SQLite connection. An unreadable section
    // gives false and the reason.
    static bool read(const QString &iniPath, DbConnection *out, QString *error);
    // Writes the section into the settings file (no password); false when
    // the file cannot be written.
    bool write(const QString &iniPath) const;

    bool operator==(const DbConnection &o) const
    {
        return engine == o.engine && file == o.file && host == o.host && port == o.port && database == o.database
               && user == o.user;
    }
};
