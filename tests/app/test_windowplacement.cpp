/*
 * Checks that WindowPlacement::decide() turns a remembered state (or none), the screen rectangles,
 * the primary index, the preferred and minimum sizes and the frame margins into the expected
 * client geometry and maximized flag. Geometries are client areas, and the frame is added around
 * them to judge the outer window against the screens. Every case must also keep the outer top-left
 * corner on a screen. The file also checks that save() and load() round-trip a state, and that
 * load() rejects a missing or malformed file.
 */
#include "app/windowplacement.h"
#include "scratchdir.h"

#include <QTest>

using WindowPlacement::Placement;
using WindowPlacement::State;

// QTest::addColumn and QFETCH need the list type registered as a metatype for the screens column.
Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// The frame of the cases: a 30-pixel title bar and 5-pixel borders.
const QMargins kFrame(5, 30, 5, 5);
// With kFrame, the outer window at this size is 939×731, and the centred cases below follow from
// that.
const QSize kPreferred(929, 696);

} // namespace

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    // Where the window opens, for the screens there are and what was
    // remembered (an invalid rectangle: nothing).
    void decide_data()
    {
        QTest::addColumn<QRect>("remembered");
        QTest::addColumn<bool>("wasMaximized");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("maximized");

        const QList<QRect> wide{QRect(0, 0, 1920, 1040)};
        const QList<QRect> laptop{QRect(0, 0, 1366, 740)};
        const QSize small(400, 300);
        // Centred on 1920×1040, x = (1920 − 939)/2 = 490 plus the 5-pixel border gives 495, and y
        // = (1040 − 731)/2 = 154 plus the 30-pixel title bar gives 184.
        QTest::newRow("first start, room enough: centred")
            << QRect() << false << wide << 0 << small << QRect(495, 184, 929, 696) << false;
        // 1366×768 at 125 % is 1093×614 for the program, a panel below.
        QTest::newRow("first start at 125 %: cut to the height, title bar on the screen")
            << QRect() << false << QList<QRect>{QRect(0, 0, 1093, 590)} << 0 << small << QRect(82, 30, 929, 555) << false;
        // A 712-pixel height leaves 712 − 35 = 677 for the client, and the top is the panel's 28
        // plus the title bar's 30.
        QTest::newRow("first start below a top panel")
            << QRect() << false << QList<QRect>{QRect(0, 28, 1366, 712)} << 0 << small << QRect(218, 58, 929, 677) << false;
        // Centring uses the screen at the primary index: (1366 − 939)/2 + 5 = 218 and (740 −
        // 731)/2 + 30 = 34.
        QTest::newRow("first start on the primary screen, not the first listed")
            << QRect() << false << QList<QRect>{QRect(-1920, 0, 1920, 1040), QRect(0, 0, 1366, 740)} << 1 << small
            << QRect(218, 34, 929, 696) << false;
        QTest::newRow("remembered, still fits: as it was")
            << QRect(100, 100, 800, 500) << false << wide << 0 << small << QRect(100, 100, 800, 500) << false;
        QTest::newRow("remembered maximized, still fits")
            << QRect(100, 100, 800, 500) << true << wide << 0 << small << QRect(100, 100, 800, 500) << true;
        // The outer left edge at −55 leaves the screen, so the remembered size is centred: (1920 −
        // 810)/2 + 5 = 560 and (1040 − 535)/2 + 30 = 282.
        QTest::newRow("remembered partly off the screen: centred at its size")
            << QRect(-50, 100, 800, 500) << false << wide << 0 << small << QRect(560, 282, 800, 500) << false;
        // The outer top here is 10 − 30 = −20, above the screen.
        QTest::newRow("remembered with its title bar above the screen")
            << QRect(100, 10, 800, 500) << false << wide << 0 << small << QRect(560, 282, 800, 500) << false;
        QTest::newRow("remembered on a screen no longer there")
            << QRect(2000, 100, 800, 500) << false << laptop << 0 << small << QRect(283, 132, 800, 500) << false;
        // The maximized flag is kept even though the rectangle is moved.
        QTest::newRow("remembered maximized on a screen no longer there")
            << QRect(2000, 100, 800, 500) << true << laptop << 0 << small << QRect(283, 132, 800, 500) << true;
        QTest::newRow("remembered on the second screen, still there")
            << QRect(2000, 100, 800, 500) << false << QList<QRect>{laptop.first(), QRect(1366, 0, 1920, 1040)} << 0
            << small << QRect(2000, 100, 800, 500) << false;
        // The window shrinks to the screen less the frame, 1366 − 10 by 740 − 35, with its outer
        // corner at the origin.
        QTest::newRow("remembered bigger than the screen now")
            << QRect(0, 0, 1800, 1000) << false << laptop << 0 << small << QRect(5, 30, 1356, 705) << false;
        // The outer 910×685 cannot fit 800×600, so the minimum size is kept and the outer corner
        // sits at the screen's origin.
        QTest::newRow("the window cannot be as small as the screen: title bar still on it")
            << QRect() << false << QList<QRect>{QRect(0, 0, 800, 600)} << 0 << QSize(900, 650)
            << QRect(5, 30, 900, 650) << false;
    }
    void decide()
    {
        QFETCH(QRect, remembered);
        QFETCH(bool, wasMaximized);
        QFETCH(QList<QRect>, screens);
        QFETCH(int, primary);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QFETCH(bool, maximized);
        std::optional<State> state;
        // An invalid rectangle in the table means no remembered state, so decide() gets an empty
        // optional.
        if (remembered.isValid())
            state = State{remembered, kFrame, wasMaximized};
        const Placement p = WindowPlacement::decide(state, screens, primary, kPreferred, minimum, kFrame);
        QCOMPARE(p.geometry, expected);
        QCOMPARE(p.maximized, maximized);
        // Whatever else, the title bar's corner is on a screen, and where the
        // window can be small enough its whole frame is.
        const QRect outer = p.geometry.marginsAdded(kFrame);
        bool cornerOnScreen = false;
        bool wholeOnScreen = false;
        for (const QRect &s : screens) {
            cornerOnScreen = cornerOnScreen || s.contains(outer.topLeft());
            wholeOnScreen = wholeOnScreen || s.contains(outer);
        }
        QVERIFY(cornerOnScreen);
        // The whole frame is required on screen only when the minimum size with the frame fits the
        // primary screen; otherwise only the corner rule can hold.
        if (minimum.grownBy(kFrame).width() <= screens.at(primary).width()
            && minimum.grownBy(kFrame).height() <= screens.at(primary).height())
            QVERIFY(wholeOnScreen);
    }

    void rememberedStateRoundTrip()
    {
        ScratchDir dir;
        const QString path = dir.file(QStringLiteral("window.ini"));
        // A file not written yet yields no state.
        QVERIFY(!WindowPlacement::load(path));
        const State state{QRect(12, 34, 856, 478), QMargins(1, 28, 2, 3), true};
        QVERIFY(WindowPlacement::save(path, state));
        const std::optional<State> back = WindowPlacement::load(path);
        QVERIFY(back);
        QCOMPARE(back->normal, state.normal);
        QCOMPARE(back->frame, state.frame);
        QCOMPARE(back->maximized, state.maximized);
    }

    // A file written by hand or cut short is no remembered state.
    void brokenFilesAreNoState_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Each row lacks or spoils something load() requires: the whole text, the maximized key, a
        // non-empty size, or numeric frame margins.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no maximized line") << QByteArray("[MainWindow]\nnormal=@Rect(1 2 300 200)\n");
        QTest::newRow("no size") << QByteArray("[MainWindow]\nnormal=@Rect(1 2 0 0)\nmaximized=false\n");
        QTest::newRow("frame not numbers")
            << QByteArray("[MainWindow]\nnormal=@Rect(1 2 300 200)\nframe=a, b, c, d\nmaximized=false\n");
    }
    void brokenFilesAreNoState()
    {
        QFETCH(QByteArray, text);
        ScratchDir dir;
        const QString path = dir.file(QStringLiteral("window.ini"));
        writeFile(path, text);
        QVERIFY(!WindowPlacement::load(path));
    }
};

// The test runs without a GUI application, because the screens exist only as rectangles in the
// table.
QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "test_windowplacement.moc"
