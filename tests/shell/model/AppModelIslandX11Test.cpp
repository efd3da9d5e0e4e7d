// The island as the program builds it: the application model's own composition over the session's
// real backends (the probed platform: one shared X connection, its global pointer watch and drag
// selection, the shelf's drop box watching the same), on an X server with its window manager. Runs
// in a child process on the xcb platform (this program's widgets are off screen).
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandSurface.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "platform/paths/Paths.h"
#include "platform/windows/WindowSystem.h"
#include "tests/shell/model/AppModelTestSupport.h"
#include "tests/support/OtherXClient.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace talvorn::testing {
namespace {

constexpr const char* childMarker = "TALVORN_APP_MODEL_ISLAND_X11_CHILD";

// Pointer moves as an input device makes them (XTest), which the server also reports as raw motion.
void fake(OtherXClient& client, quint8 type, quint8 detail, QPoint at = {}) {
    xcb_test_fake_input(client.connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, qint16(at.x()), qint16(at.y()),
                        0);
    client.sync();
}

void glide(OtherXClient& client, QPoint from, QPoint to, int steps) {
    for (int step = 1; step <= steps; ++step) {
        fake(client, XCB_MOTION_NOTIFY, 0, from + (to - from) * step / steps);
        QTest::qWait(25);
    }
}

// A pointer put somewhere by a program rather than a device: no raw motion comes of it.
void warp(OtherXClient& client, QPoint to) {
    xcb_connection_t* c = client.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, qint16(to.x()), qint16(to.y()));
    client.sync();
}

class AppModelIslandX11Child : public AppModelTest {};

TEST(AppModelIslandX11Test, TheProgramsIslandOpensWhenPointedAtAndTakesAFileDraggedUp) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    runOnXcbInAChild(childMarker, QStringLiteral("AppModelIslandX11Child.*"));
}

TEST_F(AppModelIslandX11Child, HoverOpensItAndAnXdndDragReachesTheDropPhase) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of AppModelIslandX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The session's backends exactly as the program probes them; only the settings stay in memory.
    platform = platform::Platform::probe(platform::Paths::under(root.path()));
    ASSERT_TRUE(platform.x11) << "the probe found no X session";
    platform.defaults = defaults;
    saveEnabled({QStringLiteral("SHELF")});
    auto model = makeModel();
    settle();
    // "Open when I point at it", on a display without a notch.
    ASSERT_TRUE(model->interfaceSettings()
                    .update([](InterfacePreferences& p) {
                        p.notchEnabled = true;
                        p.notchOnDisplaysWithoutNotch = true;
                        p.notchPresence = NotchPresence::hover;
                    })
                    .value_or(false));
    std::unique_ptr<IslandController> island = model->makeIsland({});
    ASSERT_TRUE(island);
    ASSERT_TRUE(waitUntil([&] { return island->isRunning() && island->surface() && island->surface()->isVisible(); },
                          10000))
        << "waited for the island's window to show";
    ASSERT_TRUE(island->behavior().opensOnHover);
    const double top = island->geometry()->screenFrame.top() + island->geometry()->screenFrame.height();
    const auto onScreen = [top](QPointF point) { return QPoint(int(point.x()), int(top - point.y())); };
    const QPoint notch(onScreen(island->geometry()->notchArea().center()).x(), 0);
    OtherXClient user;

    // Resting on the island's top row, as a hand pushing the pointer up leaves it.
    fake(user, XCB_MOTION_NOTIFY, 0, notch + QPoint(0, 300));
    QTest::qWait(50);
    fake(user, XCB_MOTION_NOTIFY, 0, notch);
    ASSERT_TRUE(waitUntil([&] { return island->phase() == IslandPhase::open; }, 5000))
        << "waited for the island to open under the resting pointer; phase " << int(island->phase());
    EXPECT_TRUE(island->isOpen());
    fake(user, XCB_MOTION_NOTIFY, 0, notch + QPoint(0, 500));
    ASSERT_TRUE(waitUntil([&] { return island->phase() == IslandPhase::closed; }, 5000))
        << "waited for the island to close once the pointer left";

    // Put there by a program (xdotool, a remote desktop): the island's own window tells of it.
    QTest::qWait(100);
    warp(user, notch);
    ASSERT_TRUE(waitUntil([&] { return island->phase() == IslandPhase::open; }, 5000))
        << "waited for the island to open under a warped pointer; phase " << int(island->phase());
    fake(user, XCB_MOTION_NOTIFY, 0, notch + QPoint(0, 500));
    ASSERT_TRUE(waitUntil([&] { return island->phase() == IslandPhase::closed; }, 5000));

    // A file dragged from a file manager's window up to the notch.
    const QRect screen = platform.windowSystem->displays().first().frame;
    const QString path = root.filePath(QStringLiteral("holiday notes.txt"));
    QProcess source;
    source.start(QStringLiteral(TALVORN_ISLAND_DRAG_SOURCE),
                 {QString::number(screen.x() + 300), QString::number(screen.y() + 500), path});
    ASSERT_TRUE(source.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return source.canReadLine(); }, 10000)) << "the drag source shows";
    const QPoint start(screen.x() + 380, screen.y() + 580);
    fake(user, XCB_MOTION_NOTIFY, 0, start);
    QTest::qWait(100);
    fake(user, XCB_BUTTON_PRESS, 1);
    const QPoint nearNotch = notch + QPoint(0, 20);
    glide(user, start, nearNotch, 20);
    // A busy source takes the drag selection late: the hand keeps moving a little, as a user's does.
    QElapsedTimer hovering;
    hovering.start();
    for (int wiggle = 0; island->phase() != IslandPhase::drop && hovering.elapsed() < 15000; ++wiggle) {
        fake(user, XCB_MOTION_NOTIFY, 0, nearNotch + QPoint(wiggle % 2 ? 2 : -2, 0));
        QTest::qWait(60);
    }
    const IslandPhase reached = island->phase();
    const std::optional<QString> name = island->dragged().name;
    // Let go away from the tiles: the drag ends without a drop.
    glide(user, nearNotch, start, 6);
    fake(user, XCB_BUTTON_RELEASE, 1);
    ASSERT_EQ(reached, IslandPhase::drop) << "the drag near the notch gives the drop phase; the source said "
                                          << source.readAllStandardOutput().toStdString()
                                          << source.readAllStandardError().toStdString();
    EXPECT_EQ(name, QStringLiteral("holiday notes.txt"));
    ASSERT_TRUE(source.state() == QProcess::NotRunning || source.waitForFinished(20000))
        << "the drag source's drag did not end";
    EXPECT_TRUE(waitUntil([&] { return island->phase() == IslandPhase::closed; }, 5000))
        << "the drop phase ends with the drag";

    // The same drag moved by a program (xdotool's mousedown, mousemove, mouseup): the press and the
    // release are a device's, each move a warp that no raw motion tells of. Held 20 pixels under the
    // top, inside the drop zone but below the closed island's own row.
    QProcess warpedSource;
    warpedSource.start(QStringLiteral(TALVORN_ISLAND_DRAG_SOURCE),
                       {QString::number(screen.x() + 300), QString::number(screen.y() + 500), path});
    ASSERT_TRUE(warpedSource.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return warpedSource.canReadLine(); }, 10000)) << "the second drag source shows";
    warp(user, start);
    QTest::qWait(100);
    fake(user, XCB_BUTTON_PRESS, 1);
    for (int step = 1; step <= 10; ++step) {
        warp(user, start + (nearNotch - start) * step / 10);
        QTest::qWait(30);
    }
    QElapsedTimer held;
    held.start();
    for (int wiggle = 0; island->phase() != IslandPhase::drop && held.elapsed() < 15000; ++wiggle) {
        warp(user, nearNotch + QPoint(wiggle % 2 ? 2 : -2, 0));
        QTest::qWait(60);
    }
    const IslandPhase warpedReached = island->phase();
    warp(user, start);
    QTest::qWait(100);
    fake(user, XCB_BUTTON_RELEASE, 1);
    ASSERT_EQ(warpedReached, IslandPhase::drop) << "a warped drag 20 pixels under the top gives the drop phase";
    ASSERT_TRUE(warpedSource.state() == QProcess::NotRunning || warpedSource.waitForFinished(20000))
        << "the second drag did not end";
    EXPECT_TRUE(waitUntil([&] { return island->phase() == IslandPhase::closed; }, 5000));
}

} // namespace
} // namespace talvorn::testing
