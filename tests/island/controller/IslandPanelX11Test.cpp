// The island's real window on the X server with its window manager, with and without a compositing
// manager: where it sits, what it takes of the pointer in each phase, and the focus it takes and gives
// back. Runs in a child process on the xcb platform (this program's widgets are off screen).
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandDesktopPlatform.h"
#include "TALVORN/island/controller/IslandPanel.h"
#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandView.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/overlay/OverlayWindowingXcb.h"
#include "platform/pasteboard/DragPasteboardXcb.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace talvorn {
namespace {

constexpr const char* childMarker = "TALVORN_ISLAND_X11_CHILD";
constexpr xcb_keysym_t escape = 0xff1b;

// A window of another program under the island, counting the presses that reach it.
class Below final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

QList<QRect> shapeRectangles(xcb_connection_t* connection, xcb_window_t window, xcb_shape_kind_t kind) {
    QList<QRect> rects;
    const std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
        xcb_shape_get_rectangles_reply(connection, xcb_shape_get_rectangles(connection, window, kind), nullptr),
        &std::free);
    if (!reply)
        return rects;
    const xcb_rectangle_t* items = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int index = 0; index < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++index)
        rects.push_back(QRect(items[index].x, items[index].y, items[index].width, items[index].height));
    return rects;
}

QString atomName(xcb_connection_t* connection, xcb_atom_t atom) {
    const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr), &std::free);
    return name ? QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()))
                : QString();
}

// The window's _NET_WM_WINDOW_TYPE, by name, as the window manager reads it.
QStringList windowTypes(xcb_connection_t* connection, xcb_window_t window) {
    const char name[] = "_NET_WM_WINDOW_TYPE";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> type(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!type)
        return {};
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, type->atom, XCB_ATOM_ATOM, 0, 32),
                               nullptr),
        &std::free);
    QStringList names;
    if (!reply || reply->format != 32)
        return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    for (int index = 0; index < xcb_get_property_value_length(reply.get()) / 4; ++index)
        names.push_back(atomName(connection, atoms[index]));
    return names;
}

xcb_window_t inputFocus(xcb_connection_t* connection) {
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

void fake(testing::OtherXClient& client, quint8 type, quint8 detail, QPoint at = {}) {
    xcb_test_fake_input(client.connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, qint16(at.x()), qint16(at.y()),
                        0);
    client.sync();
}

void click(testing::OtherXClient& client, QPoint at) {
    fake(client, XCB_MOTION_NOTIFY, 0, at);
    QTest::qWait(50);
    fake(client, XCB_BUTTON_PRESS, 1);
    fake(client, XCB_BUTTON_RELEASE, 1);
}

TEST(IslandPanelX11Test, TheIslandsWindowSitsOnTopTakesOnlyItsShapeAndGivesTheFocusBack) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    testing::runOnXcbInAChild(childMarker, QStringLiteral("IslandPanelX11Child.*"));
}

TEST(IslandPanelX11Child, PlacementInputRegionClickThroughFocusAndShapes) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of IslandPanelX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto x = platform::XcbEventDispatcher::open();
    ASSERT_TRUE(x.has_value());
    platform::WindowSystemXcb windows(*x, nullptr);
    platform::GlobalInputXcb input(*x);
    platform::OverlayWindowingXcb overlay;
    ASSERT_TRUE(overlay.canShapeInput());
    platform::ContinuousClockLinux clock;
    IslandDesktopPlatform desktop(windows, &input);
    testing::OtherXClient user;
    xcb_connection_t* c = user.connection();

    // Without a compositing manager first, unless the session already runs one.
    const bool compositedSession = overlay.isCompositing();

    const QRect screen = windows.displays().first().frame;
    Below below;
    below.setWindowTitle(QStringLiteral("Below the island"));
    below.setGeometry(screen.x() + 100, screen.y() + 100, screen.width() - 200, 400);
    below.show();
    below.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&below));
    const QPoint belowOrigin = below.mapToGlobal(QPoint(0, 0));

    IslandNotchOptions options;
    options.enabled = true;
    options.onDisplaysWithoutNotch = true;
    IslandPanel* panel = nullptr;
    IslandController island(
        IslandController::Dependencies{clock, desktop,
                                       [&](IslandController&) {
                                           auto made = std::make_unique<IslandPanel>(IslandPanel::Dependencies{
                                               overlay, &windows, [&desktop] { return desktop.primaryHeight(); }});
                                           panel = made.get();
                                           return made;
                                       }},
        options);
    ASSERT_TRUE(testing::waitUntil([&] { return panel && panel->isVisible(); }, 5000)) << "the island's window shows";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const auto id = xcb_window_t(panel->winId());

    // Override-redirect, a notification, at the top centre of the primary screen.
    {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
        ASSERT_TRUE(attributes);
        EXPECT_TRUE(attributes->override_redirect);
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->x, screen.x() + screen.width() / 2 - 380);
        EXPECT_EQ(geometry->y, screen.y());
        EXPECT_EQ(geometry->width, 760);
        EXPECT_EQ(geometry->height, 440);
        // Compositing managers key their shadow and opacity rules on the window type.
        EXPECT_EQ(windowTypes(c, id), (QStringList{QStringLiteral("_NET_WM_WINDOW_TYPE_NOTIFICATION")}));
    }

    // Each phase's input region, read back from the server: the shape grown a point, cut to the window.
    const auto region = [&] { return shapeRectangles(c, id, XCB_SHAPE_SK_INPUT); };
    EXPECT_EQ(region(), (QList<QRect>{QRect(285, 0, 190, 1)})) << "closed: the top row over the virtual notch";
    IslandNotice notice;
    notice.title = QStringLiteral("Saved");
    notice.seconds = 60;
    island.showNotice(notice);
    const int menuBar = int(island.geometry()->menuBarHeight);
    EXPECT_EQ(region(), (QList<QRect>{QRect(210, 0, 340, menuBar + 46 + 1)})) << "notice";
    island.dismissNotice();
    island.open(true);
    EXPECT_EQ(region(), (QList<QRect>{QRect(80, 0, 600, 180 + menuBar + 1)})) << "open";
    island.close();
    island.dragEntered(IslandDragged{1, QStringLiteral("a.txt"), true, false});
    EXPECT_EQ(region(), (QList<QRect>{QRect(60, 0, 640, 132 + menuBar + 40)})) << "drop: the drop view and 40 points round it";
    island.dragEnded();
    EXPECT_EQ(region(), (QList<QRect>{QRect(285, 0, 190, 1)}));

    // A click beside the island's shape, inside its window, reaches the window below.
    const QPoint panelOrigin = panel->mapToGlobal(QPoint(0, 0));
    const QPoint beside = panelOrigin + QPoint(60, 120);
    ASSERT_GT(beside.y(), belowOrigin.y()) << "the window below lies under the island's window";
    click(user, beside);
    EXPECT_TRUE(testing::waitUntil([&] { return below.presses == 1; }, 3000)) << "the press passes through";
    ASSERT_TRUE(QTest::qWaitForWindowActive(&below));
    const xcb_window_t focusBefore = inputFocus(c);

    // A click on the island opens it with the focus; Escape closes it and gives the focus back.
    click(user, panelOrigin + QPoint(380, 0));
    ASSERT_TRUE(testing::waitUntil([&] { return island.phase() == IslandPhase::open; }, 3000)) << "click-open";
    EXPECT_EQ(below.presses, 1);
    EXPECT_TRUE(testing::waitUntil([&] { return inputFocus(c) == id; }, 3000)) << "the island takes the focus";
    user.key(escape, true);
    user.key(escape, false);
    user.sync();
    EXPECT_TRUE(testing::waitUntil([&] { return island.phase() == IslandPhase::closed; }, 3000)) << "Escape closes";
    EXPECT_TRUE(testing::waitUntil([&] { return inputFocus(c) == focusBefore; }, 3000))
        << "the focus goes back to the window below";

    // A ringing call's Answer and Decline lie inside the island's input region, and an XTest click on
    // Answer reaches the controller's answer: with nothing to press the call by, it says where to answer.
    panel->view().follow(island);
    IslandNotice ringing;
    ringing.kind = IslandNoticeKind::message;
    ringing.title = QStringLiteral("Anna");
    ringing.seconds = 60;
    ringing.incomingCall = IncomingCall{QStringLiteral("a1"), QStringLiteral("org.gnome.Calls"), QStringLiteral("Anna"),
                                        QStringLiteral("Calls")};
    island.showNotice(ringing);
    EXPECT_EQ(region(), (QList<QRect>{QRect(210, 0, 340, menuBar + 46 + 44 + 1)})) << "a call's notice, 44 taller";
    IslandButton& answer = panel->view().answerButton();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto layout = panel->view().noticeLayout();
            return answer.isVisible() && layout && layout->answer &&
                   panel->view().island().height() == menuBar + 46 + 44 && answer.geometry() == layout->answer->toAlignedRect();
        },
        3000))
        << "waited for the call's notice to settle with its buttons";
    EXPECT_TRUE(QRect(210, 0, 340, menuBar + 90).contains(answer.geometry().translated(panel->view().pos())));
    click(user, answer.mapToGlobal(answer.rect().center()));
    EXPECT_TRUE(testing::waitUntil(
        [&] { return island.notice() && island.notice()->title == QStringLiteral("Open Calls to answer"); }, 3000))
        << "waited for the click on Answer to reach the controller";
    EXPECT_EQ(below.presses, 1) << "the click stayed on the island";
    island.dismissNotice();

    // The bounding shape: the outline without a compositing manager, the whole window with one.
    island.showNotice(notice);
    QTest::qWait(50);
    const auto bounding = [&] { return shapeRectangles(c, id, XCB_SHAPE_SK_BOUNDING); };
    const QList<QRect> whole{QRect(0, 0, 760, 440)};
    if (!compositedSession) {
        QList<QRect> outline;
        QRect extent;
        const QRect notice(210, 0, 340, menuBar + 46);
        // The shape springs to the notice's size; the cut follows it there.
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                outline = bounding();
                extent = QRect();
                for (const QRect& rect : outline)
                    extent = extent.united(rect);
                // Settled: its body below the flares at the top corners whole, nothing of a larger
                // shape it sprang from left, and its rounded corners cut.
                return extent.contains(notice.adjusted(6, 0, -6, 0)) && notice.contains(extent) && outline.size() > 1;
            },
            3000))
            << "waited for the notice's outline";
        EXPECT_TRUE(notice.contains(extent)) << "cut to the notice's outline";
        EXPECT_GT(outline.size(), 1) << "with its rounded corners left out";
    }
    const QString compositor = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    if (compositor.isEmpty()) {
        if (testing::integrationRequired())
            FAIL() << "xcompmgr is not installed; make test needs it";
        return;
    }
    QProcess manager;
    if (!compositedSession) {
        manager.start(compositor, {});
        ASSERT_TRUE(manager.waitForStarted(5000));
    }
    EXPECT_TRUE(testing::waitUntil([&] { return bounding() == whole; }, 5000))
        << "with a compositing manager the window is whole and its corners transparent";
    EXPECT_EQ(region(), (QList<QRect>{QRect(210, 0, 340, menuBar + 46 + 1)}));
    if (manager.state() != QProcess::NotRunning) {
        manager.terminate();
        manager.waitForFinished(3000);
        EXPECT_TRUE(testing::waitUntil([&] { return bounding() != whole; }, 5000))
            << "the outline again once the compositing manager stops";
    }
}

// Moves the pointer through XTest in steps, as a hand does: a drag source follows motion, not jumps.
void glide(testing::OtherXClient& client, QPoint from, QPoint to, int steps = 12) {
    for (int step = 1; step <= steps; ++step) {
        fake(client, XCB_MOTION_NOTIFY, 0, from + (to - from) * step / steps);
        QTest::qWait(25);
    }
}

TEST(IslandDropX11Test, AFileDraggedUpIsDroppedOnCopyAndAWindowMovedUpIsNot) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed; it reads the clipboard back.");
    testing::runOnXcbInAChild(childMarker, QStringLiteral("IslandDropX11Child.*"));
}

TEST(IslandDropX11Child, DragsFromAnXdndSourceAndWindowMoves) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of IslandDropX11Test, on the xcb platform";
    auto x = platform::XcbEventDispatcher::open();
    ASSERT_TRUE(x.has_value());
    platform::WindowSystemXcb windows(*x, nullptr);
    platform::GlobalInputXcb input(*x);
    platform::OverlayWindowingXcb overlay;
    platform::ContinuousClockLinux clock;
    IslandDesktopPlatform desktop(windows, &input);
    const std::unique_ptr<platform::DragPasteboardXcb> drags = platform::DragPasteboardXcb::open();
    ASSERT_TRUE(drags);
    const std::unique_ptr<platform::PasteboardXcb> clipboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(clipboard);
    testing::OtherXClient user;
    const QRect screen = windows.displays().first().frame;

    IslandNotchOptions options;
    options.enabled = true;
    options.onDisplaysWithoutNotch = true;
    IslandController island(
        IslandController::Dependencies{clock, desktop,
                                       [&](IslandController&) {
                                           return std::make_unique<IslandPanel>(IslandPanel::Dependencies{
                                               overlay, &windows, [&desktop] { return desktop.primaryHeight(); }});
                                       },
                                       {}, drags.get(), clipboard.get()},
        options);
    ASSERT_TRUE(testing::waitUntil([&] { return island.isRunning() && island.surface()->isVisible(); }, 5000));
    const double top = desktop.primaryHeight();
    const auto onScreen = [top](QPointF point) { return QPoint(int(point.x()), int(top - point.y())); };

    // A window moved by its title bar up to the top: nothing new on the drag selection.
    Below moved;
    moved.setWindowTitle(QStringLiteral("Moved window"));
    moved.setGeometry(screen.x() + 200, screen.y() + 400, 300, 200);
    moved.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&moved));
    const QPoint title = moved.mapToGlobal(QPoint(150, 0)) - QPoint(0, 10);
    fake(user, XCB_MOTION_NOTIFY, 0, title);
    fake(user, XCB_BUTTON_PRESS, 1);
    glide(user, title, QPoint(screen.x() + screen.width() / 2, screen.y() + 12));
    QTest::qWait(300);
    EXPECT_EQ(island.phase(), IslandPhase::closed) << "a window move never turns the island into drop tiles";
    fake(user, XCB_BUTTON_RELEASE, 1);
    moved.hide();

    // A file dragged from a file manager's window up to the notch, and let go over Copy.
    const QString path = testing::temporaryFolder() + QStringLiteral("/holiday notes.txt");
    QProcess source;
    source.start(QStringLiteral(TALVORN_ISLAND_DRAG_SOURCE),
                 {QString::number(screen.x() + 300), QString::number(screen.y() + 500), path});
    ASSERT_TRUE(source.waitForStarted(5000));
    ASSERT_TRUE(testing::waitUntil([&] { return source.canReadLine(); }, 10000)) << "the drag source shows";
    const QPoint start(screen.x() + 380, screen.y() + 580);
    fake(user, XCB_MOTION_NOTIFY, 0, start);
    QTest::qWait(100);
    fake(user, XCB_BUTTON_PRESS, 1);
    const QPoint nearNotch = onScreen(island.geometry()->notchArea().center()) + QPoint(0, 20);
    glide(user, start, nearNotch, 20);
    // The island looks at a drag when the pointer moves near the top, and a busy source may take the
    // drag selection only after the glide arrived: the hand keeps moving a little there, as a user's
    // does, until the island turns into its tiles (bounded).
    QElapsedTimer hovering;
    hovering.start();
    for (int wiggle = 0; island.phase() != IslandPhase::drop && hovering.elapsed() < 15000; ++wiggle) {
        fake(user, XCB_MOTION_NOTIFY, 0, nearNotch + QPoint(wiggle % 2 ? 2 : -2, 0));
        QTest::qWait(60);
    }
    if (island.phase() != IslandPhase::drop)
        fake(user, XCB_BUTTON_RELEASE, 1);
    ASSERT_EQ(island.phase(), IslandPhase::drop)
        << "the drag near the notch gives the drop phase; the drag selection changed " << drags->changeCount()
        << " times; the source said " << source.readAllStandardOutput().toStdString()
        << source.readAllStandardError().toStdString();
    EXPECT_EQ(island.dragged().name, QStringLiteral("holiday notes.txt"));
    const auto tiles = island.dropTiles();
    const auto copy = std::find_if(tiles.begin(), tiles.end(),
                                   [](const auto& tile) { return tile.first == IslandDropTarget::copy; });
    ASSERT_NE(copy, tiles.end());
    glide(user, nearNotch, onScreen(copy->second.center()), 6);
    QTest::qWait(200);
    fake(user, XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(testing::waitUntil([&] { return island.notice() && island.notice()->title == QStringLiteral("Copied"); },
                                   5000))
        << "the drop on Copy says so; the island shows "
        << (island.notice() ? island.notice()->title.toStdString() : std::string("no notice")) << " in phase "
        << int(island.phase()) << "; the source said " << source.readAllStandardOutput().toStdString()
        << source.readAllStandardError().toStdString();
    // The source's drag ends once the drop is answered and it exits; it may have done so while the wait
    // above turned the event loop (waitForFinished then answers false). It gives up by itself at 30 s, so
    // a drag left hanging still fails here.
    ASSERT_TRUE(source.state() == QProcess::NotRunning || source.waitForFinished(20000))
        << "the drag source's drag did not end; it said " << source.readAllStandardOutput().toStdString()
        << source.readAllStandardError().toStdString();

    QProcess reader;
    reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                           QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("text/uri-list")});
    // The clipboard's owner is this process: it answers while the event loop turns.
    ASSERT_TRUE(testing::waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
              QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

} // namespace
} // namespace talvorn
