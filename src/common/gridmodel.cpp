/*
 * Shows chosen columns of a source model, found by their header names, as a flat read-only table
 * with its own titles, widths, formats and row colours. The map from shown column to source column
 * is built lazily by map() and cached. m_mapValid is cleared whenever the columns, the source, the
 * source's horizontal headers or the marks change. The source's column signals become full resets,
 * because positions alone say nothing about names. showIn sets up a QTableView and puts widths and
 * hidden columns back after every reset.
 */
#include "common/gridmodel.h"

#include <QBrush>

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

TGridModel::TGridModel(QObject *parent) : QIdentityProxyModel(parent) {}

void TGridModel::setColumns(const QList<Column> &columns)
{
    // A reset, because both the number of columns and what each column shows change.
    beginResetModel();
    m_columns = columns;
    m_mapValid = false;
    endResetModel();
}

void TGridModel::setSourceModel(QAbstractItemModel *source)
{
    // Drops the lambdas connected to the previous source; m_connections holds only those.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    // Cleared before the switch, so any map() during or after it is rebuilt against the new
    // source.
    m_mapValid = false;
    QIdentityProxyModel::setSourceModel(source);
    if (!source)
        return;
    // The identity proxy passes columns and cells on by their source
    // numbers; here the columns are the named ones, so those changes are
    // passed on by name instead.
    disconnect(source, &QAbstractItemModel::dataChanged, this, nullptr);
    disconnect(source, &QAbstractItemModel::headerDataChanged, this, nullptr);
    disconnect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, nullptr);
    disconnect(source, &QAbstractItemModel::columnsInserted, this, nullptr);
    disconnect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, nullptr);
    disconnect(source, &QAbstractItemModel::columnsRemoved, this, nullptr);
    disconnect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, nullptr);
    disconnect(source, &QAbstractItemModel::columnsMoved, this, nullptr);

    // Cleared on both reset signals, so nothing reads a cached map built for the old columns.
    auto invalidate = [this] { m_mapValid = false; };
    m_connections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, invalidate);
    m_connections << connect(source, &QAbstractItemModel::modelReset, this, invalidate);
    m_connections << connect(source, &QAbstractItemModel::dataChanged, this,
                             [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                                 // The table is flat, so changes below the top level are ignored.
                                 if (topLeft.parent().isValid())
                                     return;
                                 // Finds the first and last shown column whose source column lies
                                 // in the changed range, then emits one span. With map {3,7,0} and
                                 // a source change over columns 0..3, first is 0 and last is 2.
                                 // Shown column 1 (source 7) is unchanged but lies inside the
                                 // span.
                                 int first = -1;
                                 int last = -1;
                                 const QList<int> &m = map();
                                 for (int c = 0; c < m.size(); ++c)
                                     if (m[c] >= topLeft.column() && m[c] <= bottomRight.column()) {
                                         if (first < 0)
                                             first = c;
                                         last = c;
                                     }
                                 if (first >= 0)
                                     emit dataChanged(index(topLeft.row(), first), index(bottomRight.row(), last), roles);
                             });
    m_connections << connect(source, &QAbstractItemModel::headerDataChanged, this,
                             [this](Qt::Orientation orientation, int first, int last) {
                                 // Header names decide the mapping, so a horizontal header change
                                 // resets the model. Vertical headers pass on unchanged, since row
                                 // numbers are the same.
                                 if (orientation == Qt::Horizontal)
                                     sourceColumnsChanged();   // the names may have changed
                                 else
                                     emit headerDataChanged(orientation, first, last);
                             });
    // Inserting, removing or moving source columns can shift every name's position. So the
    // about-to signal begins a reset and the finished signal ends it; only top-level changes
    // count.
    for (auto about : {&QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsAboutToBeRemoved})
        m_connections << connect(source, about, this, [this](const QModelIndex &parent) {
            if (!parent.isValid())
                beginResetModel();
        });
    for (auto done : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        m_connections << connect(source, done, this, [this](const QModelIndex &parent) {
            if (!parent.isValid()) {
                // The map is cleared before endResetModel, because views query data as soon as the
                // reset ends.
                m_mapValid = false;
                endResetModel();
            }
        });
    m_connections << connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this,
                             [this](const QModelIndex &parent) {
                                 if (!parent.isValid())
                                     beginResetModel();
                             });
    m_connections << connect(source, &QAbstractItemModel::columnsMoved, this, [this](const QModelIndex &parent) {
        if (!parent.isValid()) {
            m_mapValid = false;
            endResetModel();
        }
    });
}

void TGridModel::sourceColumnsChanged()
{
    beginResetModel();
    m_mapValid = false;
    endResetModel();
}

// A linear, case-insensitive search of the source's horizontal headers: "Name" matches "NAME". The
// first match wins, and the result is -1 without a source or without a match.
int TGridModel::sourceColumn(const QString &field) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return -1;
    for (int c = 0; c < source->columnCount(); ++c)
        if (source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const QList<int> &TGridModel::map() const
{
    // One rebuild also resolves the mark columns, so all cached source columns always come from
    // the same headers. With fields {"b","a"} and source headers a, b, c, the map is {1,0}. A
    // field the source lacks maps to -1, and its cells stay empty.
    if (!m_mapValid) {
        m_map.clear();
        for (const Column &c : m_columns)
            m_map << sourceColumn(c.field);
        m_markSource = m_markField.isEmpty() ? -1 : sourceColumn(m_markField);
        for (const Mark &mark : m_moreMarks)
            mark.source = sourceColumn(mark.field);
        m_mapValid = true;
    }
    return m_map;
}

QVariant TGridModel::fieldValue(int row, const QString &field) const
{
    // Searches by name on every call instead of using the cache, so it also reads fields that are
    // not shown. An unknown field or an out-of-range row gives an invalid QVariant.
    const int c = sourceColumn(field);
    const QAbstractItemModel *source = sourceModel();
    if (!source || c < 0 || row < 0 || row >= source->rowCount())
        return {};
    return source->data(source->index(row, c), Qt::DisplayRole);
}

QModelIndex TGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // No internal pointer is needed: a proxy row equals its source row, and its column is resolved
    // through map().
    return createIndex(row, column);
}

QModelIndex TGridModel::parent(const QModelIndex &) const
{
    return {};
}

QModelIndex TGridModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    // Row count is the source's own; no row is filtered out.
    return sourceModel()->rowCount();
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    // Counts every listed column, even one whose field the source lacks.
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool TGridModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QModelIndex TGridModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!sourceModel() || !proxyIndex.isValid() || proxyIndex.column() >= map().size())
        return {};
    const int src = map()[proxyIndex.column()];
    // A column with no source column gives an invalid index, so data() returns nothing for it.
    return src < 0 ? QModelIndex() : sourceModel()->index(proxyIndex.row(), src);
}

QModelIndex TGridModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceModel() || !sourceIndex.isValid() || sourceIndex.parent().isValid())
        return {};
    // A source column shown twice maps back to its first shown position; a source column that is
    // not shown gives an invalid index.
    const int shown = map().indexOf(sourceIndex.column());
    return shown < 0 ? QModelIndex() : index(sourceIndex.row(), shown);
}

void TGridModel::setRowMark(const QString &field, const QVariant &value, const QColor &colour)
{
    // Replaces the single primary mark, which is checked before the added ones.
    m_markField = field;
    m_markValue = value;
    m_markColour = colour;
    m_mapValid = false;
    // Every cell's BackgroundRole is reported changed, so views repaint the rows with their new
    // colours.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void TGridModel::addRowMark(const QString &field, const QVariant &value, const QColor &colour)
{
    // Added marks only accumulate here; this function never removes one.
    m_moreMarks.append({field, value, colour});
    m_mapValid = false;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    // A grid asks for many roles of every cell it paints; four have answers.
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole && role != Qt::BackgroundRole && role != Qt::ToolTipRole)
        return {};
    const QModelIndex src = mapToSource(index);
    if (!src.isValid())
        return {};
    // Every role is derived from the source's DisplayRole value, never from the source's other
    // roles.
    const QVariant v = src.data(Qt::DisplayRole);
    if (role == Qt::DisplayRole) {
        const Column &c = m_columns[index.column()];
        // A null value shows as empty, and the column's format is not called for it.
        if (v.isNull())
            return QString();
        return c.format ? c.format(v) : v.toString();
    }
    if (role == Qt::BackgroundRole) {
        map();   // finds the mark's column too
        const int c = m_markSource;
        // Compares with QVariant equality against the mark value. The primary mark is checked
        // first, then the added marks in order, and the first match gives the colour.
        if (c >= 0 && src.siblingAtColumn(c).data(Qt::DisplayRole) == m_markValue)
            return QBrush(m_markColour);
        for (const Mark &mark : m_moreMarks)
            if (mark.source >= 0 && src.siblingAtColumn(mark.source).data(Qt::DisplayRole) == mark.value)
                return QBrush(mark.colour);
        return {};
    }
    if (role == Qt::ToolTipRole) {
        const Column &c = m_columns[index.column()];
        // A tooltip appears only for columns flagged toolTip, and shows the same text as the cell.
        if (!c.toolTip || v.isNull())
            return {};
        return c.format ? c.format(v) : v.toString();
    }
    if (role == Qt::TextAlignmentRole) {
        // An alignment set on the column wins. Otherwise the source value's type decides: a double
        // 12.5 is right-aligned, but the string "12.5" is left-aligned.
        if (const Qt::Alignment a = m_columns[index.column()].align; a != Qt::Alignment())
            return int(a);
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns[section].title;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    // A list to look at and choose from: never edited in place.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool TGridModel::canFetchMore(const QModelIndex &parent) const
{
    // Passes fetching on to the source, so a source that loads its rows in batches loads more as
    // the view asks.
    return !parent.isValid() && sourceModel() && sourceModel()->canFetchMore({});
}

void TGridModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && sourceModel())
        sourceModel()->fetchMore({});
}

void TGridModel::showIn(QTableView *view)
{
    view->setModel(this);
    // Rows are chosen whole, one at a time, and are never edited in place.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    applyLayout(view);
    // A reset gives the header its default sizes back.
    QPointer<QTableView> guarded(view);
    // The view is the connection's context, so the connection ends when the view is destroyed; the
    // QPointer also skips a view already gone.
    connect(this, &QAbstractItemModel::modelReset, view, [this, guarded] {
        if (guarded)
            applyLayout(guarded);
    });
}

void TGridModel::applyLayout(QTableView *view) const
{
    // Widths and hidden flags are applied by position, so they follow the order of the column
    // list.
    for (int i = 0; i < m_columns.size(); ++i) {
        view->setColumnWidth(i, m_columns[i].width);
        view->setColumnHidden(i, m_columns[i].hidden);
    }
}
