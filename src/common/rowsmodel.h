#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// Rows of cell texts under named columns: the source of a TGridModel for a
// list that is built in code rather than read by a query. A screen fills it
// from the same row functions its export and print use, so the grid shows
// what the file gets. The column names are the header texts the grid model
// finds its columns by.
class TRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TRowsModel(const QStringList &fields, QObject *parent = nullptr);

    // Replaces every row (a reset of the model); a row shorter than the
    // fields reads empty in the missing cells.
    void setRows(const QList<QStringList> &rows);
    const QList<QStringList> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_fields;
    QList<QStringList> m_rows;
};
