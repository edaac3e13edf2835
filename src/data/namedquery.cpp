/*
 * Runs the data module's named statements in two ways. open() hands the executed result to a
 * TResultModel that fetches rows lazily as seek() walks past what has been read. exec() runs a
 * change: on the server in one go through SqlEngine::exec, and on SQLite through m_exec, kept
 * prepared while m_sql does not change. Text comes from clearSql/addSql and values pass through
 * toDbValue into m_binds, so both paths send the same text and values. m_row is -1 before a first
 * move and equals the row count once walked past the end, where value() throws.
 */
#include "data/namedquery.h"

#include "common/apperror.h"
#include "data/dberror.h"
#include "data/sqlengine.h"
#include "text/datetext.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

TNamedQuery::TNamedQuery(QString name, QString connectionName)
    : m_name(std::move(name)), m_connection(std::move(connectionName))
{
}

void TNamedQuery::close()
{
    // QSqlQueryModel::clear() must not run before the model ever held a query.
    if (m_modelUsed)
        m_model.setQuery(QSqlQuery());
    // After close, isEmpty() answers true and value() throws until open() runs again; the prepared
    // m_exec is kept, unlike release().
    m_modelUsed = false;
    m_open = false;
    m_row = -1;
}

void TNamedQuery::release()
{
    close();
    m_exec = QSqlQuery();
    // An empty prepared text makes the next SQLite exec() prepare again.
    m_execPreparedSql.clear();
}

void TNamedQuery::clearSql()
{
    m_sql.clear();
    m_binds.clear();
}

void TNamedQuery::addSql(const QString &piece)
{
    // Pieces are joined by a newline, so "select a" then "from t" give "select a\nfrom t", never
    // "select afrom t".
    if (!m_sql.isEmpty())
        m_sql += QLatin1Char('\n');
    m_sql += piece;
}

QVariant TNamedQuery::toDbValue(const QVariant &value)
{
    // Dates and date-times become the stored text form; every other type except a null text passes
    // unchanged.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateText::fromDate(value.toDate());
    case QMetaType::QDateTime:
        return DateText::fromDateTime(value.toDateTime());
    case QMetaType::QString:
        // A null text is an empty text, never a database NULL.
        return value.toString().isNull() ? QVariant(QStringLiteral("")) : value;
    default:
        return value;
    }
}

void TNamedQuery::bind(const QString &param, const QVariant &value)
{
    // Keys keep their colon: bind("id", 5) and bind(":id", 5) fill one entry, and the later value
    // replaces the earlier.
    const QString key = param.startsWith(QLatin1Char(':')) ? param : QLatin1Char(':') + param;
    m_binds.insert(key, toDbValue(value));
}

QSqlQuery TNamedQuery::executed()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(false);
    SqlEngine::exec(q, m_sql, m_binds);
    return q;
}

void TNamedQuery::open()
{
    close();
    m_model.setQuery(executed());
    m_modelUsed = true;
    // The model throws nothing, so its error is checked after the result is taken; m_modelUsed is
    // already set, so the next close() clears the failed query.
    if (m_model.lastError().isValid())
        throw DbError::error(m_model.lastError());
    m_open = true;
    // On an empty result seek(0) leaves m_row at 0, one past the end, and returns false.
    first();
}

void TNamedQuery::exec()
{
    close();
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (SqlEngine::isServer(db)) {
        // One round trip with the values written in (see SqlEngine::exec).
        QSqlQuery q(db);
        q.setForwardOnly(true);
        SqlEngine::exec(q, m_sql, m_binds);
        m_rowsAffected = q.numRowsAffected();
        return;
    }
    // The file keeps the statement prepared while its text does not change.
    if (m_execPreparedSql != m_sql || !m_exec.isValid()) {
        m_exec = QSqlQuery(db);
        // Cleared before prepare, so a failed prepare leaves no text marking m_exec as ready for
        // this statement.
        m_execPreparedSql.clear();
        if (!m_exec.prepare(m_sql))
            throw DbError::error(m_exec.lastError());
        m_execPreparedSql = m_sql;
    }
    // Every binding since the last clear is set again on each run.
    for (auto it = m_binds.cbegin(); it != m_binds.cend(); ++it)
        m_exec.bindValue(it.key(), it.value());
    if (!m_exec.exec()) {
        // The error is read before finish(), which ends the run so the prepared statement can run
        // again.
        const AppError e = DbError::error(m_exec.lastError());
        m_exec.finish();
        throw e;
    }
    m_rowsAffected = m_exec.numRowsAffected();
    m_exec.finish();
}

void TNamedQuery::run(const QString &sql, const Binds &binds)
{
    close();
    setSql(sql);
    for (const auto &[name, value] : binds)
        bind(name, value);
    exec();
}

void TNamedQuery::openWith(const QString &sql, const Binds &binds)
{
    close();
    setSql(sql);
    for (const auto &[name, value] : binds)
        bind(name, value);
    open();
}

qint64 TNamedQuery::count(const QString &sql, const Binds &binds)
{
    openWith(sql, binds);
    // The statement must alias its value as expr1001; no row gives 0, and a NULL converts to 0
    // through toLongLong.
    const qint64 n = isEmpty() ? 0 : value(QStringLiteral("expr1001")).toLongLong();
    close();
    return n;
}

void TNamedQuery::reopen()
{
    open();
}

bool TNamedQuery::isEmpty()
{
    if (!m_open)
        return true;
    if (m_model.rowCount() > 0)
        return false;
    // No rows fetched yet but more to fetch still counts as not empty.
    return !m_model.canFetchMore();
}

bool TNamedQuery::seek(int row)
{
    if (!m_open || row < 0)
        return false;
    // Fetches chunk by chunk until the row is read or the result runs out: seeking row 500 of 300
    // rows leaves m_row at 300, and next() then stays false.
    while (row >= m_model.rowCount() && m_model.canFetchMore())
        m_model.fetchMore();
    if (row >= m_model.rowCount()) {
        m_row = m_model.rowCount();
        return false;
    }
    m_row = row;
    return true;
}

bool TNamedQuery::first()
{
    return seek(0);
}

bool TNamedQuery::next()
{
    return seek(m_row + 1);
}

int TNamedQuery::fetchAll()
{
    if (!m_open)
        return 0;
    while (m_model.canFetchMore())
        m_model.fetchMore();
    return m_model.rowCount();
}

bool TNamedQuery::last()
{
    const int n = fetchAll();
    // An empty result gives seek(-1), which returns false and leaves m_row where it was.
    return seek(n - 1);
}

QVariant TNamedQuery::value(const QString &column) const
{
    return value(m_row, column);
}

QVariant TNamedQuery::value(int row, const QString &column) const
{
    // Only rows already fetched are read; this fetches nothing, so seek() to a row first.
    if (!m_open || row < 0 || row >= m_model.rowCount())
        throw AppError(QStringLiteral("%1: 没有当前记录").arg(m_name));
    // The model's record of a row reads every column of it: the one asked
    // for is read alone.
    const int idx = m_model.record().indexOf(column);
    if (idx < 0)
        throw AppError(QStringLiteral("%1: 找不到字段“%2”").arg(m_name, column));
    return m_model.QSqlQueryModel::data(m_model.index(row, idx), Qt::EditRole);
}

void TResultModel::queryChange()
{
    // Rebuilt for each new query: one flag per column, set for a field the driver types as Double.
    m_numeric.clear();
    const QSqlRecord rec = record();
    for (int i = 0; i < rec.count(); ++i)
        m_numeric << (rec.field(i).metaType().id() == QMetaType::Double);
}

QVariant TResultModel::data(const QModelIndex &item, int role) const
{
    QVariant v = QSqlQueryModel::data(item, role);
    // Text that does not read as a number, such as an empty string, is shown as it is.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QString && item.column() < m_numeric.size()
        && m_numeric[item.column()]) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return d;
    }
    return v;
}
