#pragma once

class QWidget;

// Whether a screen is the page in front: on every tab or stacked widget it
// sits in, the page on its way is the current one. A screen in no such
// widget (on its own) is in front. Screens that refresh themselves after a
// data change do so only in front; the main window refreshes a page when
// it comes to the front.
bool IsPageInFront(const QWidget *page);
