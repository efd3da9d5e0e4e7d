// The global shortcuts, end to end on a real X server, under whichever window manager runs there:
// scripts/run-wm-tests starts each of openbox, icewm, xfwm4, fluxbox, marco and i3 in turn and runs
// this program under it. A key typed as the user types it (through XTest, Super pressed last) must
// reach the hot keys, arrange the focused window of another client, and land it where the table says;
// the switcher's shortcut must reach the switcher input. A tiling manager (i3) places its windows
// itself: there the arrangement must come back refused, never reported as done.
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/core/WindowSnapshot.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/switcherinput/SwitcherInputXcb.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/ClientWindows.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPromise>
#include <QProcess>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include <xcb/xtest.h>

namespace talvorn {
namespace {

using R = WindowManagementResult;
using A = WindowArrangement;
using testing::ClientWindows;
using testing::OtherXClient;
using testing::waitUntil;

// The window manager the runner started, as it names it to the test ("openbox", "i3" …).
QString expectedManager() {
    return qEnvironmentVariable("TALVORN_WINDOW_MANAGER");
}

bool tiles() {
    return expectedManager() == QStringLiteral("i3");
}

// Where each default shortcut puts the window, in the work area `a`, from the frame it had before
// (`b`) and the one it had before that (`e`). Run in this order, each from where the last left it.
struct Case {
    A arrangement;
    xcb_keysym_t key;
    QRect (*expected)(QRect a, QRect b, QRect e);
};

const Case cases[] = {
    {A::leftHalf, XK_Left, [](QRect a, QRect, QRect) { return QRect(a.x(), a.y(), a.width() / 2, a.height()); }},
    {A::rightHalf, XK_Right,
     [](QRect a, QRect, QRect) { return QRect(a.x() + a.width() - a.width() / 2, a.y(), a.width() / 2, a.height()); }},
    {A::center, XK_c,
     [](QRect a, QRect b, QRect) {
         return QRect(a.x() + (a.width() - b.width()) / 2, a.y() + (a.height() - b.height()) / 2, b.width(),
                      b.height());
     }},
    {A::maximize, XK_Return, [](QRect a, QRect, QRect) { return a; }},
    // Back to the frame from before the maximise.
    {A::restore, XK_z, [](QRect, QRect, QRect e) { return e; }},
};

std::string text(QRect r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A frame within two pixels per edge: window managers round halves of odd work areas either way.
bool near(QRect a, QRect b) {
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 &&
           std::abs(a.right() - b.right()) <= 2 && std::abs(a.bottom() - b.bottom()) <= 2;
}

class WindowManagerShortcutsXTest : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        auto x = platform::XcbEventDispatcher::open(*testing::xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        m_windows = std::make_unique<platform::WindowSystemXcb>(m_x, nullptr);
        ASSERT_TRUE(m_windows->canManageWindows()) << m_windows->unsupportedReason().toStdString();
        if (!expectedManager().isEmpty()) {
            ASSERT_TRUE(waitUntil(
                [&] { return m_windows->windowManagerName().contains(expectedManager(), Qt::CaseInsensitive); }, 5000))
                << "the window manager says it is \"" << m_windows->windowManagerName().toStdString() << "\"";
        }
        // Openbox names itself before it has finished starting; its window list comes last. A manager
        // that publishes no list while it has no windows (xfwm4) is not waited for long.
        waitUntil([&] { return m_windows->clientWindows().has_value(); }, 3000);
        m_service = std::make_unique<WindowActionService>(*m_windows, m_trust, ownPid());
        WindowManagementPreferences preferences;
        preferences.gap = 0;
        m_service->updatePreferences(preferences);
        m_hotKeys = std::make_unique<platform::HotKeysXcb>(m_x);
        m_shortcuts = std::make_unique<GlobalHotKeyService>(*m_hotKeys);
        m_shortcuts->setActionHandler([this](A arrangement) { return arrangeFront(arrangement); });
        const auto states = m_shortcuts->apply(defaultWindowShortcuts());
        for (const Case& c : cases)
            ASSERT_EQ(states.value(c.arrangement), GlobalHotKeyRegistrationState::active)
                << rawValue(c.arrangement).toStdString() << " could not be registered";
        m_client.emplace();
        m_user.emplace();
    }

    // The windows belong to this test process: the service is told it runs as another one.
    static qint64 ownPid() { return qint64(getpid()) + 1; }

    QFuture<void> arrangeFront(A arrangement) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        const std::optional<WindowSnapshot> front = WindowSnapshot::frontmostWindow(*m_windows, ownPid());
        if (!front) {
            m_results.push_back({arrangement, 0, std::nullopt});
            promise->finish();
            return promise->future();
        }
        m_service->perform(arrangement, *front, std::nullopt, std::nullopt, {},
                           [this, promise, arrangement, id = front->windowID](R result) {
                               m_results.push_back({arrangement, id, result});
                               promise->finish();
                           });
        return promise->future();
    }

    quint32 open(const QByteArray& title, QRect geometry) {
        const quint32 id = m_client->open(title, geometry);
        EXPECT_TRUE(waitUntil([&] {
            const auto window = m_windows->window(id);
            return window && window->onScreen;
        })) << "the window manager never showed " << title.toStdString();
        return id;
    }

    // Focused, and still focused a moment later: a manager that focuses each new window may do so
    // after it has carried out an earlier activation (fluxbox does).
    void focus(quint32 id) {
        bool steady = false;
        for (int attempt = 0; attempt < 5 && !steady; ++attempt) {
            ASSERT_TRUE(m_windows->activate(id).has_value());
            ASSERT_TRUE(waitUntil([&] { return m_windows->activeWindow() == id; }, 5000))
                << "the window manager did not give the window the focus";
            pointAt(id);
            steady = !waitUntil([&] { return m_windows->activeWindow() != id; }, 300);
        }
        ASSERT_TRUE(steady) << "the focus kept moving away from the window";
    }

    // The pointer rests on the window, as it does while the user works in it.
    void pointAt(quint32 id) {
        const QRect frame = m_windows->window(id)->frame;
        xcb_test_fake_input(m_user->connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                            qint16(frame.center().x()), qint16(frame.center().y()), 0);
        m_user->sync();
    }

    // Ctrl, Alt, then Super, then the key, as most hands type Ctrl+Alt+Super+key.
    void type(xcb_keysym_t key) {
        const xcb_keysym_t modifiers[] = {XK_Control_L, XK_Alt_L, XK_Super_L};
        for (const xcb_keysym_t modifier : modifiers)
            m_user->key(modifier, true);
        m_user->key(key, true);
        m_user->key(key, false);
        for (const xcb_keysym_t modifier : modifiers)
            m_user->key(modifier, false);
        m_user->sync();
    }

    struct Result {
        A arrangement;
        quint32 window;
        std::optional<R> result;
    };

    platform::FakeAccessibilityTrust m_trust;
    std::shared_ptr<platform::XcbEventDispatcher> m_x;
    std::unique_ptr<platform::WindowSystemXcb> m_windows;
    std::unique_ptr<WindowActionService> m_service;
    std::unique_ptr<platform::HotKeysXcb> m_hotKeys;
    std::unique_ptr<GlobalHotKeyService> m_shortcuts;
    std::optional<ClientWindows> m_client;
    std::optional<OtherXClient> m_user;
    std::vector<Result> m_results;
};

TEST_F(WindowManagerShortcutsXTest, EachShortcutPlacesTheFocusedWindowOfAnotherClient) {
    const QRect start(220, 160, 640, 400);
    // Two windows of the client; the one arranged is focused but was opened first, so a manager
    // that focuses without raising leaves it below the other.
    const quint32 id = open("Arranged", start);
    const quint32 other = open("Other", QRect(700, 300, 500, 300));
    focus(id);
    const QRect area = m_windows->displays().front().workArea;
    const QRect otherFrame = m_windows->window(other)->frame;
    QRect before = m_windows->window(id)->frame;
    QRect earlier = before;
    QElapsedTimer clock;
    std::vector<qint64> took;
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.arrangement).toStdString());
        const std::size_t count = m_results.size();
        pointAt(id);
        clock.start();
        type(c.key);
        ASSERT_TRUE(waitUntil([&] { return m_results.size() > count; }, 5000))
            << "the shortcut never reached TALVORN: no grab held it under " << expectedManager().toStdString();
        const Result& r = m_results.back();
        EXPECT_EQ(r.window, id) << "arranged another window than the focused one";
        if (tiles()) {
            // A tiling manager keeps its windows where its layout puts them: refused, and said so.
            EXPECT_EQ(r.result, c.arrangement == A::restore ? R::noPreviousFrame : R::tiledByWindowManager)
                << "a move the manager never made was reported otherwise";
            continue;
        }
        EXPECT_EQ(r.result, c.arrangement == A::restore ? R::restored : R::arranged);
        const QRect wanted = c.expected(area, before, earlier);
        EXPECT_TRUE(waitUntil([&] { return near(m_windows->window(id)->frame, wanted); }, 3000))
            << "landed at " << text(m_windows->window(id)->frame) << ", wanted " << text(wanted);
        took.push_back(clock.elapsed());
        earlier = before;
        before = m_windows->window(id)->frame;
        EXPECT_EQ(m_windows->window(other)->frame, otherFrame) << "another window moved";
    }
    if (!took.empty()) {
        std::ranges::sort(took);
        std::printf("[figures] %s: key to placed, median %lld ms, slowest %lld ms over %zu shortcuts\n",
                    qPrintable(expectedManager()), static_cast<long long>(took[took.size() / 2]),
                    static_cast<long long>(took.back()), took.size());
    }
}

// With the pointer on the bare desktop, away from every window: under icewm the server then checks
// no window's grab for the key it hands back after Super, unless a window lies under the pointer.
TEST_F(WindowManagerShortcutsXTest, AShortcutTypedWithThePointerOnTheDesktopStillArranges) {
    if (tiles())
        GTEST_SKIP() << "a tiling manager leaves no bare desktop beside its windows";
    const quint32 id = open("Desktop pointer", QRect(100, 120, 400, 300));
    focus(id);
    const QRect area = m_windows->displays().front().workArea;
    // Far right, half-way down: no window is there, before or after centring this one.
    xcb_test_fake_input(m_user->connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                        qint16(area.right() - 40), qint16(area.center().y()), 0);
    m_user->sync();
    const QRect before = m_windows->window(id)->frame;
    type(XK_c);
    ASSERT_TRUE(waitUntil([&] { return !m_results.empty(); }, 5000))
        << "the shortcut never reached TALVORN with the pointer on the desktop under " << expectedManager().toStdString();
    EXPECT_EQ(m_results.back().result, R::arranged);
    const QRect wanted(area.x() + (area.width() - before.width()) / 2, area.y() + (area.height() - before.height()) / 2,
                       before.width(), before.height());
    EXPECT_TRUE(waitUntil([&] { return near(m_windows->window(id)->frame, wanted); }, 3000))
        << "landed at " << text(m_windows->window(id)->frame) << ", wanted " << text(wanted);
}

// Maximised or full screen by the window manager, then a half: the frame must come out of that state
// with the decorations the manager gives a free window, and not be left flagged. Three times, so the
// later ones run on what the first restores showed of this manager's decorations; then Restore gives
// the state back.
TEST_F(WindowManagerShortcutsXTest, AMaximisedOrFullScreenWindowLandsOnItsHalfEveryTimeAndRestoreGivesItBack) {
    if (tiles())
        GTEST_SKIP() << "a tiling manager keeps no maximised or full-screen state of its own to leave";
    const struct {
        const char* what;
        std::function<bool(platform::WindowSystemXcb&, quint32)> enter;
        bool (*shows)(const platform::WindowDescription&);
    } rows[] = {
        {"maximised", [](platform::WindowSystemXcb& w, quint32 id) { return w.maximize(id, true, true).has_value(); },
         [](const platform::WindowDescription& d) { return d.maximizedVertically; }},
        {"full screen", [](platform::WindowSystemXcb& w, quint32 id) { return w.setFullScreen(id, true).has_value(); },
         [](const platform::WindowDescription& d) { return d.fullScreen; }},
    };
    const QRect area = m_windows->displays().front().workArea;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const quint32 id = open(row.what, QRect(260, 180, 420, 300));
        focus(id);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(row.enter(*m_windows, id));
            ASSERT_TRUE(waitUntil([&] { return row.shows(*m_windows->window(id)); }, 5000))
                << "the window manager did not make the window " << row.what;
            const std::size_t count = m_results.size();
            const bool left = round % 2 == 0;
            pointAt(id);
            type(left ? XK_Left : XK_Right);
            ASSERT_TRUE(waitUntil([&] { return m_results.size() > count; }, 5000))
                << "the shortcut never reached TALVORN under " << expectedManager().toStdString();
            EXPECT_EQ(m_results.back().result, R::arranged);
            const QRect wanted = left ? QRect(area.x(), area.y(), area.width() / 2, area.height())
                                      : QRect(area.x() + area.width() - area.width() / 2, area.y(), area.width() / 2,
                                              area.height());
            EXPECT_TRUE(waitUntil([&] { return near(m_windows->window(id)->frame, wanted); }, 3000))
                << "landed at " << text(m_windows->window(id)->frame) << ", wanted " << text(wanted);
            EXPECT_FALSE(row.shows(*m_windows->window(id))) << "the window was left " << row.what;
        }
        const std::size_t count = m_results.size();
        pointAt(id);
        type(XK_z);
        ASSERT_TRUE(waitUntil([&] { return m_results.size() > count; }, 5000)) << "Restore never reached TALVORN";
        EXPECT_EQ(m_results.back().result, R::restored);
        EXPECT_TRUE(waitUntil([&] { return row.shows(*m_windows->window(id)); }, 3000))
            << "Restore did not make the window " << row.what << " again";
    }
}

TEST_F(WindowManagerShortcutsXTest, TheSwitcherShortcutReachesTheSwitcher) {
    const quint32 id = open("Switching", QRect(300, 200, 500, 300));
    focus(id);
    platform::SwitcherInputXcb input(m_x);
    int fired = 0;
    bool held = false;
    input.setHandlers(platform::SwitcherInput::Handlers{
        .onShortcut = [&](int, bool) {
            ++fired;
            held = input.holdKeyboard();
        },
        .onKey = {},
        .onModifiers = {},
        .onHoldLost = {},
        .onActiveWindowChanged = {},
        .onDesktopChanged = {},
    });
    // Super+Tab, the switcher's usual key; where the manager holds it itself (fluxbox cycles its own
    // windows with it) that is said, and Ctrl+Super+Tab is tried.
    using C = platform::HotKeyCombination;
    auto grab = input.grabShortcut(1, C{48, C::command});
    const bool plain = grab.has_value();
    if (!plain) {
        EXPECT_TRUE(grab.error().message.contains(QStringLiteral("already used"))) << grab.error().message.toStdString();
        grab = input.grabShortcut(1, C{48, C::command | C::control});
    }
    ASSERT_TRUE(grab.has_value()) << grab.error().message.toStdString();
    if (!plain)
        m_user->key(XK_Control_L, true);
    m_user->key(XK_Super_L, true);
    m_user->key(XK_Tab, true);
    m_user->key(XK_Tab, false);
    m_user->sync();
    EXPECT_TRUE(waitUntil([&] { return fired > 0; }, 3000))
        << "Super+Tab never reached the switcher under " << expectedManager().toStdString();
    EXPECT_TRUE(held) << "the switcher could not hold the keyboard";
    m_user->key(XK_Super_L, false);
    if (!plain)
        m_user->key(XK_Control_L, false);
    m_user->sync();
    input.releaseKeyboard();
}

// Declared last: it leaves openbox running in place of the manager the runner started. Whatever ran,
// openbox --replace takes over; the hot keys must notice, and a key the old manager held for itself
// (xfwm4 and fluxbox keep Super+Tab) must be free to take once it has gone, as the application's
// registration pass then takes it.
TEST_F(WindowManagerShortcutsXTest, AReplacedWindowManagerIsNoticedAndTheKeysItHeldAreFree) {
    int replaced = 0;
    m_hotKeys->setOnWindowManagerReplaced([&] { ++replaced; });
    using C = platform::HotKeyCombination;
    const C superTab{48, C::command};
    const bool heldBefore = !m_hotKeys->grab(superTab, {}, {}).has_value();

    QProcess openbox;
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--replace")});
    ASSERT_TRUE(openbox.waitForStarted(5000)) << "openbox could not be started";
    const bool tookOver = waitUntil(
        [&] { return m_windows->windowManagerName().contains(QStringLiteral("Openbox"), Qt::CaseInsensitive); }, 15000);
    if (!tookOver) {
        openbox.kill();
        openbox.waitForFinished(3000);
        GTEST_SKIP() << expectedManager().toStdString() << " did not hand over to openbox --replace";
    }
    EXPECT_TRUE(waitUntil([&] { return replaced > 0; }, 5000)) << "the hot keys did not notice the new manager";
    const auto after = m_hotKeys->grab(superTab, {}, {});
    EXPECT_TRUE(after.has_value()) << "Super+Tab, which " << expectedManager().toStdString()
                                   << (heldBefore ? " held" : " left free") << ", is refused under openbox: "
                                   << after.error().message.toStdString();
    std::printf("[figures] Super+Tab %s before the replacement, free after\n", heldBefore ? "held" : "free");
    openbox.terminate();
    if (!openbox.waitForFinished(5000))
        openbox.kill();
}

} // namespace
} // namespace talvorn
