/*
 * Builds an editable combo box whose drop-down is a pop-up frame holding a table view of an
 * outside dataset. The table sees the dataset through TitledColumns, an identity proxy that only
 * renames headers. Each time the list drops down, applyColumns hides every column, then shows,
 * sizes and reorders the configured ones. This object's event filter takes the pop-up's Hide and
 * the grid's key presses. Enter or a double-click picks a row, navigation keys move within the
 * grid, and Escape or any other key that types text closes the list without a pick. m_closing
 * tells a hide done here from one done by the window system.
 */
#include "common/zozudexcombobox.h"

#include "common/screenkeys.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Shows the dataset as it is, with the titles of the configured columns.
class TitledColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Source column -> title; a column missing from the hash keeps the dataset's own header.
    QHash<int, QString> titles;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Vertical headers and roles other than display text go to the dataset unchanged.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && titles.contains(section))
            return titles.value(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// Matches by horizontal header text, ignoring case; the first match wins, and the result is -1
// when nothing matches or there is no model.
int sourceColumn(const QAbstractItemModel *model, const QString &field)
{
    if (!model)
        return -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace

TZozudExComboBox::TZozudExComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, typing never fills the field from the list; the owner's search decides
    // what the list holds.
    setCompleter(nullptr);   // no automatic completion

    // A Qt::Popup window: the window system hides it when the operator clicks outside, and the
    // Hide case of eventFilter catches that.
    m_popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    m_popup->setObjectName(QStringLiteral("ZozudExPopup"));
    m_popup->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_grid = new QTableView(m_popup);
    m_grid->setObjectName(QStringLiteral("ZozudExGrid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(true);
    m_grid->setShowGrid(true);
    m_grid->verticalHeader()->hide();
    // Rows a little taller than one line of the combo box's font.
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(m_grid);

    auto *view = new TitledColumns(this);
    m_view = view;
    m_grid->setModel(m_view);

    // Both filters send the pop-up's Hide and the grid's keys through eventFilter below.
    m_popup->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            closeUp(true);
    });
}

TZozudExComboBox::~TZozudExComboBox()
{
    // Set first, so a Hide sent while the pop-up is torn down is not taken for a click outside.
    m_closing = true;
    m_popup->removeEventFilter(this);
    m_grid->removeEventFilter(this);
}

void TZozudExComboBox::setDataSource(QAbstractItemModel *model)
{
    m_source = model;
    // m_source is a QPointer: once the dataset is destroyed it reads null, and sourceColumn then
    // finds no columns.
    m_view->setSourceModel(model);
}

bool TZozudExComboBox::isDroppedDown() const
{
    return m_popup->isVisible();
}

void TZozudExComboBox::applyColumns()
{
    auto *view = static_cast<TitledColumns *>(m_view);
    // Titles are rebuilt from scratch on every call, so a column dropped from the configuration
    // loses its title.
    view->titles.clear();
    QAbstractItemModel *model = m_view;
    const int count = model->columnCount();
    QHeaderView *header = m_grid->horizontalHeader();
    // Shown columns in the configured order, every other column hidden.
    for (int c = 0; c < count; ++c)
        m_grid->setColumnHidden(c, true);
    // The next visual position to fill, counting only configured columns that were found.
    int visual = 0;
    for (const Column &col : m_columns) {
        // A configured field the dataset lacks is skipped and takes no visual position.
        const int c = sourceColumn(m_source, col.field);
        if (c < 0)
            continue;
        view->titles.insert(c, col.title);
        m_grid->setColumnHidden(c, false);
        m_grid->setColumnWidth(c, col.width);
        // Moves the column into the next visual slot, so the shown columns follow the configured
        // order. E.g. fields at source columns 3 then 1: column 3 moves to position 0, then column
        // 1 to position 1.
        const int from = header->visualIndex(c);
        if (from != visual)
            header->moveSection(from, visual);
        ++visual;
    }
    header->setStretchLastSection(false);
    // The titles changed without the proxy knowing, so the whole header range is announced for
    // repainting; qMax keeps the last section from going below zero when there are no columns.
    emit m_view->headerDataChanged(Qt::Horizontal, 0, qMax(0, count - 1));
}

void TZozudExComboBox::showPopup()
{
    // Columns are applied again on every drop-down, so a new dataset or column list set between
    // drops takes effect.
    applyColumns();
    m_popup->resize(m_gridWidth, m_gridHeight);
    // Placed in global coordinates, just under the combo box's bottom edge.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    // Cleared before showing, so a later hide by the window system is reported as a click outside.
    m_closing = false;
    m_popup->show();
    m_grid->setFocus(Qt::PopupFocusReason);
    QModelIndex current = m_grid->currentIndex();
    // With no current cell, the first row's first shown column becomes current; when every column
    // is hidden, column 0 is used.
    if (!current.isValid() && m_view->rowCount() > 0) {
        int firstShown = 0;
        while (firstShown < m_view->columnCount() && m_grid->isColumnHidden(firstShown))
            ++firstShown;
        current = m_view->index(0, firstShown < m_view->columnCount() ? firstShown : 0);
        m_grid->setCurrentIndex(current);
    }
    if (current.isValid())
        m_grid->selectRow(current.row());
}

void TZozudExComboBox::hidePopup()
{
    // Hiding a list that is not shown does nothing and emits nothing.
    if (!m_popup->isVisible())
        return;
    // The flag brackets the hide, so the Hide event that reaches eventFilter is known to be ours
    // and is not reported again.
    m_closing = true;
    m_popup->hide();
    m_closing = false;
}

void TZozudExComboBox::closeUp(bool picked)
{
    // What the owner does with a pick must never leave the list open; a
    // failure there is the owner's to report.
    if (picked) {
        const QModelIndex current = m_grid->currentIndex();
        // rowPicked goes out only when the grid has a current cell, but closedUp still reports
        // picked as true.
        if (current.isValid())
            emit rowPicked(current.row());
    }
    // Order matters: the pick is reported first, then the pop-up is hidden, the window is
    // activated again, and last closedUp is emitted.
    hidePopup();
    returnToWindow();
    emit closedUp(picked);
}

void TZozudExComboBox::returnToWindow()
{
    // Some window systems make the pop-up the active window when it shows
    // and leave it so after it closed; the field's own window takes over.
    QWidget *own = window();
    // Skipped while the window is hidden or has no native window yet, when there is nothing to
    // activate.
    if (own && own->isVisible() && own->windowHandle())
        own->windowHandle()->requestActivate();
}

bool TZozudExComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Hide && !m_closing) {
        // Hidden by the window system: the operator clicked outside. The
        // pop-up is still being closed here; move on once that is done.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop after the hide has finished; the timer is bound to this
            // object, so it does not fire once the combo box is destroyed.
            returnToWindow();
            emit closedUp(false);
        });
        // false: the hide itself must go on.
        return false;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter is checked before the key switch, so Return or keypad Enter picks whatever
        // modifiers are held.
        if (ScreenKeys::isEnter(key)) {
            closeUp(true);
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Navigation and Tab keys reach the table view, which moves the current cell.
            return false;
        case Qt::Key_Escape:
            closeUp(false);
            return true;
        default:
            // A key that types a character closes the list unpicked and is swallowed; keys with no
            // text, such as function keys or a lone modifier, reach the grid.
            if (!key->text().isEmpty()) {
                closeUp(false);
                return true;
            }
            return false;
        }
    }
    // Everything else, including events of other watched objects, goes to QComboBox.
    return QComboBox::eventFilter(watched, event);
}
