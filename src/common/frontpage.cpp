/*
 * Walks up the parent chain from the page. A QStackedWidget parent showing a different child means
 * the page is hidden; a QTabWidget holds its pages in one too.
 */
#include "common/frontpage.h"

#include <QStackedWidget>

bool IsPageInFront(const QWidget *page)
{
    for (const QWidget *w = page; w; w = w->parentWidget())
        if (const auto *stack = qobject_cast<const QStackedWidget *>(w->parentWidget()); stack && stack->currentWidget() != w)
            return false;
    return true;
}
