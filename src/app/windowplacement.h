#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// Where the main window opens: inside the usable part of a screen (without
// panels and docks), its frame and title bar included, at the size and
// place it had when it was last closed if that still fits a screen that is
// there. The decision is a function of its inputs; reading the screens and
// the remembered state is the caller's.
namespace WindowPlacement {

// What is kept of the window between runs.
struct State
{
    QRect normal;           // the client area (without the frame) when not maximized
    QMargins frame;         // the window manager's frame around it, title bar on top
    bool maximized = false;
};

struct Placement
{
    QRect geometry;         // the client area to give the window
    bool maximized = false;
};

// screens: the available geometry of every screen, primary: the index of
// the one a new window opens on. preferred: the size a window opens at the
// first time, minimum: the smallest size the window can take. frame: the
// frame around the client area as far as it is known (an estimate before the
// window was first shown).
//
// A remembered client area is taken as it was when its frame lies wholly on
// one screen. Otherwise (too big, partly off the screens, on a screen no
// longer there) the window opens centred on the primary screen at the
// remembered or preferred size, cut down to what fits. Whatever the size,
// the title bar's top left corner is on the screen. A remembered maximized
// state is kept.
Placement decide(const std::optional<State> &remembered, const QList<QRect> &screens, int primary,
                 QSize preferred, QSize minimum, QMargins frame);

// The frame assumed before the window manager has told the real one: a
// title bar and thin borders.
QMargins estimatedFrame();

// The remembered state in a settings file (ini format); nullopt when it
// holds none or only part of one.
std::optional<State> load(const QString &path);
// Writes the state; false when the file could not be written.
bool save(const QString &path, const State &state);

} // namespace WindowPlacement
