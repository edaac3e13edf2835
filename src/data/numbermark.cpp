/*
 * Keeps the highest receipt number of each category in a text file beside the database and uses it
 * to register as lost the numbers a restored database no longer holds. issued() reads the
 * database's highs; write() merges them into the file's marks so a mark only rises. recover()
 * compares the marks with issued() inside one transaction and registers each missing number
 * through NumberRegister::registerLost. gapText() turns the outcome into the lines of a message.
 */
#include "data/numbermark.h"

#include "common/filereplace.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "data/sqlportable.h"

#include <QFile>
#include <QFileInfo>

namespace NumberMark {

QString pathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".numbers");
}

Marks read(const QString &markPath)
{
    Marks marks;
    QFile f(markPath);
    if (!f.open(QIODevice::ReadOnly))
        return marks;
    // One line a category: "<category>\t<highest number>".
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // lastIndexOf keeps a tab inside the name as part of the name; a line without a tab or
        // starting with one is skipped, as is a number that does not read or is not above 0.
        const int tab = line.lastIndexOf('\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        const qint64 n = line.mid(tab + 1).trimmed().toLongLong(&ok);
        if (ok && n > 0)
            marks[QString::fromUtf8(line.left(tab))] = n;
    }
    return marks;
}

Marks issued(TDemoDM &dm)
{
    Marks marks;
    TNamedQuery &q = dm.qcx;
    const QString number = SqlPortable::integerOf(QSqlDatabase::database(TDemoDM::kConnectionName, false),
                                                  QStringLiteral("sjxh"));
    // The counter table and the register are unioned, so a category takes the higher of its
    // counter and its highest registered number; a NULL counter counts as 0 and rows without a
    // category are dropped.
    q.openWith(QStringLiteral("select lbmc, max(n) as n from ("
                              " select lbmc, coalesce(sjxh, 0) as n from sjxhb"
                              " union all select lbmc, %1 as n from bciidb) numbers"
                              " where lbmc is not null group by lbmc").arg(number));
    for (bool ok = q.first(); ok; ok = q.next()) {
        const qint64 n = q.value(QStringLiteral("n")).toLongLong();
        // Only positive highs are kept, so a category at 0 is absent and reads as 0 through
        // value().
        if (n > 0)
            marks[q.value(QStringLiteral("lbmc")).toString()] = n;
    }
    q.close();
    return marks;
}

bool write(TDemoDM &dm, const QString &markPath, QString *why)
{
    Marks marks = read(markPath);
    const Marks now = issued(dm);
    // A missing file is always written, even with no marks at all, so the file exists after the
    // first write.
    bool changed = !QFileInfo::exists(markPath);
    for (auto it = now.begin(); it != now.end(); ++it) {
        // A file mark above the database's stays: file 70, database 60 writes 70; database 80
        // writes 80.
        if (marks.value(it.key()) < it.value()) {
            marks[it.key()] = it.value();
            changed = true;
        }
    }
    if (!changed)
        return true;
    QByteArray bytes;
    for (auto it = marks.begin(); it != marks.end(); ++it)
        bytes += it.key().toUtf8() + '\t' + QByteArray::number(it.value()) + '\n';
    return FileReplace::write(markPath, bytes, why);
}

Recovery recover(TDemoDM &dm, const Marks &marks, const QString &reason)
{
    Recovery out;
    DbTransaction tx(dm);
    const Marks have = issued(dm);
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        // Database high 60 and mark 70 give numbers 61 to 70; a category the database lacks starts
        // at 1.
        const qint64 from = have.value(it.key()) + 1;
        const qint64 to = it.value();
        if (to < from)
            continue;
        // Too long a run is refused whole: high 0 and mark 10001 give 10001 numbers and none is
        // registered, while other categories go on.
        if (to - from + 1 > kMostLost) {
            out.refused << it.key();
            continue;
        }
        for (qint64 n = from; n <= to; ++n)
            NumberRegister::registerLost(dm, Serials::SerialText(n), it.key(), reason);
        out.gaps << Gap{it.key(), from, to};
    }
    // Reached only after every category; an exception from registerLost skips this commit.
    tx.commit();
    return out;
}

QString gapText(const Recovery &recovery)
{
    QStringList lines;
    for (const Gap &g : recovery.gaps) {
        // A gap of one number shows that number alone; a longer one shows first and last.
        const QString numbers = g.first == g.last
            ? Serials::SerialText(g.first)
            : QStringLiteral("%1 至 %2").arg(Serials::SerialText(g.first), Serials::SerialText(g.last));
        lines << QStringLiteral("%1收据号 %2 已经开出，但不在当前数据库中，已登记为丢失。")
                     .arg(g.lbmc == ReceiptTerms::kCategory ? QString() : g.lbmc + QStringLiteral("的"), numbers);
    }
    for (const QString &lbmc : recovery.refused)
        lines << QStringLiteral("%1的号码记录文件所记的最大收据号远大于数据库中的，没有据此登记丢失，请核对。").arg(lbmc);
    return lines.join(QLatin1Char('\n'));
}

} // namespace NumberMark
