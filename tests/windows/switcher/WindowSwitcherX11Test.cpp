#include "TALVORN/windows/switcher/SwitcherPanel.h"
#include "TALVORN/windows/switcher/SwitcherPanelView.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "platform/previews/WindowPreviewsXcb.h"
#include "platform/switcherinput/SwitcherInputXcb.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/switcher/SwitcherTestFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTimer>
#include <cstdlib>
#include <thread>
#include <xcb/composite.h>

namespace talvorn::testing {
namespace {

using talvorn::testing::waitUntil;

// The switcher on the private X server with openbox: its real input, window system and previews,
// four terminals as the other applications, and the user's keys played by xdotool.
class WindowSwitcherX11Test : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds picturesKept{1000};

    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        for (const char* tool : {"xterm", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                TALVORN_SKIP_UNLESS_REQUIRED(QStringLiteral("%1 is not installed (scripts/install-deps installs it).")
                                                 .arg(QString::fromLatin1(tool))
                                                 .toStdString());
        }
        auto x = platform::XcbEventDispatcher::open(*xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        windows = std::make_unique<platform::WindowSystemXcb>(m_x, nullptr);
        input = std::make_unique<platform::SwitcherInputXcb>(m_x);
        previews = std::make_unique<platform::WindowPreviewsXcb>(*xDisplay());
        controller = std::make_unique<WindowSwitcherController>(WindowSwitcherController::Dependencies{
            .host = &host,
            .defaults = defaults,
            .windowSystem = *windows,
            .input = *input,
            .previews = previews.get(),
            .uptime = {},
            .pointer = [] { return QPoint(10, 10); },
            .topLevels = [] { return QList<QWidget*>{}; },
            .ownPid = 0,
            .picturesKeptAfterSession = picturesKept,
        });
        waitUntil([] { return false; }, 50);
    }

    void TearDown() override {
        controller.reset();
        for (QProcess* process : processes) {
            process->kill();
            process->waitForFinished(2000);
            delete process;
        }
        // Nothing of a failed test may keep a key down for the next one.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("super"),
                                                       QStringLiteral("alt"), QStringLiteral("Tab")});
    }

    // A terminal with that title, listed and focused.
    std::optional<quint32> open(const QString& title, int x) {
        auto* process = new QProcess;
        processes.push_back(process);
        process->start(QStringLiteral("xterm"), {QStringLiteral("-T"), title, QStringLiteral("-geometry"),
                                                 QStringLiteral("50x12+%1+%2").arg(x).arg(x / 2)});
        std::optional<quint32> found;
        waitUntil([&] {
            const auto listed = windows->clientWindows();
            for (const platform::WindowDescription& window : listed.value_or(QList<platform::WindowDescription>{})) {
                if (window.title == title)
                    found = window.id;
            }
            return found.has_value();
        });
        if (found) {
            (void)windows->activate(*found);
            waitUntil([&] { return windows->activeWindow() == found; });
        }
        return found;
    }

    void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
    }

    std::optional<QString> selectedTitle() const {
        for (const SwitcherWindow& window : controller->windows()) {
            if (controller->selectedID() == window.id)
                return window.title;
        }
        return std::nullopt;
    }

    std::shared_ptr<platform::XcbEventDispatcher> m_x;
    std::unique_ptr<platform::WindowSystemXcb> windows;
    std::unique_ptr<platform::SwitcherInputXcb> input;
    std::unique_ptr<platform::WindowPreviewsXcb> previews;
    FakeSwitcherHost host;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    std::unique_ptr<WindowSwitcherController> controller;
    std::vector<QProcess*> processes;
};

TEST_F(WindowSwitcherX11Test, HeldSuperTabCyclesAndActivatesAndEscapeCancels) {
    // openbox holds Alt+Tab itself, so the default shortcut shows as a conflict.
    EXPECT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::conflict);
    controller->setShortcut(KeyboardShortcut{48, QStringLiteral("⇥"), ShortcutModifiers(ShortcutModifiers::command)});
    ASSERT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::active);

    std::vector<quint32> terminals;
    for (int i = 1; i <= 4; ++i) {
        const auto id = open(QStringLiteral("SwitcherTerminal%1").arg(i), 60 * i);
        ASSERT_TRUE(id) << i;
        terminals.push_back(*id);
    }
    // Focus changes were noted as they happened: the last terminal leads, the third follows.
    xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("key"), QStringLiteral("Tab")});
    ASSERT_TRUE(waitUntil([&] { return controller->panel() != nullptr; })) << "the panel did not open";
    EXPECT_GE(controller->panel()->view()->cards().size(), 4);
    EXPECT_EQ(selectedTitle(), QStringLiteral("SwitcherTerminal3"));
    if (previews->canCapture()) {
        EXPECT_TRUE(waitUntil([&] { return !controller->thumbnails().isEmpty(); })) << "no preview arrived";
    }
    writeShot(*controller->panel(), QStringLiteral("switcher-panel-x11"));

    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    EXPECT_TRUE(waitUntil([&] { return selectedTitle() == QStringLiteral("SwitcherTerminal2"); }));
    xdotool({QStringLiteral("keyup"), QStringLiteral("super")});
    EXPECT_TRUE(waitUntil([&] { return !controller->isPresented(); }));
    EXPECT_TRUE(waitUntil([&] { return windows->activeWindow() == terminals[1]; }))
        << "the chosen terminal did not come forward";
    // The switcher opens again only once it has seen the activation through.
    waitUntil([] { return false; }, 200);

    // Escape cancels: nothing changes focus.
    xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("key"), QStringLiteral("Tab")});
    ASSERT_TRUE(waitUntil([&] { return controller->isPresented(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return !controller->isPresented(); }));
    xdotool({QStringLiteral("keyup"), QStringLiteral("super")});
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(windows->activeWindow(), terminals[1]);
    EXPECT_FALSE(input->isHoldingKeyboard());
}

TEST_F(WindowSwitcherX11Test, AQuickTapSwitchesToThePreviousWindowWithoutAPanel) {
    controller->setShortcut(KeyboardShortcut{48, QStringLiteral("⇥"), ShortcutModifiers(ShortcutModifiers::command)});
    const auto first = open(QStringLiteral("SwitcherTapFirst"), 100);
    const auto second = open(QStringLiteral("SwitcherTapSecond"), 300);
    ASSERT_TRUE(first && second);
    QSignalSpy shown(controller.get(), &WindowSwitcherController::panelShown);
    xdotool({QStringLiteral("key"), QStringLiteral("super+Tab")});
    EXPECT_TRUE(waitUntil([&] { return windows->activeWindow() == first; }));
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(input->isHoldingKeyboard());
}

TEST_F(WindowSwitcherX11Test, TheWatchdogsReleaseLetsTheKeyboardGoFromAnotherThread) {
    controller->setShortcut(KeyboardShortcut{48, QStringLiteral("⇥"), ShortcutModifiers(ShortcutModifiers::command)});
    ASSERT_TRUE(open(QStringLiteral("SwitcherHangTerminal"), 120));
    xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("key"), QStringLiteral("Tab")});
    ASSERT_TRUE(waitUntil([&] { return input->isHoldingKeyboard(); }));
    std::thread watchdog(input->emergencyRelease());
    watchdog.join();
    // Another client can take the keyboard at once, as the desktop would.
    OtherXClient other;
    auto* reply = xcb_grab_keyboard_reply(
        other.connection(),
        xcb_grab_keyboard(other.connection(), 0, xcb_setup_roots_iterator(xcb_get_setup(other.connection())).data->root,
                          XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(reply);
    xcb_ungrab_keyboard(other.connection(), XCB_CURRENT_TIME);
    other.sync();
    // Once the main thread runs again, the session ends.
    EXPECT_TRUE(waitUntil([&] { return !controller->isPresented(); }, 2000));
}

// Whether the window manager's frame around `client` is redirected off screen: only a redirected
// window has a pixmap to name.
bool redirected(xcb_connection_t* c, xcb_window_t client) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t frame = client;
    for (int depth = 0; depth < 16; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        frame = parent;
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap));
    if (error) {
        std::free(error);
        return false;
    }
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return true;
}

// Redirecting moves every application's drawing off screen: it is in force only while the switcher
// shows previews, never from start-up.
// Kept a moment after a session, for a switch made soon after; then let go.
TEST_F(WindowSwitcherX11Test, WindowsAreRedirectedOnlyWhileThePanelShowsPreviewsAndAMomentAfter) {
    if (!previews->canCapture())
        TALVORN_SKIP_UNLESS_REQUIRED("The X server has no Composite extension.");
    controller->setShortcut(KeyboardShortcut{48, QStringLiteral("⇥"), ShortcutModifiers(ShortcutModifiers::command)});
    const auto first = open(QStringLiteral("SwitcherRedirectFirst"), 100);
    const auto second = open(QStringLiteral("SwitcherRedirectSecond"), 300);
    ASSERT_TRUE(first && second);
    OtherXClient probe;
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(redirected(probe.connection(), *first)) << "redirected before the switcher was shown";

    xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("key"), QStringLiteral("Tab")});
    ASSERT_TRUE(waitUntil([&] { return controller->panel() != nullptr; })) << "the panel did not open";
    EXPECT_TRUE(waitUntil([&] { return redirected(probe.connection(), *first); }));
    EXPECT_TRUE(waitUntil([&] { return !controller->thumbnails().isEmpty(); })) << "no preview arrived";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("super")});
    ASSERT_TRUE(waitUntil([&] { return !controller->isPresented(); }));
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    EXPECT_TRUE(redirected(probe.connection(), *first)) << "let go at once, with a next switch likely";
    EXPECT_TRUE(waitUntil([&] { return !redirected(probe.connection(), *first); })) << "still redirected after";
    // The end is seen a poll after it happened, later still on a busy machine; a release at once would
    // show as about 0 ms, far below this.
    EXPECT_GE(sinceEnd.elapsed(), picturesKept.count() - 250);
}

// A compositing manager already keeps every window's pixmap; redirecting on top of it would only take
// its place. The probe holds the screen's compositing manager selection without redirecting anything,
// so whatever redirect is seen is the previews' own.
TEST_F(WindowSwitcherX11Test, WindowsAreNotRedirectedWhereACompositingManagerRuns) {
    if (!previews->canCapture())
        TALVORN_SKIP_UNLESS_REQUIRED("The X server has no Composite extension.");
    const auto window = open(QStringLiteral("SwitcherCompositorWindow"), 200);
    ASSERT_TRUE(window);
    OtherXClient probe;
    xcb_connection_t* c = probe.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int number = QString::fromLatin1(qgetenv("DISPLAY")).section(QLatin1Char('.'), 1, 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(number);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    ASSERT_TRUE(atom);
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
    probe.sync();

    // Pictures are asked for and one capture made: the worker has dealt with the redirect once the
    // capture has answered.
    auto keepAndCapture = [&] {
        auto kept = previews->keepPictures();
        bool answered = false;
        QObject context;
        previews->capture(*window, QSize(160, 100), &context, [&](std::optional<QImage>) { answered = true; });
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        return kept;
    };
    {
        const auto kept = keepAndCapture();
        EXPECT_FALSE(redirected(c, *window)) << "redirected although a compositing manager runs";
    }

    xcb_set_selection_owner(c, XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
    xcb_destroy_window(c, owner);
    probe.sync();
    const auto kept = keepAndCapture();
    EXPECT_TRUE(redirected(c, *window)) << "without a compositing manager the previews redirect themselves";
}

} // namespace
} // namespace talvorn::testing
