/*
 * Installs the key and focus behaviours that screens share. Key hooks are event filters owned by
 * the watched widget, and each runs its action on a matching key press while its context object
 * still exists. Grid actions go into the widget's right-click menu. A focus highlight turns
 * watched fields yellow when they gain focus and gives back the palette it saved the first time
 * each was marked. Enter chains map each field to the next one and move the focus along them.
 */
#include "common/screenkeys.h"

#include "common/apptitle.h"
#include "common/dialogs.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

bool ScreenKeys::isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool ScreenKeys::isCtrlDelete(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier);
}

namespace {

// Lives as a child of the widget it watches, so it goes with the widget.
class KeyHook : public QObject
{
public:
    // As the widget's child the hook is deleted with it; the filter goes in at once, so the hook
    // works from construction.
    KeyHook(QWidget *widget, QObject *context, std::function<bool(const QKeyEvent *)> matches,
            std::function<void()> action)
        : QObject(widget), m_context(context), m_matches(std::move(matches)), m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses on the watched widget itself pass; once the context object is
        // destroyed, the QPointer reads null and every key passes through untouched.
        if (event->type() != QEvent::KeyPress || !m_context || watched != parent())
            return false;
        if (!m_matches(static_cast<QKeyEvent *>(event)))
            return false;
        m_action();
        // Returning true consumes the key, so the widget never sees it.
        return true;
    }

private:
    QPointer<QObject> m_context;
    std::function<bool(const QKeyEvent *)> m_matches;
    std::function<void()> m_action;
};

} // namespace

void ScreenKeys::onKey(QWidget *widget, QObject *context, std::function<bool(const QKeyEvent *)> matches,
                       std::function<void()> action)
{
    // The widget owns the hook as its child, so nothing keeps the pointer.
    new KeyHook(widget, context, std::move(matches), std::move(action));
}

void ScreenKeys::onCtrlDelete(QWidget *grid, QObject *context, std::function<void()> action)
{
    onKey(grid, context, &ScreenKeys::isCtrlDelete, std::move(action));
}

QAction *ScreenKeys::addGridAction(QWidget *grid, const QString &caption, const QString &objectName, QObject *context,
                                   std::function<void()> action)
{
    auto *entry = new QAction(caption, grid);
    entry->setObjectName(objectName);
    // ActionsContextMenu makes a right click list the widget's own actions, in the order addAction
    // received them.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addAction(entry);
    // The context is the receiver, so the entry stops running the action once the context object
    // is destroyed.
    QObject::connect(entry, &QAction::triggered, context, [action = std::move(action)] { action(); });
    return entry;
}

bool ScreenKeys::confirmDeleteRow(int row)
{
    // Short-circuits: with no row selected (row < 0), the question is never shown.
    return row >= 0 && Dialogs::question(QStringLiteral("Delete record?"), AppTitle::kName);
}

// ------------------------------------------------------------ highlight

TFocusHighlight::TFocusHighlight(QObject *parent) : QObject(parent) {}

void TFocusHighlight::add(QWidget *field)
{
    // The palette slot stays empty until the first mark, so adding a field twice keeps a palette
    // already taken.
    if (!m_fields.contains(field))
        m_fields.insert(field, std::nullopt);
}

void TFocusHighlight::watch(QWidget *field)
{
    add(field);
    field->installEventFilter(this);
    // Drops the entry when the field is destroyed, so the hash keeps no pointer to a deleted
    // widget.
    connect(field, &QObject::destroyed, this, [this, field] { m_fields.remove(field); });
}

void TFocusHighlight::mark(QWidget *field, bool focused)
{
    auto it = m_fields.find(field);
    if (it == m_fields.end())
        return;
    if (focused) {
        // The own palette is taken only once, before any yellow is applied; later marks start from
        // that saved copy rather than the yellow one.
        if (!*it)
            *it = field->palette();
        QPalette p = **it;
        p.setColor(QPalette::Base, kColor);
        field->setPalette(p);
    } else if (*it) {
        // Unmarking a field that was never marked leaves its palette alone.
        field->setPalette(**it);
    }
}

bool TFocusHighlight::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        if (auto *w = qobject_cast<QWidget *>(watched))
            mark(w, event->type() == QEvent::FocusIn);
    // The focus event always goes on to the field; the highlight only watches.
    return false;
}

// ------------------------------------------------------------ Enter chain

void TEnterChain::add(const QList<QWidget *> &chain)
{
    // Links each field to the one after it; the last field gets no link, and a field that appears
    // in two chains keeps the link added later. E.g. {a, b, c} gives a→b and b→c.
    for (int i = 0; i + 1 < chain.size(); ++i)
        m_next.insert(chain[i], chain[i + 1]);
}

bool TEnterChain::advance(QWidget *field) const
{
    QWidget *to = next(field);
    if (!to)
        return false;
    // The focus reason is the one given at construction.
    to->setFocus(m_reason);
    return true;
}
