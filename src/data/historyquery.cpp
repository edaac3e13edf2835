#include "data/historyquery.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/listnumbers.h"
#include "data/receiptstore.h"
#include "data/dberror.h"
#include "data/sqlengine.h"

#include <QSqlError>
#include <QSqlRecord>

namespace HistoryQuery {

namespace {

// The conditions, with or without those of year and month.
Condition conditionOf(const Filter &f, bool period)
{
    Condition c;
    // Without a name every receipt with a name is listed: the same rows as
    // "like '%'", without matching a million names against the pattern.
    if (f.namePrefix.isEmpty()) {
        c.sql = QStringLiteral("bhmc is not null ");
    } else {
        const QString pattern = f.namePrefix + QLatin1Char('%');
        c.sql = SqlEngine::caseBlindLike(SqlEngine::of(QSqlDatabase::database(TDemoDM::kConnectionName, false)),
                                         QStringLiteral("bhmc"), QStringLiteral("bhmc"), pattern)
            + QLatin1Char(' ');
        c.binds << qMakePair(QStringLiteral("bhmc"), QVariant(pattern));
    }
    auto add = [&c](const QString &line, const QString &param, const QVariant &value) {
        c.sql += line;
        c.binds << qMakePair(param, value);
    };
    if (!f.serial.isEmpty())
        add(QStringLiteral(" and sjxh= :sjxh "), QStringLiteral("sjxh"), f.serial);
    if (f.from.isValid())
        add(QStringLiteral(" and rq>= :rq0 "), QStringLiteral("rq0"), f.from);
    if (f.to.isValid())
        add(QStringLiteral(" and rq<= :rq1 "), QStringLiteral("rq1"), f.to);
    if (period) {
        if (!f.year.isEmpty())
            add(QStringLiteral(" and nf= :nf "), QStringLiteral("nf"), f.year);
        if (!f.month.isEmpty())
            add(QStringLiteral(" and yf= :yf "), QStringLiteral("yf"), f.month);
    }
    return c;
}

void prepare(TNamedQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &binds)
{
    q.close();
    q.setSql(sql);
    for (const auto &b : binds)
        q.bind(b.first, b.second);
}

} // namespace

QString table(const Filter &filter)
{
    return filter.history ? Receipts::kHistoryTable : QStringLiteral("P_ORDERD_del");
}

Condition condition(const Filter &filter)
{
    return conditionOf(filter, filter.history);
}

bool openList(TDemoDM &dm, TNamedQuery &list, const Filter &filter, Totals *totals)
{
    const Condition c = condition(filter);
    list.close();
    Totals t;
    if (filter.history) {
        // The result numbered as it is read; its count and total are those
        // of exactly the rows numbered. Nothing shared is written: another
        // desk's numbers stay as they are, and no desk's save waits for it.
        const ListNumbers::Result numbered = ListNumbers::numberHistory(c.sql, kListOrder, c.binds);
        t.count = numbered.count;
        t.total = numbered.total;
    } else {
        t = HistoryQuery::totals(dm, filter);
    }
    if (totals)
        *totals = t;
    // Nothing listed: the last numbers stay.
    if (t.count == 0)
        return false;
    // The history's rows are read by their numbers (numberedRows); the list
    // holds its first row. The deleted receipts are listed whole, numbered
    // as they are read, each with its number's state in the register and
    // who voided it, when and why.
    if (filter.history) {
        // The first row still in the history. Looked for among the first
        // numbers first: the server may hold a short result without an index
        // of its numbers, and the whole result would be joined and sorted
        // for its first row.
        auto first = [&list](const QString &within) {
            prepare(list,
                    QStringLiteral("select %1 from %2 n join %3 h on h.iid = n.iid %4 order by n.xh limit 1")
                        .arg(ListNumbers::receiptColumns(QStringLiteral("h"), QStringLiteral("n.xh")),
                             ListNumbers::historyTable(), Receipts::kHistoryTable, within),
                    {});
            list.open();
        };
        constexpr qint64 kFirstNumbers = 100;
        first(QStringLiteral("where n.xh <= %1").arg(kFirstNumbers));
        if (list.isEmpty() && t.count > kFirstNumbers)
            first(QString());
    } else {
        prepare(list,
                QStringLiteral("select %8, x.%4, x.%5, x.%6, x.%7 from"
                               " (select d.*, r.zt as %4, r.yy as %5, r.czy as %6, r.czsj as %7"
                               " from %1 d left join bciidb r on r.sjxh = d.sjxh and r.lbmc = d.lbmc) x"
                               " where %2 order by %3 ")
                    .arg(table(filter), c.sql, kListOrder, kRegisterState, kVoidReason, kVoidOperator, kVoidTime,
                         ListNumbers::receiptColumns(QStringLiteral("x"),
                                                     QStringLiteral("row_number() over (order by %1)").arg(kListOrder))),
                c.binds);
        list.open();
    }
    if (list.isEmpty()) {
        list.close();
        return false;
    }
    return true;
}

NumberedRows numberedRows(qint64 first, qint64 last)
{
    ListNumbers::ensureHistoryTable();
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName, false));
    q.setForwardOnly(true);
    // The stretch is found by the numbers' key; a receipt that has left the
    // history since the query leaves its number without a row.
    SqlEngine::exec(q,
                    QStringLiteral("select %1, (select r.zt from bciidb r where r.sjxh = h.sjxh and r.lbmc = h.lbmc) as %2"
                                   " from %3 n join %4 h on h.iid = n.iid"
                                   " where n.xh between :wfirst and :wlast order by n.xh")
                        .arg(ListNumbers::receiptColumns(QStringLiteral("h"), QStringLiteral("n.xh")), kRegisterState,
                             ListNumbers::historyTable(), Receipts::kHistoryTable),
                    SqlEngine::NamedValues{{QStringLiteral(":wfirst"), first}, {QStringLiteral(":wlast"), last}});
    NumberedRows out;
    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    int numberColumn = -1;
    for (int i = 0; i < columns; ++i) {
        out.names << rec.fieldName(i);
        if (rec.fieldName(i).compare(QLatin1String("pxxh"), Qt::CaseInsensitive) == 0)
            numberColumn = i;
    }
    if (numberColumn < 0)
        throw AppError(QStringLiteral("列表没有序号列"));
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        out.numbers << q.value(numberColumn).toLongLong();
        out.rows << std::move(row);
    }
    if (q.lastError().isValid())
        throw DbError::error(q.lastError());
    return out;
}

Totals totals(TDemoDM &dm, const Filter &filter)
{
    const Condition c = condition(filter);
    // Count and total in one pass over the result's rows.
    TNamedQuery &t = dm.qcx;
    prepare(t, QStringLiteral("select sum(cost) as expr1001, count(*) as expr1002 from %1 where %2").arg(table(filter), c.sql),
            c.binds);
    t.open();
    Totals totals;
    if (!t.isEmpty()) {
        totals.total = t.value(QStringLiteral("expr1001")).toDouble();
        totals.count = t.value(QStringLiteral("expr1002")).toLongLong();
    }
    t.close();
    return totals;
}

void openExport(TNamedQuery &query, const Filter &filter)
{
    const Condition c = conditionOf(filter, true);
    // 序号 is the receipt's number in this desk's last history list (0 when
    // it was not listed).
    ListNumbers::ensureHistoryTable();
    prepare(query,
            QStringLiteral(
                "select coalesce(n.xh, 0) as 序号,h.sjxh as 收据号,h.nf as 年度,h.yf as 月份,h.bhmc as 户名,h.bhh as 户号,"
                "h.sccjd as 上月抄电量,h.bccjd as 本月抄电量,h.shsld as 损耗电费量,h.cjdl as 用电量,h.dj as 电费单价,h.jed as 电费  "
                " ,h.sccjds as 上月抄水量,h.bccjds as 本月抄水量,h.shsls as 损耗水费量,h.cjdls as 用水量,h.djs as 水费单价,h.jes as 水费,"
                "h.qtfy as 其它费用,h.fzfy as 房租费用,h.cost as 总金额,h.cmc as 区域,h.cbr as 抄表人,h.skr as 收款人 ,h.rq as 填表日期 "
                "from P_ORDERDBAK h left join %2 n on n.iid = h.iid where %1 order by h.nf,h.yf,h.bhmc ")
                .arg(c.sql, ListNumbers::historyTable()),
            c.binds);
    query.open();
}

namespace {

void run(QSqlQuery &q, const QString &sql, const QHash<QString, QVariant> &binds)
{
    q.setForwardOnly(true);
    // The names carry their colon and the values their stored form.
    SqlEngine::exec(q, sql, binds);
}

} // namespace

ForwardRows::ForwardRows(const TNamedQuery &query) : m_query(QSqlDatabase::database(TDemoDM::kConnectionName, false))
{
    {
        QSqlQuery c(QSqlDatabase::database(TDemoDM::kConnectionName, false));
        run(c, QStringLiteral("select count(*) from (%1) as r").arg(query.sql()), query.bindings());
        m_count = c.next() ? c.value(0).toLongLong() : 0;
    }
    run(m_query, query.sql(), query.bindings());
    m_columns = m_query.record().count();
}

QStringList ForwardRows::names() const
{
    QStringList names;
    const QSqlRecord rec = m_query.record();
    for (int c = 0; c < rec.count(); ++c)
        names << rec.fieldName(c);
    return names;
}

bool ForwardRows::next(QVariantList *row)
{
    row->clear();
    if (!m_query.next())
        return false;
    row->reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        *row << m_query.value(c);
    return true;
}

} // namespace HistoryQuery
