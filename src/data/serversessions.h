#pragma once

#include "settings/dbconnection.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// What the backup tab asks the server about its connections, and the hold
// a restore keeps on the book while it replaces the database.
namespace ServerSessions {

// Every other connection to the same database (any program, this one's
// desks included), oldest first, as the "当前连接" window lists them. Empty
// on SQLite.
struct Connection
{
    QString user;
    QString address;       // the client's address, "本机" for a local socket
    QString application;   // what the client calls itself ("mtrfee" for a desk)
    QString since;         // yyyy-MM-dd hh:mm:ss
    QString state;         // idle, active, idle in transaction, ...
};
QList<Connection> others(QSqlDatabase &db);

// The server's major version (15 for 15.4); 0 on SQLite. Throws AppError
// when it cannot be read.
int serverMajor(QSqlDatabase &db);

// A connection of its own to the server that holds the book (every desk's
// writes take their turn on it) from hold() until release() or its end, so
// that no desk starts a write while the database is being replaced. It
// waits for the book at most the desks' own lock wait.
class BookHold
{
public:
    explicit BookHold(const DbConnection &connection);
    ~BookHold();
    BookHold(const BookHold &) = delete;
    BookHold &operator=(const BookHold &) = delete;

    // Connects and takes the book; false with the reason when either fails
    // (another desk is saving, the server cannot be reached).
    bool hold(QString *why);
    // The hold's own connection (the other desks are read through it: it
    // is not one of them).
    QSqlDatabase database() const;
    void release();

private:
    DbConnection m_connection;
    QString m_name;
    bool m_open = false;
};

} // namespace ServerSessions
