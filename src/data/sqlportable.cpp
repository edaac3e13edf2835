#include "data/sqlportable.h"

#include "data/sqlengine.h"

namespace SqlPortable {

QString integerOf(const QSqlDatabase &db, const QString &column)
{
    if (!SqlEngine::isServer(db))
        return QStringLiteral("cast(%1 as integer)").arg(column);
    // At most 18 digits: the number always fits in a bigint.
    return QStringLiteral("(case when %1 is null then null else coalesce(cast(substring(ltrim(cast(%1 as text))"
                          " from '^[0-9]{1,18}') as bigint), 0) end)")
        .arg(column);
}

} // namespace SqlPortable
