#include "damagedfile.h"

#include "testdatabase.h"

#include <QFile>

namespace DamagedFile {

namespace {
const QByteArray kMark("PAGEMARK-");
}

void fillHistory(int rows)
{
    // Built by hand: the printf patterns would read as place markers of arg().
    TestSql::exec(QStringLiteral("insert into P_ORDERDBAK (BILLID, sjxh, lbmc, bhmc, nf, yf, pxxh, cost, Bzsm)"
                                 " with recursive n(i) as (select 1 union all select i + 1 from n where i < ")
                  + QString::number(rows)
                  + QStringLiteral(") select 1, printf('%08d', i), '销售单', '住户' || i, '2020', '01', 0, 10,"
                                   " printf('") + QString::fromLatin1(kMark) + QStringLiteral("%06d', i) from n"));
}

int damageHistoryPage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray bytes = f.readAll();
    if (bytes.size() < 100)
        return 0;
    qint64 pageSize = (quint8(bytes.at(16)) << 8) | quint8(bytes.at(17));
    if (pageSize == 1)
        pageSize = 65536;
    // A marked row in the middle of the table, on a table leaf page (type 13).
    for (qsizetype at = bytes.indexOf(kMark, bytes.size() / 2); at >= 0; at = bytes.indexOf(kMark, at + 1)) {
        const qint64 page = at / pageSize;
        if (page == 0 || bytes.at(page * pageSize) != 0x0d)
            continue;
        f.seek(page * pageSize);
        f.write(QByteArray(8, '\xff'));
        f.close();
        return int(page + 1);
    }
    return 0;
}

} // namespace DamagedFile
