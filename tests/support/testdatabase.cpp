#include "testdatabase.h"

#include "common/apperror.h"
#include "data/numberregister.h"
#include "pgtestserver.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// A statement the engine refused and no test caught ends the program; the
// engine's own words (the error's detail) say which one and why, so they go
// to the output before it ends.
std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void reportUncaught()
{
    try {
        if (std::current_exception())
            std::rethrow_exception(std::current_exception());
    } catch (const AppError &e) {
        std::fprintf(stderr, "uncaught AppError: %s\n%s\n", qPrintable(e.message()), qPrintable(e.detail()));
    } catch (...) {
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}
const bool g_reportsUncaught = (g_previousTerminate = std::set_terminate(reportUncaught), true);

// A new database as the data module makes it, made once per process in a
// folder of its own: making one hashes the first employee's password and
// runs the whole schema, which a test that wants an empty database need
// not pay for each time. Empty when none could be made here (another
// connection of the data module is open): each fixture then makes its own.
QString newDatabaseFile()
{
    static QTemporaryDir kept;
    static const QString path = [] {
        if (!kept.isValid() || QSqlDatabase::contains(TDemoDM::kConnectionName))
            return QString();
        const QString file = QDir(kept.path()).filePath(TDemoDM::kDatabaseFileName);
        ScratchDir folder;
        TDemoDM dm;
        const bool made = dm.open();
        dm.close();
        return made && QFile::copy(TDemoDM::databasePath(), file) ? file : QString();
    }();
    return path;
}

// The same on the server: a database the data module set up, made once per
// process and copied for each fixture (CREATE DATABASE ... TEMPLATE).
QString newServerTemplate()
{
    static const QString name = []() -> QString {
        if (QSqlDatabase::contains(TDemoDM::kConnectionName))
            return {};
        const QString made = PgTestServer::createDatabase();
        PgTestServer::dropAtExit(made);
        ScratchDir folder;
        TDemoDM::setConnection(PgTestServer::connection(made));
        bool ok = false;
        {
            TDemoDM dm;
            ok = dm.open();
            dm.close();
        }
        TDemoDM::setConnection(DbConnection());
        return ok ? made : QString();
    }();
    return name;
}

} // namespace

namespace TestSql {

QString rowOrder(const QSqlDatabase &db, const QString &table, const QString &columns)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select * from %1 where 1 = 0").arg(table)))
        return QStringLiteral("1");
    const QSqlRecord all = q.record();
    for (const QString &key : {QStringLiteral("iid"), QStringLiteral("xh")}) {
        for (int c = 0; c < all.count(); ++c) {
            if (all.fieldName(c).compare(key, Qt::CaseInsensitive) == 0)
                return all.fieldName(c);
        }
    }
    // No key: by every selected column, empty values first on both engines.
    if (!q.exec(QStringLiteral("select %1 from %2 where 1 = 0").arg(columns, table)))
        return QStringLiteral("1");
    QStringList order;
    for (int c = 1; c <= q.record().count(); ++c)
        order << QStringLiteral("%1 nulls first").arg(c);
    return order.join(QStringLiteral(", "));
}

} // namespace TestSql

void TestDatabase::putNewDatabase()
{
    // The copy keeps the made file's mode (owner only), as the data module
    // gives a file it creates.
    const QString made = newDatabaseFile();
    if (!made.isEmpty() && !QFile::copy(made, TDemoDM::databasePath()))
        qFatal("database not copied to %s", qPrintable(TDemoDM::databasePath()));
}

ServerDatabase::ServerDatabase(const QString &templateName)
{
    if (!PgTestServer::active())
        return;
    m_name = PgTestServer::createDatabase(templateName);
    TDemoDM::setConnection(PgTestServer::connection(m_name));
}

ServerDatabase::~ServerDatabase()
{
    if (m_name.isEmpty())
        return;
    TDemoDM::setConnection(DbConnection());
    PgTestServer::dropDatabase(m_name);
}

QString TestDatabase::serverTemplate()
{
    return PgTestServer::active() ? newServerTemplate() : QString();
}

// Without a made database to copy, the data module sets the empty one up
// itself.
TestDatabase::TestDatabase() : server(serverTemplate())
{
    if (!PgTestServer::active())
        putNewDatabase();
    dm = std::make_unique<TDemoDM>();
    if (!dm->open())
        qFatal("database not opened: %s", qPrintable(dm->lastOpenError()));
}

TestDatabase::~TestDatabase()
{
    dm.reset();
}

namespace TestSql {

void exec(const QString &sql, const Binds &binds)
{
    DemoDM().qup.run(sql, binds);
}

QVariantList column(const QString &sql, const Binds &binds)
{
    TNamedQuery &q = DemoDM().qcx;
    q.close();
    q.setSql(sql);
    for (const auto &[name, v] : binds)
        q.bind(name, v);
    q.open();
    QVariantList out;
    const QString first = q.model()->record().fieldName(0);
    for (bool more = q.first(); more; more = q.next())
        out << q.value(first);
    q.close();
    return out;
}

QVariant value(const QString &sql, const Binds &binds)
{
    const QVariantList values = column(sql, binds);
    return values.isEmpty() ? QVariant() : values.first();
}

QString zeroPadded(const QString &expression, int width)
{
    const QString padded = QStringLiteral("('%1' || (%2))").arg(QString(width, QLatin1Char('0')), expression);
    return QStringLiteral("substr(%1, length(%1) - %2)").arg(padded).arg(width - 1);
}

QString snapshot(const QStringList &tables)
{
    QString out;
    const QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName);
    for (const QString &table : tables) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("select * from %1 order by %2").arg(table, rowOrder(db, table, QStringLiteral("*"))));
        out += table + QLatin1Char(':');
        while (q.next()) {
            for (int c = 0; c < q.record().count(); ++c)
                out += q.value(c).toString() + QLatin1Char('|');
            out += QLatin1Char(';');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QStringList rows(const QSqlDatabase &db, const QString &table, const QString &columns)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select %1 from %2 order by %3").arg(columns, table, rowOrder(db, table, columns))))
        return {q.lastError().text()};
    QStringList out;
    while (q.next()) {
        QStringList values{table};
        for (int c = 0; c < q.record().count(); ++c) {
            const QVariant v = q.value(c);
            values << (v.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
        }
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

bool runFile(QSqlDatabase &db, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s", qPrintable(path));
        return false;
    }
    QSqlQuery q(db);
    for (const QString &sql : QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
        if (sql.trimmed().isEmpty())
            continue;
        if (!q.exec(sql)) {
            qWarning("%s: %s\n%s", qPrintable(path), qPrintable(q.lastError().text()), qPrintable(sql));
            return false;
        }
    }
    return true;
}

} // namespace TestSql

namespace OldDatabase {

QString fixture(const QString &name)
{
    return QStringLiteral(MTRFEE_TEST_SCHEMA_DIR "/") + name;
}

bool write(const QString &path, int version, bool withRows)
{
    const QString connection = QStringLiteral("olddatabase");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ok = db.open() && TestSql::runFile(db, fixture(QStringLiteral("v1.sql")));
        if (ok && withRows)
            ok = TestSql::runFile(db, fixture(QStringLiteral("rows.sql")));
        for (int v = 2; ok && v <= version; ++v) {
            ok = TestSql::runFile(db, fixture(QStringLiteral("v%1.sql").arg(v)));
            // Payments exist from version 6 on.
            if (ok && withRows && v == 6)
                ok = TestSql::runFile(db, fixture(QStringLiteral("payments.sql")));
            // Version 7 gave every number its state and every receipt its
            // opening log row by the register's own step, then made a
            // household's live number of a month unique.
            if (ok && v == 7) {
                ok = db.transaction();
                try {
                    NumberRegister::adopt(db, QStringLiteral("（升级前）"));
                } catch (...) {
                    ok = false;
                }
                QSqlQuery q(db);
                ok = ok && q.exec(QStringLiteral("CREATE UNIQUE INDEX bciidb_live ON bciidb(lbmc, bhmc, nf, yf)"
                                                 " WHERE zt = '%1' AND nf IS NOT NULL").arg(NumberRegister::kIssued));
                q.finish();
                ok = ok ? db.commit() : (db.rollback(), false);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace OldDatabase

void TestSql::adoptReceipts()
{
    NumberRegister::adopt(QSqlDatabase::database(TDemoDM::kConnectionName, false), QStringLiteral("测试"));
}
