#include "data/demodm.h"

#include "common/apperror.h"
#include "common/apppaths.h"
#include "common/filereplace.h"
#include "data/databasefile.h"
#include "data/dberror.h"
#include "data/schema.h"
#include "data/sqlengine.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
TDemoDM *g_instance = nullptr;
std::function<bool()> g_mayCreate;
DbConnection g_connection;
TDemoDM::CommitProbe g_commitProbe;

// The database and the engine's side files beside it are for the owner only.
void restrictToOwner(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QByteArray name = QFile::encodeName(path) + suffix;
        struct stat st{};
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            ::chmod(name.constData(), st.st_mode & 0700);
    }
}

// An empty file readable by its owner only, which SQLite then fills; the
// engine gives its journal the same mode.
bool createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}
} // namespace

void TDemoDM::setCreationCheck(std::function<bool()> mayCreate)
{
    g_mayCreate = std::move(mayCreate);
}

bool TDemoDM::databaseMissing(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() == 0);
}

TDemoDM::TDemoDM()
{
    if (!g_instance)
        g_instance = this;
}

TDemoDM::~TDemoDM()
{
    close();
    if (g_instance == this)
        g_instance = nullptr;
}

TDemoDM *TDemoDM::instance()
{
    return g_instance;
}

TDemoDM &DemoDM()
{
    Q_ASSERT(g_instance);
    return *g_instance;
}

QString TDemoDM::databasePath()
{
    if (g_connection.engine == DbConnection::Engine::SQLite && !g_connection.file.isEmpty())
        return g_connection.file;
    return AppPaths::inProgramDir(kDatabaseFileName);
}

void TDemoDM::setConnection(const DbConnection &connection)
{
    g_connection = connection;
}

DbConnection TDemoDM::connection()
{
    return g_connection;
}

std::vector<TNamedQuery *> TDemoDM::allQueries()
{
    return {&P_OrderDADS, &ADOQuery1, &ADOQuery2, &qcx, &qup, &qxh, &qpd, &qins, &qinshz,
            &qcount, &qsq, &qdc, &qsp, &qzg, &qbz, &qspdw, &qdw, &qlb, &qlshz, &qlsmx,
            &qt, &qup2, &qqmvhz};
}

void TDemoDM::closeAllQueries()
{
    for (TNamedQuery *q : allQueries())
        q->close();
}

bool TDemoDM::isOpen() const
{
    return QSqlDatabase::contains(kConnectionName) && QSqlDatabase::database(kConnectionName, false).isOpen();
}

namespace {
quint64 g_connectionSerial = 1;
} // namespace

quint64 TDemoDM::connectionSerial()
{
    return g_connectionSerial;
}

void TDemoDM::close()
{
    ++g_connectionSerial;
    closeAllQueries();
    // Drop the prepared statements kept by the queries before the connection goes.
    for (TNamedQuery *q : allQueries())
        q->release();
    if (QSqlDatabase::contains(kConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    // Closing ends an open transaction too.
    if (m_depth > 0)
        DatabaseFile::BackgroundCheck::writerEnded();
    m_depth = 0;
}

namespace {

// The driver's option that sets the connection's wait for a lock.
QString busyTimeoutOption(int ms)
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ms);
}

bool configure(QSqlDatabase &db, const QString &path, QString *error)
{
    QSqlQuery q(db);
    // Reads the first page (and rolls back what a program that stopped in
    // the middle of a save left behind): a file that is not a database
    // fails here.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
        *error = DbError::describe(q.lastError());
        return false;
    }
    q.finish();
    // A file cut short or with a damaged header is refused here rather than
    // failing later in the middle of an operation. Nothing here reads the
    // whole file: the full check runs in the background after the login
    // and before every backup (DatabaseFile::BackgroundCheck).
    if (!DatabaseFile::headerSound(path, error))
        return false;
    // Deleted and overwritten rows (old passwords among them) leave no
    // readable bytes behind in the file.
    for (const char *pragma : {"PRAGMA synchronous = FULL", "PRAGMA secure_delete = ON"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            *error = DbError::describe(q.lastError());
            return false;
        }
    }
    return true;
}

} // namespace

QString TDemoDM::openFailureMessage() const
{
    const QString text = QStringLiteral("data error");
    return m_lastError.isEmpty() ? text : text + QLatin1Char('\n') + m_lastError;
}

namespace {

// Statements that set a server session up: how long a statement waits for
// another desk's lock, how long one statement may run, and that the
// session's clock and text are the program's. A statement the program
// keeps prepared runs once for each of many rows (a sheet's households):
// the server plans it once, not again for every row.
QStringList serverSession(int lockTimeoutMs)
{
    return {SqlEngine::lockTimeoutStatement(SqlEngine::Kind::PostgreSQL, lockTimeoutMs),
            QStringLiteral("SET statement_timeout = %1").arg(TDemoDM::kStatementTimeoutMs),
            QStringLiteral("SET client_encoding = 'UTF8'"), QStringLiteral("SET TIME ZONE LOCAL"),
            QStringLiteral("SET plan_cache_mode = force_generic_plan")};
}

// Opens a server connection under the given name: connect and keep-alive
// times are libpq's options; money comes as exact text, never as a double.
bool openServer(const QString &name, const DbConnection &c, int lockTimeoutMs, QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        *error = QStringLiteral("本机没有安装 PostgreSQL 数据库驱动（软件包 libqt6sql6-psql）");
        return false;
    }
    db.setHostName(c.host);
    db.setPort(c.port);
    db.setDatabaseName(c.database);
    if (!c.user.isEmpty())
        db.setUserName(c.user);
    if (!c.password.isEmpty())
        db.setPassword(c.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=30;keepalives_interval=10;"
                                        "keepalives_count=3;application_name=mtrfee")
                             .arg(TDemoDM::kConnectTimeoutSeconds));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        *error = QStringLiteral("无法连接数据库服务器（%1）：%2").arg(c.describe(), db.lastError().text().trimmed());
        return false;
    }
    QSqlQuery q(db);
    for (const QString &sql : serverSession(lockTimeoutMs)) {
        if (!q.exec(sql)) {
            *error = DbError::describe(q.lastError());
            db.close();
            return false;
        }
    }
    return true;
}

} // namespace

bool TDemoDM::openSeparate(const DbConnection &c, const QString &name, QString *error)
{
    if (c.isServer())
        return ::openServer(name, c, kBusyTimeoutMs, error);
    const QString path = c.file.isEmpty() ? AppPaths::inProgramDir(kDatabaseFileName) : c.file;
    if (databaseMissing(path) && !QFileInfo::exists(path) && !createPrivateFile(path)) {
        *error = QStringLiteral("无法创建数据库文件 %1").arg(path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(busyTimeoutOption(kBusyTimeoutMs));
    if (!db.open()) {
        *error = DbError::describe(db.lastError());
        return false;
    }
    return true;
}

bool TDemoDM::tryConnection(const DbConnection &c, QString *error)
{
    const QString name = QStringLiteral("mtrfee_try");
    bool ok = false;
    {
        if (c.isServer()) {
            ok = ::openServer(name, c, kBusyTimeoutMs, error);
        } else {
            const QString path = c.file.isEmpty() ? AppPaths::inProgramDir(kDatabaseFileName) : c.file;
            if (databaseMissing(path)) {
                ok = QFileInfo(QFileInfo(path).absolutePath()).isWritable();
                if (!ok)
                    *error = QStringLiteral("无法在 %1 创建数据库文件").arg(QFileInfo(path).absolutePath());
            } else {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
                ok = db.open();
                if (!ok)
                    *error = DbError::describe(db.lastError());
            }
        }
        if (ok && QSqlDatabase::contains(name)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            try {
                const QStringList tables = SqlEngine::tableNames(db);
                if (!tables.isEmpty() && !Schema::hasProgramTables(db)) {
                    ok = false;
                    *error = QStringLiteral("%1 里已有别的程序的数据，不能用作本程序的数据库").arg(c.describe());
                }
            } catch (const AppError &e) {
                ok = false;
                *error = DbError::describe(e);
            }
            db.close();
        }
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    return ok;
}

bool TDemoDM::openServer()
{
    bool ok = ::openServer(kConnectionName, g_connection, m_busyTimeoutMs, &m_lastError);
    if (ok) {
        QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
        try {
            Schema::upgrade(db);
            if (!Schema::hasProgramTables(db))
                throw AppError(QStringLiteral("%1 里已有别的程序的数据，不能用作本程序的数据库").arg(g_connection.describe()));
        } catch (const AppError &e) {
            m_lastError = DbError::describe(e);
            ok = false;
        }
        if (!ok)
            db.close();
    }
    if (!ok)
        QSqlDatabase::removeDatabase(kConnectionName);
    return ok;
}

bool TDemoDM::open()
{
    close();
    m_lastError.clear();
    m_missing = false;
    if (g_connection.isServer())
        return openServer();
    const QString path = databasePath();
    const QFileInfo info(path);

    if (databaseMissing(path)) {
        // A new, empty database restarts the receipt numbers: only where the
        // program has never run before.
        if (g_mayCreate && !g_mayCreate()) {
            m_missing = true;
            m_lastError = QStringLiteral("数据库文件 %1 不存在或是空文件").arg(path);
            return false;
        }
        // Build the new file under a temporary name and move it into place
        // only when complete, so a failed creation leaves nothing behind.
        const QString temp = path + QStringLiteral(".new");
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
            db.setDatabaseName(temp);
            db.setConnectOptions(busyTimeoutOption(m_busyTimeoutMs));
            if (!createPrivateFile(temp)) {
                m_lastError = QStringLiteral("无法创建数据库文件 %1。请确认所在文件夹可以写入、磁盘没有满，然后重新启动程序。").arg(path);
            } else if (db.open()) {
                try {
                    Schema::create(db);
                    ok = true;
                } catch (const AppError &e) {
                    m_lastError = DbError::describe(e);
                }
                db.close();
            } else {
                m_lastError = DbError::describe(db.lastError());
            }
        }
        QSqlDatabase::removeDatabase(kConnectionName);
        // The new file takes the place of a zero-byte one in one step.
        if (!ok || !FileReplace::replace(temp, path)) {
            if (m_lastError.isEmpty())
                m_lastError = QStringLiteral("无法创建数据库文件 %1。请确认所在文件夹可以写入、磁盘没有满，然后重新启动程序。").arg(path);
            QFile::remove(temp);
            return false;
        }
    } else if (!info.isFile() || !info.isReadable() || !info.isWritable()
               || !QFileInfo(info.absolutePath()).isWritable()) {
        m_lastError = QStringLiteral("无法读写数据库文件 %1。请让管理员检查这个文件和所在文件夹的读写权限，然后重新启动程序。").arg(path);
        return false;
    }

    restrictToOwner(path);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(busyTimeoutOption(m_busyTimeoutMs));
        if (db.open()) {
            ok = configure(db, path, &m_lastError);
            if (ok) {
                try {
                    Schema::upgrade(db);
                    if (!Schema::hasProgramTables(db))
                        throw AppError(QStringLiteral("%1 不是本程序的数据库").arg(path));
                } catch (const AppError &e) {
                    m_lastError = DbError::describe(e);
                    ok = false;
                }
            }
            if (!ok)
                db.close();
        } else {
            m_lastError = DbError::describe(db.lastError());
        }
    }
    if (!ok)
        QSqlDatabase::removeDatabase(kConnectionName);
    return ok;
}

void TDemoDM::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (isOpen())
        runPlain(SqlEngine::lockTimeoutStatement(SqlEngine::of(QSqlDatabase::database(kConnectionName, false)), ms));
}

double TDemoDM::money(double value)
{
    if (!std::isfinite(value))
        return value;
    return std::round(value * 10000.0) / 10000.0;
}

void TDemoDM::runPlain(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(kConnectionName, false));
    if (!q.exec(sql))
        throw DbError::error(q.lastError(), sql);
}

void TDemoDM::reconnectIfLost()
{
    if (!DbError::connectionLost() || m_depth > 0 || !g_connection.isServer())
        return;
    DbError::setConnectionLost(false);
    if (!open()) {
        DbError::setConnectionLost(true);
        throw AppError(DbError::kConnectionLost, m_lastError);
    }
}

void TDemoDM::begin()
{
    if (m_depth == 0) {
        reconnectIfLost();
        // A full check reading in the background holds a read lock the
        // commit would have to wait for: it stops and starts again later.
        DatabaseFile::BackgroundCheck::writerStarts();
        try {
            const QStringList begin = SqlEngine::beginWriteStatements(SqlEngine::of(QSqlDatabase::database(kConnectionName, false)));
            runPlain(begin.first());
            try {
                for (qsizetype i = 1; i < begin.size(); ++i)
                    runPlain(begin[i]);
            } catch (...) {
                try {
                    runPlain(QStringLiteral("ROLLBACK"));
                } catch (...) {
                }
                throw;
            }
        } catch (...) {
            DatabaseFile::BackgroundCheck::writerEnded();
            throw;
        }
    } else
        runPlain(QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    ++m_depth;
}

void TDemoDM::setCommitProbe(CommitProbe probe)
{
    g_commitProbe = std::move(probe);
}

void TDemoDM::commit()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (m_depth == 0) {
        const auto ended = qScopeGuard([] { DatabaseFile::BackgroundCheck::writerEnded(); });
        // The connection broke with the commit on its way: whether the
        // server stored the transaction is not known here.
        const auto unknown = [](const AppError &e) {
            return DbError::connectionLost() ? AppError(DbError::kCommitUnknown, e.detail()) : e;
        };
        try {
            if (g_commitProbe)
                g_commitProbe(false);
            runPlain(QStringLiteral("COMMIT"));
        } catch (const AppError &e) {
            // A commit that failed leaves the transaction open: undo it.
            try {
                runPlain(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw unknown(e);
        } catch (...) {
            try {
                runPlain(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
        if (g_commitProbe) {
            try {
                g_commitProbe(true);
            } catch (const AppError &e) {
                throw unknown(e);
            }
        }
    } else
        runPlain(QStringLiteral("RELEASE sp%1").arg(m_depth));
}

void TDemoDM::rollback()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (m_depth == 0) {
        const auto ended = qScopeGuard([] { DatabaseFile::BackgroundCheck::writerEnded(); });
        runPlain(QStringLiteral("ROLLBACK"));
    } else {
        runPlain(QStringLiteral("ROLLBACK TO sp%1").arg(m_depth));
        runPlain(QStringLiteral("RELEASE sp%1").arg(m_depth));
    }
}

DbTransaction::DbTransaction(TDemoDM &dm) : m_dm(dm)
{
    m_dm.begin();
}

DbTransaction::~DbTransaction()
{
    if (!m_done) {
        try {
            m_dm.rollback();
        } catch (...) {
        }
    }
}

void DbTransaction::commit()
{
    m_done = true;
    m_dm.commit();
}
