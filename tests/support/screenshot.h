#pragma once

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

// Screenshots of a screen as a clerk sees it, for the record of a change:
// with MTRFEE_SHOT_DIR set, the window is shown at a desk's size and saved
// there as <name>.png (run the test under a display, e.g. Xvfb, with
// QT_QPA_PLATFORM=xcb). Without it, nothing happens.
// Shows the window before a test sets its state, so that what the first
// show of a window does (the main window's start) is over by the shot.
inline void ShowIfShooting(QWidget *window)
{
    if (qEnvironmentVariable("MTRFEE_SHOT_DIR").isEmpty() || !window)
        return;
    window->resize(1280, 860);
    window->show();
    QTest::qWait(400);
}

inline void ShotIfAsked(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("MTRFEE_SHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    window->resize(1280, 860);
    window->show();
    window->raise();
    QTest::qWait(400);
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
