/*
 * Holds rows of cell texts under fixed column names and serves them as a flat, one-level table;
 * setRows swaps every row in one reset.
 */
#include "common/rowsmodel.h"

TRowsModel::TRowsModel(const QStringList &fields, QObject *parent) : QAbstractTableModel(parent), m_fields(fields) {}

void TRowsModel::setRows(const QList<QStringList> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int TRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TRowsModel::data(const QModelIndex &index, int role) const
{
    // Only display text is served; a row index past the stored rows reads as no value.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    // QStringList::value gives an empty string for a column past the row's end, so a short row
    // reads empty there.
    return m_rows[index.row()].value(index.column());
}

QVariant TRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The horizontal titles are the field names that TGridModel matches its columns against; any
    // other header falls back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
