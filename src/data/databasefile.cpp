#include "data/databasefile.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace DatabaseFile {

bool isSound(const QString &path, QString *why)
{
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("no file %1").arg(path);
        return false;
    }
    static const QString kName = QStringLiteral("mtrfee_copy_check");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) {
                *why = q.lastError().text();
            } else if (q.value(0).toString() != QLatin1String("ok")) {
                *why = q.value(0).toString();
            } else {
                q.finish();
                if (q.exec(QStringLiteral("select count(*) from sqlite_master where type='table' "
                                          "and name in ('hhb', 'zgxxb', 'P_ORDERD', 'P_ORDERDBAK')"))
                    && q.next() && q.value(0).toInt() == 4)
                    ok = true;
                else
                    *why = QStringLiteral("not a database of this program");
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(kName);
    return ok;
}

} // namespace DatabaseFile
