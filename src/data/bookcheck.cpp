/*
 * Runs read-only consistency checks over a receipt database and gathers every fault as a line of
 * text in one Result. It first rejects a connection that is not this program's database at the
 * current schema version. It then checks the event log chain and loads the number register
 * (bciidb) into ordered rows and per-category sets. Next it compares those with the counters
 * (sjxhb), and each receipt of the three tables with the register and the last digest the log
 * holds for its number. Last, it looks for months with more than one live receipt. The register
 * has to be loaded before the receipts are checked, because they are looked up in its maps;
 * summary and reportLines only format a finished Result.
 */
#include "data/bookcheck.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "data/receiptcolumns.h"
#include "data/receiptstore.h"
#include "data/schema.h"
#include "data/serials.h"
#include "data/sqlengine.h"
#include "data/dberror.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace BookCheck {

namespace {

// The most numbers a finding about gaps names one by one.
constexpr int kNamedGaps = 10;

// Forward-only, because every caller reads its rows once from first to last; a failing statement
// throws DbError carrying the SQL text.
QSqlQuery select(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError::error(q.lastError(), sql);
    return q;
}

// A number of a category, as the checks compare them: the category without
// regard to letter case (as the tables compare it) and the number's text.
QString keyOf(const QString &lbmc, const QString &sjxh)
{
    // The tab keeps category and number apart in the key, so one category's text running into the
    // number cannot make a different pair give the same key.
    return lbmc.toCaseFolded() + QLatin1Char('\t') + sjxh;
}

// Only a positive whole number counts as a receipt number: " 007" gives 7, while "0", "-3" or
// "12a" give -1, which the register loop reports as not a receipt number.
qint64 numberOf(const QString &serial)
{
    bool ok = false;
    const qint64 n = serial.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : -1;
}

// The number a text starts with, as the register orders its numbers: the
// leading digits after an optional sign; 0 for a text without any.
qint64 leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    qint64 n = 0;
    // Only ASCII digits count, so full-width digits end the number. Accumulation stops once n
    // reaches 2^58, so n * 10 + 9 cannot overflow and any further digits are dropped. For example
    // " -12x" gives -12 and "abc" gives 0.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128 && n < (Q_INT64_C(1) << 58); ++i)
        n = n * 10 + (t[i].unicode() - '0');
    return negative ? -n : n;
}

// Any table other than the current and history tables is named as the voided receipts; callers
// pass only the names from receiptTables().
QString placeText(const QString &table)
{
    if (table == Receipts::kCurrentTable)
        return QStringLiteral("当前收据");
    if (table == Receipts::kHistoryTable)
        return QStringLiteral("历史收据");
    return QStringLiteral("作废收据");
}

QString numberText(const QString &lbmc, const QString &sjxh)
{
    // An empty number text is shown as a placeholder so the message still reads.
    return QStringLiteral("收据号 %1（%2）").arg(sjxh.isEmpty() ? QStringLiteral("（空）") : sjxh, lbmc);
}

const QStringList &receiptTables()
{
    // This order decides the order of each key's places list, so a receipt found in current and
    // history is reported as "current and history".
    static const QStringList tables{Receipts::kCurrentTable, Receipts::kHistoryTable, Receipts::kDeletedTable};
    return tables;
}

struct Registered
{
    QString sjxh;
    QString lbmc;
    QString state;
};

// tableNames runs first so that a file that is not a database fails with the driver's error before
// the schema test. A version newer than the current one passes.
void checkVersion(QSqlDatabase &db)
{
    // A file that is no database at all fails here, with the driver's words.
    SqlEngine::tableNames(db);
    if (!Schema::hasProgramTables(db))
        throw AppError(QStringLiteral("这不是本程序的数据库文件。"));
    const int version = SqlEngine::schemaVersion(db);
    if (version < Schema::currentVersion())
        throw AppError(QStringLiteral("数据库是旧版本（%1），请先用本程序打开一次，完成升级后再核对。").arg(version));
}

} // namespace

Result run(QSqlDatabase db)
{
    checkVersion(db);
    Result result;
    QStringList &findings = result.findings;

    // The log.
    result.chain = EventLog::checkChain(db);
    if (!result.chain.ok)
        findings << result.chain.message;

    // The register: one state per number.
    QList<Registered> register_;
    QHash<QString, QString> stateOf;   // keyOf -> state
    QMap<QString, QSet<qint64>> numbersOf;   // category -> its numbers
    QHash<QString, QString> categorySpelling;   // category -> its first spelling in the register
    QMap<QString, qint64> highestOf;   // category -> the highest number its register's texts begin with
    {
        // In the order of the categories and their numbers, put in order
        // here: a number's text need not be a number, and the engines
        // order text each by its own collation.
        QList<Registered> rows;
        QSqlQuery q = select(db, QStringLiteral("select sjxh, lbmc, zt from bciidb"));
        while (q.next())
            rows << Registered{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        q.finish();
        // The stable sort keeps fetch order among rows with equal keys. For example "5" and "05"
        // of one category both lead with 5 and stay in the order they were read.
        std::stable_sort(rows.begin(), rows.end(), [](const Registered &a, const Registered &b) {
            const int byCategory = a.lbmc.toCaseFolded().compare(b.lbmc.toCaseFolded());
            if (byCategory != 0)
                return byCategory < 0;
            return leadingNumber(a.sjxh) < leadingNumber(b.sjxh);
        });
        for (const Registered &r : std::as_const(rows)) {
            ++result.numbers;
            const QString category = r.lbmc.toCaseFolded();
            if (!categorySpelling.contains(category))
                categorySpelling.insert(category, r.lbmc);
            const qint64 leading = leadingNumber(r.sjxh);
            // The highest number uses leadingNumber, so even a text numberOf rejects, such as
            // "12a", raises what the counter must cover to 12.
            if (const auto h = highestOf.find(category); h == highestOf.end())
                highestOf.insert(category, leading);
            else
                *h = std::max(*h, leading);
            const qint64 n = numberOf(r.sjxh);
            // A non-number row goes into neither stateOf nor register_, so a receipt with that
            // text is later reported as unregistered.
            if (n < 0) {
                findings << QStringLiteral("号码登记中的%1不是收据号。").arg(numberText(r.lbmc, r.sjxh));
                continue;
            }
            // "5" and "05" are the same number 5, so the second one is reported as a duplicate
            // even though the texts differ.
            if (numbersOf[category].contains(n))
                findings << QStringLiteral("%1在号码登记中出现了不止一次。").arg(numberText(r.lbmc, r.sjxh));
            numbersOf[category].insert(n);
            // Rows with a missing or invalid state are still recorded in stateOf and register_.
            // The register-versus-place loop below skips them, since they are already reported
            // here.
            if (r.state.isEmpty())
                findings << QStringLiteral("%1在号码登记中没有状态。").arg(numberText(r.lbmc, r.sjxh));
            else if (!NumberRegister::states().contains(r.state))
                findings << QStringLiteral("%1的登记状态“%2”不是有效状态。").arg(numberText(r.lbmc, r.sjxh), r.state);
            stateOf.insert(keyOf(r.lbmc, r.sjxh), r.state);
            register_ << r;
        }
    }
    // No gap between 1 and the highest number of a category.
    for (auto it = numbersOf.constBegin(); it != numbersOf.constEnd(); ++it) {
        // Each entry got its first number at the insert above, so the set is never empty and
        // max_element has an element.
        const qint64 highest = *std::max_element(it->constBegin(), it->constEnd());
        QStringList gaps;
        qint64 count = 0;
        // Every missing number is counted, but only the first kNamedGaps are named. For example
        // {1, 2, 5} gives count 2 and names 3 and 4; with more than 10 gaps the list ends with
        // "等".
        for (qint64 n = 1; n <= highest; ++n) {
            if (it->contains(n))
                continue;
            if (++count <= kNamedGaps)
                gaps << Serials::SerialText(n);
        }
        if (count > 0)
            findings << QStringLiteral("%1有 %2 个号码不在号码登记中（缺号）：%3%4")
                            .arg(categorySpelling.value(it.key()))
                            .arg(count)
                            .arg(gaps.join(QStringLiteral("、")), count > kNamedGaps ? QStringLiteral("等") : QString());
    }

    // The counter covers every registered number.
    {
        QHash<QString, QVariant> counterOf;   // category -> its counter
        QSqlQuery q = select(db, QStringLiteral("select lbmc, sjxh from sjxhb"));
        while (q.next())
            counterOf.insert(q.value(0).toString().toCaseFolded(), q.value(1));
        q.finish();
        for (auto it = highestOf.constBegin(); it != highestOf.constEnd(); ++it) {
            const qint64 highest = *it;
            const QVariant counter = counterOf.value(it.key());
            const QString category = categorySpelling.value(it.key());
            // A category absent from sjxhb gives an invalid QVariant, which isNull() treats the
            // same as a NULL counter.
            if (counter.isNull())
                findings << QStringLiteral("%1没有收据号计数器，而号码登记已到 %2。")
                                .arg(category, Serials::SerialText(highest));
            else if (counter.toLongLong() < highest)
                findings << QStringLiteral("%1的收据号计数器是 %2，小于已登记的号码 %3，这些号码可能被再次使用。")
                                .arg(category, Serials::SerialText(counter.toLongLong()), Serials::SerialText(highest));
        }
    }

    // The receipts: each number once across the three tables, registered,
    // in a state that fits where it is, and as the log last recorded it.
    QHash<QString, QString> lastDigest;   // keyOf -> digest
    QHash<QString, qint64> digestRow;     // keyOf -> the log row that recorded it
    {
        // The LIKE only narrows the rows read; field() extracts the exact digest. Rows come in xh
        // order, so each later row overwrites the earlier one, leaving the last digest and its row
        // per number.
        QSqlQuery q = select(db, QStringLiteral("select xh, lbmc, sjxh, nr from %1 where nr like '%%2=%' order by xh")
                                     .arg(EventLog::kTable, EventLog::kDigestField));
        while (q.next()) {
            const QString digest = EventLog::field(q.value(3).toString(), EventLog::kDigestField);
            if (digest.isEmpty())
                continue;
            const QString key = keyOf(q.value(1).toString(), q.value(2).toString());
            lastDigest.insert(key, digest);
            digestRow.insert(key, q.value(0).toLongLong());
        }
    }
    QHash<QString, QStringList> placesOf;   // keyOf -> the tables that hold it, in order
    for (const QString &table : receiptTables()) {
        // Columns are looked up by name, so a column a table lacks leaves that field of the row at
        // its default.
        QSqlQuery q = select(db, QStringLiteral("select * from %1 order by iid").arg(table));
        const QSqlRecord record = q.record();
        while (q.next()) {
            ReceiptRow row;
            for (const ReceiptColumns::Column &c : ReceiptColumns::all())
                if (const int i = record.indexOf(c.name); i >= 0)
                    ReceiptColumns::setValue(row, c, q.value(i));
            ++result.receipts;
            const QString key = keyOf(row.lbmc, row.sjxh);
            QStringList &places = placesOf[key];
            places << table;
            // The second place in the same table is reported as a double entry, and the second
            // place in another table names both tables. Each later place adds its own finding.
            if (places.size() == 2 && places[0] == places[1]) {
                findings << QStringLiteral("%1在%2中出现了两次。").arg(numberText(row.lbmc, row.sjxh), placeText(table));
            } else if (places.size() == 2) {
                QStringList where;
                for (const QString &t : std::as_const(places))
                    where << placeText(t);
                findings << QStringLiteral("%1同时出现在%2中。").arg(numberText(row.lbmc, row.sjxh), where.join(QStringLiteral("和")));
            } else if (places.size() > 2) {
                findings << QStringLiteral("%1在%2中又出现了一次。").arg(numberText(row.lbmc, row.sjxh), placeText(table));
            }
            // An unregistered receipt gets no digest check, since that number has no register row.
            if (!stateOf.contains(key)) {
                findings << QStringLiteral("%1（%2）不在号码登记中。").arg(numberText(row.lbmc, row.sjxh), placeText(table));
                continue;
            }
            const auto digest = lastDigest.constFind(key);
            if (digest == lastDigest.constEnd())
                findings << QStringLiteral("%1（%2）在日志中没有内容记录。").arg(numberText(row.lbmc, row.sjxh), placeText(table));
            else if (*digest != EventLog::receiptDigest(row))
                findings << QStringLiteral("%1（%2）的内容与日志第 %3 行记录的不符，收据已被改动。")
                                .arg(numberText(row.lbmc, row.sjxh), placeText(table))
                                .arg(digestRow.value(key));
        }
    }
    // Register rows are checked in sorted order, so these findings come by category and number.
    for (const Registered &r : std::as_const(register_)) {
        if (!NumberRegister::states().contains(r.state))
            continue;
        const QStringList places = placesOf.value(keyOf(r.lbmc, r.sjxh));
        const bool stored = places.contains(Receipts::kCurrentTable) || places.contains(Receipts::kHistoryTable);
        const bool voidedCopy = places.contains(Receipts::kDeletedTable);
        QString fault;
        // A voided number may only have a copy among the voided receipts. A lost number may have
        // no copy anywhere. Every other valid state needs a copy in the current or history table.
        if (r.state == NumberRegister::kVoided) {
            if (stored)
                fault = QStringLiteral("登记为作废，收据却在%1中").arg(placeText(places.contains(Receipts::kCurrentTable)
                                                                              ? Receipts::kCurrentTable
                                                                              : Receipts::kHistoryTable));
        } else if (r.state == NumberRegister::kLost) {
            if (!places.isEmpty())
                fault = QStringLiteral("登记为丢失，收据却在%1中").arg(placeText(places.first()));
        } else if (!stored) {
            fault = voidedCopy ? QStringLiteral("登记为%1，收据却在作废收据中").arg(r.state)
                               : QStringLiteral("登记为%1，却找不到这张收据").arg(r.state);
        }
        if (!fault.isEmpty())
            findings << QStringLiteral("%1%2。").arg(numberText(r.lbmc, r.sjxh), fault);
    }

    // One live receipt per household, category and month.
    {
        // Each such month's receipts, a month after another (g) and in the
        // order of their numbers.
        QSqlQuery q = select(
            db, QStringLiteral("select lbmc, bhmc, nf, yf, sjxh, g from"
                               " (select r.lbmc, r.bhmc, r.nf, r.yf, r.sjxh,"
                               " count(*) over (partition by r.lbmc, r.bhmc, r.nf, r.yf) as n,"
                               " dense_rank() over (order by r.lbmc, r.bhmc, r.nf, r.yf) as g from"
                               " (select sjxh, lbmc, bhmc, nf, yf from %1 union all select sjxh, lbmc, bhmc, nf, yf from %2) r"
                               " join bciidb b on b.sjxh = r.sjxh and b.lbmc = r.lbmc where b.zt = '%3') w"
                               " where n > 1 order by g, sjxh")
                    .arg(Receipts::kCurrentTable, Receipts::kHistoryTable, NumberRegister::kIssued));
        // The month holds the group's key taken from its first row. flush writes one finding per
        // group when g changes, and once more after the loop for the last group.
        QStringList month;   // lbmc, bhmc, nf, yf
        QStringList numbers;
        qint64 group = -1;
        const auto flush = [&] {
            if (!numbers.isEmpty())
                findings << QStringLiteral("用户“%1”%2年%3月（%4）有多张有效收据：%5。")
                                .arg(month[1], month[2], month[3], month[0], numbers.join(QStringLiteral("、")));
            numbers.clear();
        };
        while (q.next()) {
            if (q.value(5).toLongLong() != group) {
                flush();
                group = q.value(5).toLongLong();
                month = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
            }
            numbers << q.value(4).toString();
        }
        flush();
    }
    return result;
}

Result run(TDemoDM &)
{
    // false: the data module's existing connection is used as it is, without opening it again.
    return run(QSqlDatabase::database(TDemoDM::kConnectionName, false));
}

QString summary(const Result &result)
{
    if (result.ok())
        return QStringLiteral("核对无误：%1；号码登记 %2 个号码、收据 %3 张，全部相符。")
            .arg(result.chain.message)
            .arg(result.numbers)
            .arg(result.receipts);
    if (result.findings.size() == 1)
        return QStringLiteral("核对发现 1 处不符：%1").arg(result.findings.first());
    // Only the first finding is quoted; the count tells how many there are in all.
    return QStringLiteral("核对发现 %1 处不符，第一处：%2").arg(result.findings.size()).arg(result.findings.first());
}

QStringList reportLines(const Result &result)
{
    // Both header lines are always written, whether or not anything was found.
    QStringList lines{QStringLiteral("日志：%1").arg(result.chain.message),
                      QStringLiteral("号码登记：%1 个号码；收据：%2 张").arg(result.numbers).arg(result.receipts)};
    if (result.ok()) {
        lines << QStringLiteral("结果：全部相符");
        return lines;
    }
    lines << QStringLiteral("结果：发现 %1 处不符").arg(result.findings.size());
    for (int i = 0; i < result.findings.size(); ++i)
        lines << QStringLiteral("%1. %2").arg(i + 1).arg(result.findings[i]);
    return lines;
}

} // namespace BookCheck
