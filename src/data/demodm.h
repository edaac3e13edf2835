#pragma once

#include "data/namedquery.h"
#include "settings/dbconnection.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The data module: owns the one database connection `democnn` and every
// named query object. One instance lives for the whole process.
class TDemoDM
{
public:
    static inline const QString kConnectionName = QStringLiteral("democnn");
    static inline const QString kDatabaseFileName = QStringLiteral("qmvDemo.db");

    TDemoDM();
    ~TDemoDM();
    TDemoDM(const TDemoDM &) = delete;
    TDemoDM &operator=(const TDemoDM &) = delete;

    static TDemoDM *instance();   // the process's data module, or nullptr
    // Counts the connections this program has made to its database: it
    // changes whenever the connection is made anew (a reconnect after a
    // lost server, another database), and with it everything the old
    // connection had of its own (its temporary tables).
    static quint64 connectionSerial();

    // The database file in the program's folder (or the file the
    // connection names).
    static QString databasePath();

    // Where open() connects: by default the SQLite file in the program's
    // folder. The program sets it at start from its settings file or from
    // "--database URL"; it applies to every later open().
    static void setConnection(const DbConnection &connection);
    static DbConnection connection();
    // Whether a connection can be made there and reaches a database of this
    // program (or an empty one that open() would set up); the reason when
    // not. Touches nothing, uses a connection of its own.
    static bool tryConnection(const DbConnection &connection, QString *error);
    bool isServer() const { return connection().isServer(); }
    // A connection of its own under `name` to the database the connection
    // names (a file is opened as it is, or made empty when missing), for
    // commands that read or fill a whole database beside the data module.
    // The caller removes it. False with the reason when it cannot be made.
    static bool openSeparate(const DbConnection &connection, const QString &name, QString *error);

    // Opens the connection. A missing (or zero-byte) file is created with the
    // full schema and initial rows, readable by its owner only, unless the
    // creation check says no; an existing file that is not a sound, readable
    // and writable database is left untouched and false is returned.
    bool open();
    void close();
    bool isOpen() const;
    QString lastOpenError() const { return m_lastError; }
    // The message a failed open shows before the program ends: "data error",
    // then in Chinese why and what to do.
    QString openFailureMessage() const;
    // The last open() failed because the file is missing and may not be created.
    bool missingDatabase() const { return m_missing; }

    // How long a statement waits for another connection's transaction to
    // end before it fails with "database is locked". Another desk's save
    // or payment holds the file for well under a second; an archive, a
    // renumbering or a backup copy may hold it for a few. Five seconds
    // outlasts those, and is still short enough that a clerk whose save
    // cannot get through is told so before taking the program for hung.
    static constexpr int kBusyTimeoutMs = 5000;
    // A server connection that cannot be made in this time fails; one
    // statement may run this long (an archive of a large history included).
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kStatementTimeoutMs = 10 * 60 * 1000;
    // Tests that hold the file locked on purpose wait less: the new wait
    // applies to the open connection and to every later open().
    void setBusyTimeout(int ms);

    // Whether a missing or zero-byte database may be created anew (a new
    // database restarts the receipt numbers). The program installs its check
    // at start; without one, a missing file is created.
    static void setCreationCheck(std::function<bool()> mayCreate);
    // No file at path, or a file of zero bytes.
    static bool databaseMissing(const QString &path);

    // Named queries and datasets.
    TNamedQuery P_OrderDADS{QStringLiteral("P_OrderDADS"), kConnectionName};
    TNamedQuery ADOQuery1{QStringLiteral("ADOQuery1"), kConnectionName};
    TNamedQuery ADOQuery2{QStringLiteral("ADOQuery2"), kConnectionName};
    TNamedQuery qcx{QStringLiteral("qcx"), kConnectionName};
    TNamedQuery qup{QStringLiteral("qup"), kConnectionName};
    TNamedQuery qxh{QStringLiteral("qxh"), kConnectionName};
    TNamedQuery qpd{QStringLiteral("qpd"), kConnectionName};
    TNamedQuery qins{QStringLiteral("qins"), kConnectionName};
    TNamedQuery qinshz{QStringLiteral("qinshz"), kConnectionName};
    TNamedQuery qcount{QStringLiteral("qcount"), kConnectionName};
    TNamedQuery qsq{QStringLiteral("qsq"), kConnectionName};
    TNamedQuery qdc{QStringLiteral("qdc"), kConnectionName};
    TNamedQuery qsp{QStringLiteral("qsp"), kConnectionName};
    TNamedQuery qzg{QStringLiteral("qzg"), kConnectionName};
    TNamedQuery qbz{QStringLiteral("qbz"), kConnectionName};
    TNamedQuery qspdw{QStringLiteral("qspdw"), kConnectionName};
    TNamedQuery qdw{QStringLiteral("qdw"), kConnectionName};
    TNamedQuery qlb{QStringLiteral("qlb"), kConnectionName};
    TNamedQuery qlshz{QStringLiteral("qlshz"), kConnectionName};
    TNamedQuery qlsmx{QStringLiteral("qlsmx"), kConnectionName};
    TNamedQuery qt{QStringLiteral("qt"), kConnectionName};
    TNamedQuery qup2{QStringLiteral("qup2"), kConnectionName};
    TNamedQuery qqmvhz{QStringLiteral("qqmvhz"), kConnectionName};

    // Closes every query (before the connection is released).
    void closeAllQueries();

    // Money columns keep four decimals.
    static double money(double value);

    // After the server connection broke (DbError::connectionLost()), opens it
    // again; nothing when it did not break or a transaction is still open.
    // Throws AppError when the server is still out of reach.
    void reconnectIfLost();

    // A point where a test makes the connection break at a commit: called
    // with false just before the outermost COMMIT is sent, with true just
    // after it succeeded. An AppError it throws counts as the commit's own
    // failure (with true: as a reply lost on its way back). Unset in the
    // program.
    using CommitProbe = std::function<void(bool committed)>;
    static void setCommitProbe(CommitProbe probe);

    // Transactions; nested calls become savepoints. Prefer DbTransaction.
    // A commit whose outcome the server did not report because the
    // connection broke throws AppError(DbError::kCommitUnknown).
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

private:
    std::vector<TNamedQuery *> allQueries();
    bool openServer();
    void runPlain(const QString &sql);

    QString m_lastError;
    bool m_missing = false;
    int m_depth = 0;
    int m_busyTimeoutMs = kBusyTimeoutMs;
};

// The data module of the process (shorthand for TDemoDM::instance()).
TDemoDM &DemoDM();

// All statements of one user operation commit together or not at all:
// create one at the start of the operation, call commit() at its end; an
// exception or an early return rolls everything back.
class DbTransaction
{
public:
    explicit DbTransaction(TDemoDM &dm = DemoDM());
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    void commit();

private:
    TDemoDM &m_dm;
    bool m_done = false;
};
