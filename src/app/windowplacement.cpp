/*
 * Decides where the main window opens and keeps its last state between runs in an ini settings
 * file. decide is a pure function of its inputs. The caller reads the state with load, gathers the
 * screens' usable rectangles, passes both to decide, and stores the window's state with save when
 * it closes. The frame margins turn client rectangles into outer ones, so both the fit check and
 * the centring count the title bar and borders.
 */
#include "app/windowplacement.h"

#include <QSettings>
#include <algorithm>

namespace {

// The one group under which load and save keep the keys normal, frame and maximized; both must use
// the same name.
const QString kGroup = QStringLiteral("MainWindow");

QRect framed(const QRect &client, const QMargins &frame)
{
    return client.marginsAdded(frame);
}

// The client area of a window of that size whose frame is centred on the
// screen's usable area; the frame's top left corner stays on it.
QRect centred(const QRect &screen, QSize size, const QMargins &frame)
{
    const QSize outer = size.grownBy(frame);
    // Example: screen left 0, width 1920, outer width 1608 gives x = 0 + 312/2 = 156. An outer
    // width of 2000 would give a negative offset, which std::max holds at screen.left().
    const int x = std::max(screen.left(), screen.left() + (screen.width() - outer.width()) / 2);
    const int y = std::max(screen.top(), screen.top() + (screen.height() - outer.height()) / 2);
    return QRect(QPoint(x + frame.left(), y + frame.top()), size);
}

} // namespace

namespace WindowPlacement {

Placement decide(const std::optional<State> &remembered, const QList<QRect> &screens, int primary,
                 QSize preferred, QSize minimum, QMargins frame)
{
    const bool maximized = remembered && remembered->maximized;
    if (screens.isEmpty())
        return {QRect(QPoint(0, 0), preferred.expandedTo(minimum)), maximized};
    // A primary index outside the list falls back to the first screen rather than failing.
    const QRect home = screens.at(primary >= 0 && primary < screens.size() ? primary : 0);

    // The remembered area is framed with the frame remembered with it, not the current one. It
    // must lie inside a single screen: a window spanning two screens falls through to centring.
    if (remembered && remembered->normal.isValid()) {
        const QRect outer = framed(remembered->normal, remembered->frame);
        for (const QRect &screen : screens)
            if (screen.contains(outer))
                return {remembered->normal, maximized};
    }

    // What fits on the primary screen, frame included, never below what the
    // window can take.
    const QSize wanted = remembered && remembered->normal.isValid() ? remembered->normal.size() : preferred;
    const QSize room = home.size().shrunkBy(frame);
    // minimum is applied after the bound, so it wins over room. Example: room 1912x1044 (1920x1080
    // less 4+4 and 32+4), wanted 2000x900, gives 1912x900.
    const QSize size = wanted.boundedTo(room).expandedTo(minimum);
    return {centred(home, size, frame), maximized};
}

QMargins estimatedFrame()
{
    return QMargins(4, 32, 4, 4);
}

std::optional<State> load(const QString &path)
{
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(kGroup);
    const QRect normal = s.value(QStringLiteral("normal")).toRect();
    const QVariant frame = s.value(QStringLiteral("frame"));
    const QVariant maximized = s.value(QStringLiteral("maximized"));
    s.endGroup();
    // A missing normal area or maximized flag rejects the state. A missing or malformed frame list
    // only falls back to estimatedFrame.
    if (!normal.isValid() || !maximized.isValid())
        return std::nullopt;
    State state;
    state.normal = normal;
    state.maximized = maximized.toBool();
    // The frame as four numbers: left, top, right, bottom.
    const QStringList parts = frame.toStringList();
    if (parts.size() == 4) {
        int m[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            m[i] = parts.at(i).toInt(&ok);
            // One unreadable, negative or over-200 margin discards the whole remembered state, not
            // just the frame.
            if (!ok || m[i] < 0 || m[i] > 200)
                return std::nullopt;
        }
        state.frame = QMargins(m[0], m[1], m[2], m[3]);
    } else {
        state.frame = estimatedFrame();
    }
    return state;
}

bool save(const QString &path, const State &state)
{
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(kGroup);
    s.setValue(QStringLiteral("normal"), state.normal);
    // Written as a list of four strings, the form load reads back with toStringList.
    s.setValue(QStringLiteral("frame"),
               QStringList{QString::number(state.frame.left()), QString::number(state.frame.top()),
                           QString::number(state.frame.right()), QString::number(state.frame.bottom())});
    s.setValue(QStringLiteral("maximized"), state.maximized);
    s.endGroup();
    // sync writes the file now, so status() reports a failed write to the caller.
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace WindowPlacement
