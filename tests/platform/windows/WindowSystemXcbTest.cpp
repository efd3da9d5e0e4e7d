#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/ClientWindows.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace talvorn::platform {
namespace {

using talvorn::testing::ClientWindows;
using talvorn::testing::waitUntil;

class WindowSystemX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        auto x = XcbEventDispatcher::open(*testing::xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        m_system = std::make_unique<WindowSystemXcb>(m_x, nullptr);
        m_client = std::make_unique<ClientWindows>();
    }

    std::optional<WindowDescription> listed(quint32 id) const {
        const auto windows = m_system->visibleWindows();
        if (!windows)
            return std::nullopt;
        for (const WindowDescription& window : *windows) {
            if (window.id == id)
                return window;
        }
        return std::nullopt;
    }

    // The windows a list on the root names, as the window manager wrote it.
    std::vector<xcb_window_t> rootList(xcb_atom_t list) const {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_x->get(), xcb_get_property(m_x->get(), 0, m_x->root(), list, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (!reply)
            return {};
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::vector<xcb_window_t> windows(ids, ids + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
        return windows;
    }

    std::shared_ptr<XcbEventDispatcher> m_x;
    std::unique_ptr<WindowSystemXcb> m_system;
    std::unique_ptr<ClientWindows> m_client;
};

TEST_F(WindowSystemX11Test, ListsAnotherClientsWindowFrontFirstWithItsOwnerAndFrame) {
    const xcb_window_t back = m_client->open("Back window", QRect(100, 120, 300, 200));
    const xcb_window_t front = m_client->open("Front window", QRect(500, 300, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return listed(front) && listed(back); }));
    ASSERT_TRUE(waitUntil([&] { return m_system->activeWindow() == front; }));

    const auto windows = m_system->visibleWindows();
    ASSERT_OK(windows);
    const auto frontAt = std::find_if(windows->begin(), windows->end(), [&](auto& w) { return w.id == front; });
    const auto backAt = std::find_if(windows->begin(), windows->end(), [&](auto& w) { return w.id == back; });
    EXPECT_LT(frontAt, backAt);
    EXPECT_EQ(frontAt->title, QStringLiteral("Front window"));
    // The X server names this test's process as the client's owner.
    EXPECT_EQ(frontAt->pid, qint64(::getpid()));
    EXPECT_EQ(frontAt->ownerName, QStringLiteral("Talvorn"));
    // The outer frame holds the client's size plus openbox's decorations.
    EXPECT_GE(frontAt->frame.width(), 320);
    EXPECT_GT(frontAt->frame.height(), 240);
    EXPECT_TRUE(frontAt->canMove);
    EXPECT_TRUE(frontAt->canResize);
}

// The focus read in the list's first round trip is the one the window manager names, as it moves.
TEST_F(WindowSystemX11Test, ReadsTheFocusedWindowWithTheList) {
    const xcb_window_t back = m_client->open("Back window", QRect(100, 120, 300, 200));
    const xcb_window_t front = m_client->open("Front window", QRect(500, 300, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return listed(front) && listed(back); }));
    ASSERT_TRUE(waitUntil([&] { return m_system->activeWindow() == front; }));
    for (const xcb_window_t focused : {front, back}) {
        if (focused == back) {
            ASSERT_OK(m_system->activate(back));
        }
        ASSERT_TRUE(waitUntil([&] { return m_system->focusAndVisibleWindows().active == focused; }));
        const WindowSystem::FocusAndWindows read = m_system->focusAndVisibleWindows();
        ASSERT_OK(read.windows);
        const auto plain = m_system->visibleWindows();
        ASSERT_OK(plain);
        QList<quint32> ids;
        QList<quint32> plainIds;
        for (const WindowDescription& window : *read.windows)
            ids.append(window.id);
        for (const WindowDescription& window : *plain)
            plainIds.append(window.id);
        EXPECT_EQ(ids, plainIds);
        EXPECT_TRUE(ids.contains(focused));
    }
}

// The keyboard is where the server's input focus is, a window inside the one asked about included,
// whatever the window manager has published yet.
TEST_F(WindowSystemX11Test, SaysWhichWindowHoldsTheKeyboardFromTheServersFocus) {
    const xcb_window_t back = m_client->open("Back window", QRect(100, 120, 300, 200));
    const xcb_window_t front = m_client->open("Front window", QRect(500, 300, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return m_system->activeWindow() == front; }));
    ASSERT_TRUE(waitUntil([&] { return m_system->holdsKeyboard(front) == true; }));
    EXPECT_EQ(m_system->holdsKeyboard(back), false);

    xcb_connection_t* c = m_x->get();
    const xcb_window_t inner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, inner, back, 10, 10, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, inner);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, inner, XCB_CURRENT_TIME);
    xcb_flush(c);
    ASSERT_TRUE(waitUntil([&] { return m_system->holdsKeyboard(back) == true; }));
    EXPECT_EQ(m_system->holdsKeyboard(front), false);
    EXPECT_EQ(m_system->holdsKeyboard(inner), true);

    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(c);
    ASSERT_TRUE(waitUntil([&] { return m_system->holdsKeyboard(back) == false; }));
    EXPECT_EQ(m_system->holdsKeyboard(front), false);
    xcb_destroy_window(c, inner);
    xcb_flush(c);
}

// Xfwm4 advertises the stacking list but leaves it out until its first restack: the windows are
// still listed, front first, in the order of their frames on the screen.
TEST_F(WindowSystemX11Test, ListsWindowsFrontFirstWhenTheManagerLeavesOutItsStackingList) {
    const xcb_window_t back = m_client->open("Back window", QRect(100, 120, 300, 200));
    const xcb_window_t front = m_client->open("Front window", QRect(500, 300, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return listed(front) && listed(back); }));
    ASSERT_TRUE(waitUntil([&] { return m_system->activeWindow() == front; }));
    // Openbox lists a new window in its stacking list before its plain one, and on a busy machine the
    // plain list can still lack it here: what remains once the stacking list is gone is the plain one.
    const xcb_atom_t plain = m_client->atom("_NET_CLIENT_LIST");
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<xcb_window_t> ids = rootList(plain);
        return std::ranges::find(ids, front) != ids.end() && std::ranges::find(ids, back) != ids.end();
    }));
    const xcb_atom_t stacking = m_client->atom("_NET_CLIENT_LIST_STACKING");
    xcb_delete_property(m_x->get(), m_x->root(), stacking);
    std::free(xcb_get_input_focus_reply(m_x->get(), xcb_get_input_focus(m_x->get()), nullptr));

    const auto windows = m_system->visibleWindows();
    ASSERT_OK(windows);
    const auto frontAt = std::find_if(windows->begin(), windows->end(), [&](auto& w) { return w.id == front; });
    const auto backAt = std::find_if(windows->begin(), windows->end(), [&](auto& w) { return w.id == back; });
    ASSERT_NE(frontAt, windows->end());
    ASSERT_NE(backAt, windows->end());
    EXPECT_LT(frontAt, backAt);
    // Openbox writes the list again at its next restack.
    ASSERT_OK(m_system->activate(back));
    EXPECT_TRUE(waitUntil([&] {
        const auto again = m_system->visibleWindows();
        return again && !again->isEmpty() && again->first().id == back;
    }));
}

TEST_F(WindowSystemX11Test, MovesAndResizesTheOuterFrameExactly) {
    const xcb_window_t id = m_client->open("Moved", QRect(50, 60, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));

    const QRect target(400, 250, 640, 480);
    ASSERT_OK(m_system->moveResize(id, target.topLeft(), target.size()));
    EXPECT_TRUE(waitUntil([&] { return m_system->window(id) && m_system->window(id)->frame == target; }))
        << "frame now " << m_system->window(id)->frame.x() << "," << m_system->window(id)->frame.y() << " "
        << m_system->window(id)->frame.width() << "x" << m_system->window(id)->frame.height();

    // Position alone keeps the size.
    ASSERT_OK(m_system->moveResize(id, QPoint(10, 700), std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return m_system->window(id)->frame == QRect(QPoint(10, 700), target.size()); }));
}

TEST_F(WindowSystemX11Test, TakesAMaximisedWindowOutOfMaximisedStateToPlaceIt) {
    const xcb_window_t id = m_client->open("Maximised", QRect(50, 60, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    m_client->maximize(id);
    // Once the frame fills the usable area, the window manager has published its maximised (thinner)
    // decorations too; a size worked out with those lands a few pixels off.
    const QRect area = m_system->displays().front().workArea;
    ASSERT_TRUE(waitUntil([&] {
        return m_system->window(id)->maximizedVertically && m_system->window(id)->maximizedHorizontally &&
               m_system->window(id)->frame == area;
    }));

    const QRect target(200, 200, 500, 400);
    ASSERT_OK(m_system->moveResize(id, target.topLeft(), target.size()));
    EXPECT_TRUE(waitUntil([&] { return m_system->window(id)->frame == target; }))
        << "frame now " << m_system->window(id)->frame.x() << "," << m_system->window(id)->frame.y() << " "
        << m_system->window(id)->frame.width() << "x" << m_system->window(id)->frame.height();
    EXPECT_FALSE(m_system->window(id)->maximizedVertically || m_system->window(id)->maximizedHorizontally);
}

TEST_F(WindowSystemX11Test, NamesTheRunningWindowManager) {
    EXPECT_EQ(m_system->windowManagerName(), QStringLiteral("Openbox"));
}

// The start interns the window system's atoms on another thread with the connection's own; made on the
// main thread afterwards, the window system asks the server for none of them, and works the same.
TEST_F(WindowSystemX11Test, AtomsItsConnectionKeptAreNotAskedForAgain) {
    const auto requestsToMake = [](bool kept) -> std::optional<unsigned> {
        auto connection = XcbConnection::open(*testing::xDisplay());
        if (!connection)
            return std::nullopt;
        if (kept)
            connection->keepAtoms(WindowSystemXcb::atomNamesAsked());
        const std::shared_ptr<XcbEventDispatcher> x = XcbEventDispatcher::create(*std::move(connection));
        xcb_connection_t* c = x->get();
        const unsigned before = xcb_get_input_focus(c).sequence;
        const WindowSystemXcb system(x, nullptr);
        const unsigned after = xcb_get_input_focus(c).sequence;
        xcb_discard_reply(c, before);
        xcb_discard_reply(c, after);
        EXPECT_EQ(system.windowManagerName(), QStringLiteral("Openbox")) << (kept ? "kept" : "asked");
        return after - before - 1;
    };
    const std::optional<unsigned> asked = requestsToMake(false);
    const std::optional<unsigned> kept = requestsToMake(true);
    ASSERT_TRUE(asked && kept);
    EXPECT_GE(*asked, WindowSystemXcb::atomNamesAsked().size());
    EXPECT_EQ(*kept, *asked - WindowSystemXcb::atomNamesAsked().size());
}

TEST_F(WindowSystemX11Test, MaximisesAlongTheAxesAskedFor) {
    const xcb_window_t id = m_client->open("Tall", QRect(120, 140, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    const QRect area = m_system->displays().front().workArea;

    ASSERT_OK(m_system->maximize(id, true, false));
    ASSERT_TRUE(waitUntil([&] { return m_system->window(id)->maximizedVertically; }));
    EXPECT_FALSE(m_system->window(id)->maximizedHorizontally);
    EXPECT_EQ(m_system->window(id)->frame.top(), area.top());
    EXPECT_EQ(m_system->window(id)->frame.bottom(), area.bottom());

    ASSERT_OK(m_system->maximize(id, true, true));
    EXPECT_TRUE(waitUntil([&] { return m_system->window(id)->frame == area; }));
    EXPECT_TRUE(m_system->window(id)->maximizedHorizontally);
}

// Openbox names a new window in its stacking list a moment before its plain list; a window the list
// shows can be read alone in that moment too, or a hot key pressed as it opens would find it gone.
TEST_F(WindowSystemX11Test, AWindowOnlyTheStackingListNamesYetIsReadAlone) {
    const xcb_window_t id = m_client->open("New", QRect(50, 60, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    const xcb_atom_t plain = m_client->atom("_NET_CLIENT_LIST");
    ASSERT_TRUE(waitUntil([&] { return std::ranges::count(rootList(plain), id) == 1; }));
    std::vector<xcb_window_t> others = rootList(plain);
    std::erase(others, id);
    xcb_change_property(m_x->get(), XCB_PROP_MODE_REPLACE, m_x->root(), plain, XCB_ATOM_WINDOW, 32,
                        quint32(others.size()), others.data());
    std::free(xcb_get_input_focus_reply(m_x->get(), xcb_get_input_focus(m_x->get()), nullptr));

    const std::optional<WindowDescription> window = m_system->window(id);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->title, QStringLiteral("New"));
}

TEST_F(WindowSystemX11Test, ReportsAClientsResizeIncrements) {
    const xcb_window_t id = m_client->open("Terminal", QRect(50, 60, 400, 300), QSize(7, 13));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    EXPECT_EQ(listed(id)->resizeIncrement, QSize(7, 13));
}

TEST_F(WindowSystemX11Test, MinimisesAndActivatesAgain) {
    const xcb_window_t other = m_client->open("Other", QRect(600, 100, 200, 150));
    const xcb_window_t id = m_client->open("Minimised", QRect(100, 100, 200, 150));
    ASSERT_TRUE(waitUntil([&] { return listed(id) && listed(other); }));

    ASSERT_OK(m_system->minimize(id));
    ASSERT_TRUE(waitUntil([&] { return !listed(id).has_value(); }));
    EXPECT_TRUE(m_system->window(id)->minimized);

    ASSERT_OK(m_system->activate(id));
    EXPECT_TRUE(waitUntil([&] { return listed(id).has_value() && m_system->activeWindow() == id; }));

    ASSERT_OK(m_system->activate(other));
    EXPECT_TRUE(waitUntil([&] { return m_system->activeWindow() == other; }));
}

TEST_F(WindowSystemX11Test, CountsMinimisedWindowsAmongEveryClientWindow) {
    const xcb_window_t id = m_client->open("Still open", QRect(100, 100, 200, 150));
    ASSERT_TRUE(waitUntil([&] { return listed(id).has_value(); }));
    ASSERT_OK(m_system->minimize(id));
    ASSERT_TRUE(waitUntil([&] { return !listed(id).has_value(); }));

    const auto all = m_system->clientWindows();
    ASSERT_OK(all);
    const auto found = std::find_if(all->begin(), all->end(), [&](auto& w) { return w.id == id; });
    ASSERT_NE(found, all->end());
    EXPECT_TRUE(found->minimized);
    EXPECT_EQ(found->pid, qint64(::getpid()));
}

TEST_F(WindowSystemX11Test, AsksAWindowToCloseOnlyWhenItTakesCloseRequests) {
    const xcb_window_t polite = m_client->open("Polite", QRect(100, 100, 200, 150));
    const xcb_window_t plain = m_client->open("Plain", QRect(400, 100, 200, 150));
    m_client->takeCloseRequests(polite);
    ASSERT_TRUE(waitUntil([&] { return listed(polite) && listed(plain); }));

    ASSERT_OK(m_system->close(polite));
    EXPECT_TRUE(waitUntil([&] { return m_client->askedToClose(polite); }));
    EXPECT_TRUE(listed(polite).has_value()) << "the application decides; the window manager closes nothing itself";

    // Without the protocol the window manager would cut the client off: the request is refused.
    EXPECT_FALSE(m_system->close(plain).has_value());
    EXPECT_FALSE(m_system->close(0x7ffffff0).has_value());
    QThread::msleep(200);
    EXPECT_TRUE(listed(plain).has_value());
}

TEST_F(WindowSystemX11Test, AnswersAClosedWindowAsGone) {
    EXPECT_FALSE(m_system->window(0x7ffffff0).has_value());
    EXPECT_FALSE(m_system->moveResize(0x7ffffff0, QPoint(0, 0), std::nullopt).has_value());
    EXPECT_FALSE(m_system->activate(0x7ffffff0).has_value());
}

TEST_F(WindowSystemX11Test, DescribesTheScreenAsOneDisplayWithItsUsableArea) {
    const QList<DisplayArea> displays = m_system->displays();
    ASSERT_FALSE(displays.isEmpty());
    EXPECT_EQ(displays.first().frame, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(displays.first().frame.contains(displays.first().workArea));
    EXPECT_FALSE(displays.first().workArea.isEmpty());
}

// A window manager of the test's own on a server of its own, which takes a maximised window out of
// that state the way a row of the table below says, and notes the size asked for it afterwards.
class ScriptedManager final {
public:
    struct Script {
        FrameExtents maximised;
        // None: the manager keeps the maximised decorations (icewm keeps its borders).
        std::optional<FrameExtents> restored;
        // How long after dropping the state it publishes the restored decorations.
        int publishAfterMs = 0;
        // Whether it answers _NET_REQUEST_FRAME_EXTENTS (fluxbox lists it and ignores it).
        bool answersRequests = true;
    };

    ScriptedManager(const QString& display, Script script)
        : m_script(script) {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const quint32 redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(
            xcb_request_check(m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK, &redirect)));
        for (const char* name : {"_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                 "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_MOVERESIZE_WINDOW"})
            m_atoms.push_back(atom(name));
        window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, 50, 60, 1920, 1061, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        set(window, m_atoms[0], {m_atoms[1], m_atoms[2]});
        set(window, m_atoms[3], extents(script.maximised));
        // In place before the backend's first read.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedManager() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }

    xcb_window_t window = 0;
    // The client size of the first new frame asked for, once asked.
    std::atomic<int> askedWidth{0};
    std::atomic<int> askedHeight{0};

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    static std::vector<quint32> extents(const FrameExtents& e) {
        return {quint32(e.left), quint32(e.right), quint32(e.top), quint32(e.bottom)};
    }
    void set(xcb_window_t on, xcb_atom_t name, const std::vector<quint32>& values) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, on, name, XCB_ATOM_CARDINAL, 32, quint32(values.size()),
                            values.data());
    }
    void run() {
        while (!m_stop) {
            pollfd descriptor{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&descriptor, 1, 5);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                    handle(*reinterpret_cast<xcb_client_message_event_t*>(event));
                std::free(event);
            }
        }
    }
    // One request at a time, in the order they came, as a window manager handles them.
    void handle(const xcb_client_message_event_t& message) {
        if (message.type == m_atoms[0] && message.data.data32[0] == 0) {
            set(window, m_atoms[0], {});
            xcb_flush(m_c);
            if (m_script.restored) {
                std::this_thread::sleep_for(std::chrono::milliseconds(m_script.publishAfterMs));
                set(window, m_atoms[3], extents(*m_script.restored));
            }
        } else if (message.type == m_atoms[4] && m_script.answersRequests) {
            set(message.window, m_atoms[3], extents(m_script.restored.value_or(m_script.maximised)));
        } else if (message.type == m_atoms[5] && askedWidth == 0) {
            askedHeight = int(message.data.data32[4]);
            askedWidth = int(message.data.data32[3]);
        }
        xcb_flush(m_c);
    }

    Script m_script;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    std::vector<xcb_atom_t> m_atoms;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The size asked for a maximised window's new frame leaves room for the decorations the manager gives
// it back, however it gives them: a manager that keeps them, one that publishes them well after it has
// dropped the state (longer than the grace for unchanged ones), and ones that do not answer the
// request that tells when they have handled everything asked before.
TEST(WindowSystemXcbTest, AMaximisedWindowIsSizedForTheDecorationsItGetsBack) {
    const FrameExtents thin{0, 0, 19, 0};
    const FrameExtents full{1, 1, 20, 5};
    const FrameExtents borders{5, 5, 24, 5};
    struct Row {
        const char* name;
        ScriptedManager::Script script;
        FrameExtents expected;
    };
    const Row rows[] = {
        {"keeps its borders and answers", {borders, std::nullopt, 0, true}, borders},
        {"publishes them late and answers after", {thin, full, 100, true}, full},
        {"publishes them soon and does not answer", {thin, full, 10, false}, full},
        {"keeps its borders and does not answer", {borders, std::nullopt, 0, false}, borders},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::OwnXServer server(QStringLiteral("1920x1080x24"));
        if (server.display().isEmpty())
            GTEST_SKIP() << "Xvfb is not installed.";
        ScriptedManager manager(server.display(), row.script);
        auto x = XcbEventDispatcher::open(server.display());
        ASSERT_TRUE(x.has_value());
        WindowSystemXcb system(*x, nullptr);
        const QRect target(200, 200, 500, 400);
        ASSERT_TRUE(system.moveResize(manager.window, target.topLeft(), target.size()).has_value());
        ASSERT_TRUE(waitUntil([&] { return manager.askedWidth > 0; }, 5000)) << "no new frame was asked for";
        EXPECT_EQ(manager.askedWidth, target.width() - row.expected.left - row.expected.right);
        EXPECT_EQ(manager.askedHeight, target.height() - row.expected.top - row.expected.bottom);
    }
}

TEST(WindowSystemXcbTest, RefusesEverythingWithOneSentenceWithoutAConnection) {
    const WindowSystemXcb system(nullptr, nullptr);
    EXPECT_FALSE(system.canManageWindows());
    EXPECT_FALSE(system.unsupportedReason().isEmpty());
    EXPECT_FALSE(system.visibleWindows().has_value());
    const WindowSystem::FocusAndWindows read = system.focusAndVisibleWindows();
    EXPECT_FALSE(read.active.has_value());
    ASSERT_FALSE(read.windows.has_value());
    EXPECT_FALSE(read.windows.error().message.isEmpty());
    EXPECT_TRUE(system.displays().isEmpty());
    EXPECT_FALSE(system.holdsKeyboard(1).has_value());
}

} // namespace
} // namespace talvorn::platform
