/*
 * Backs a grid with the history list by reading rows through their numbers, a block at a time.
 * show resets the model to a filter and a count, and it takes the column names from an empty
 * stretch of numberedRows. data maps a grid row to a number, skipping the removed ones, and block
 * then reads or reuses the block that holds that number. Blocks are kept most recently used first,
 * and the oldest is dropped past kKeptBlocks. removeListedRow records the number in m_gone instead
 * of renumbering, so later rows keep their numbers and only move up in the grid.
 */
#include "data/historyrows.h"

#include "common/apperror.h"

#include <algorithm>

THistoryRows::THistoryRows(QObject *parent) : QAbstractTableModel(parent) {}

void THistoryRows::show(const HistoryQuery::Filter &filter, qint64 count)
{
    // Rows removed since the last show force a reset, because the query has numbered its result
    // afresh and m_gone no longer matches those numbers.
    const bool same = !m_names.isEmpty() && m_gone.isEmpty() && count == m_count && filter.history == m_filter.history
        && filter.namePrefix == m_filter.namePrefix && filter.serial == m_filter.serial && filter.from == m_filter.from
        && filter.to == m_filter.to && filter.year == m_filter.year && filter.month == m_filter.month;
    if (same) {
        // The rows keep their places: only what is shown is read again.
        m_blocks.clear();
        if (m_count > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    m_filter = filter;
    m_count = count;
    m_gone.clear();
    m_blocks.clear();
    readNames();
    endResetModel();
}

void THistoryRows::clear()
{
    beginResetModel();
    m_count = 0;
    m_gone.clear();
    m_blocks.clear();
    endResetModel();
}

void THistoryRows::reload()
{
    m_blocks.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void THistoryRows::removeListedRow(int row)
{
    const qint64 number = numberAt(row);
    if (number <= 0)
        return;
    beginRemoveRows({}, row, row);
    // Inserting at the lower bound keeps m_gone ascending, which numberAt relies on to stop early.
    m_gone.insert(std::lower_bound(m_gone.begin(), m_gone.end(), number), number);
    endRemoveRows();
}

qint64 THistoryRows::numberAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    // The row-th number not gone.
    qint64 number = row + 1;
    for (qint64 gone : m_gone) {
        if (gone > number)
            break;
        ++number;
    }
    return number;
}

void THistoryRows::readNames()
{
    // The columns of an empty stretch are those of every stretch.
    m_names = HistoryQuery::numberedRows(0, -1).names;
}

const THistoryRows::Block &THistoryRows::block(qint64 number) const
{
    // Blocks start at 1, 65, 129 and so on; number 70 gives 69/64*64+1 = 65.
    const qint64 first = (number - 1) / kBlockRows * kBlockRows + 1;
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
        if (it->first == first) {
            // Moving a found block to the front leaves the least recently used one at the back,
            // where the trimming below drops it.
            m_blocks.splice(m_blocks.begin(), m_blocks, it);
            return m_blocks.front();
        }
    Block b;
    b.first = first;
    b.rows.resize(kBlockRows);
    HistoryQuery::NumberedRows read;
    try {
        read = HistoryQuery::numberedRows(first, first + kBlockRows - 1);
    } catch (const AppError &e) {
        // A grid paints what it is given: with the connection closed (a
        // backup in hand) the rows show empty until they are read again.
        static const Block none{0, QList<QList<QVariant>>(kBlockRows)};
        // The empty block is not cached, so the next paint asks the server again.
        qWarning("history list: %s", qPrintable(e.message()));
        return none;
    }
    for (int i = 0; i < read.numbers.size(); ++i)
        b.rows[int(read.numbers[i] - first)] = read.rows[i];
    m_blocks.push_front(std::move(b));
    while (m_blocks.size() > size_t(kKeptBlocks))
        m_blocks.pop_back();
    return m_blocks.front();
}

int THistoryRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_count - m_gone.size());
}

int THistoryRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant THistoryRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const qint64 number = numberAt(index.row());
    if (number <= 0)
        return {};
    // The slot within the block is (number - 1) % kBlockRows; number 70 gives slot 5 of the block
    // starting at 65.
    const QList<QVariant> &row = block(number).rows[int((number - 1) % kBlockRows)];
    return index.column() < row.size() ? row[index.column()] : QVariant();
}

QVariant THistoryRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_names.size())
        return m_names[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
