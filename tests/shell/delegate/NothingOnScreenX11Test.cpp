// The real program on the test's X server with openbox: whatever takes its window or its tray away,
// the user is never left with a running TALVORN and nothing on screen.

#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The test's own client of the X server: it finds the program's windows, and plays the other clients.
class XClient final {
public:
    XClient()
        : m_connection(xcb_connect(testing::xDisplay()->toLocal8Bit().constData(), nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name) const {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::vector<xcb_window_t> cardinals(xcb_window_t window, const char* property, xcb_atom_t type) const {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom(property), type, 0, 4096), nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // The program's managed window that is on screen and large enough to be its main window (the
    // tray's icon window is small), or none.
    std::optional<xcb_window_t> shownWindowOf(qint64 pid) const {
        for (const xcb_window_t window : cardinals(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            const std::vector<xcb_window_t> owner = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (owner.empty() || owner.front() != quint32(pid))
                continue;
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
                &std::free);
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width > 300)
                return window;
        }
        return std::nullopt;
    }

    // The titles of the program's managed windows that are on screen, for a failure to name what is left.
    std::string shownTitlesOf(qint64 pid) const {
        std::string titles;
        for (const xcb_window_t window : cardinals(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            const std::vector<xcb_window_t> owner = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (owner.empty() || owner.front() != quint32(pid))
                continue;
            Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
                                       nullptr),
                &std::free);
            titles += " \"";
            if (name)
                titles.append(static_cast<const char*>(xcb_get_property_value(name.get())),
                              size_t(xcb_get_property_value_length(name.get())));
            titles += "\"";
        }
        return titles.empty() ? std::string(" none") : titles;
    }

    // What the window manager's close button sends.
    void askToClose(xcb_window_t window) const {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        sync();
    }

    void sync() const {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

// Plays an XEmbed tray that publishes no colours: it owns the manager selection and counts the
// docking requests it is sent, embedding nothing.
class FakeTray final {
public:
    explicit FakeTray(XClient& x)
        : m_x(x)
        , m_opcode(x.atom("_NET_SYSTEM_TRAY_OPCODE")) {
        m_window = xcb_generate_id(x.get());
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, m_window, x.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(x.get(), m_window, x.atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        x.sync();
    }
    ~FakeTray() { end(); }
    FakeTray(const FakeTray&) = delete;
    FakeTray& operator=(const FakeTray&) = delete;

    // Whether an item asked to be docked since the tray started.
    bool dockRequested() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x.get())) {
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<xcb_client_message_event_t*>(event)->type == m_opcode)
                m_docked = true;
            std::free(event);
        }
        return m_docked;
    }

    // The tray's host goes away, as when its panel crashes.
    void end() {
        if (m_window == XCB_WINDOW_NONE)
            return;
        xcb_destroy_window(m_x.get(), std::exchange(m_window, XCB_WINDOW_NONE));
        m_x.sync();
    }

private:
    XClient& m_x;
    xcb_atom_t m_opcode;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_docked = false;
};

// Polls until `done` holds or the time is up, with the program running on its own meanwhile.
bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The program in a home of its own, on the test's X server and a session bus of the test's own (no
// StatusNotifierItem watcher there, so the item goes to an XEmbed tray when one runs).
class Program final {
public:
    explicit Program(const QString& busAddress) {
        const QString home = testing::temporaryFolder();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [variable, folder] :
             {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
              std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_STATE_HOME", "state"},
              std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
            const QString path = home + QLatin1Char('/') + QLatin1String(folder);
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(variable), path);
        }
        // A user who finished the tour: the main window is the program's only window.
        if (!platform::DefaultsSqlite(home + QStringLiteral("/config/TALVORN"))
                 .setValue(OnboardingController::progressKey, OnboardingController::Progress{2, true, true}.encoded()))
            ADD_FAILURE() << "the program's settings could not be prepared";
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("TALVORN_SHOTS_DIR"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(TALVORN_PROGRAM), {});
    }
    ~Program() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QProcess& process() { return m_process; }
    bool running() { return m_process.state() == QProcess::Running && !m_process.waitForFinished(0); }

private:
    QProcess m_process;
};

TEST(NothingOnScreenX11Test, TheMainWindowDestroyedByAnotherClientWithoutATrayLeadsToTheQuitRoutine) {
    TALVORN_REQUIRE_X_SERVER();
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    XClient x;
    Program program(bus.address);
    ASSERT_TRUE(program.process().waitForStarted(10'000));
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = x.shownWindowOf(program.process().processId())).has_value(); }, 60'000))
        << "the program shows its main window";

    // As `xkill -id` or a session tool does it: the window goes without any close asked of the program.
    xcb_destroy_window(x.get(), *window);
    x.sync();
    const bool ended = program.process().waitForFinished(30'000);
    ASSERT_TRUE(ended) << "with no tray and its only window gone, the program ends through its quit routine; its windows "
                          "on screen after 30 s:"
                       << x.shownTitlesOf(program.process().processId());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST(NothingOnScreenX11Test, TheTrayGoingAwayWithTheWindowClosedShowsTheMainWindow) {
    TALVORN_REQUIRE_X_SERVER();
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    XClient x;
    FakeTray tray(x);
    Program program(bus.address);
    ASSERT_TRUE(program.process().waitForStarted(10'000));
    const qint64 pid = program.process().processId();
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = x.shownWindowOf(pid)).has_value(); }, 60'000))
        << "the program shows its main window";
    ASSERT_TRUE(waitFor([&] { return tray.dockRequested(); }, 30'000)) << "the item asks the tray to dock it";

    // Closed from the window manager: with its item in the tray the program goes on without a window.
    x.askToClose(*window);
    ASSERT_TRUE(waitFor([&] { return !x.shownWindowOf(pid); }, 10'000)) << "the main window closes";
    QThread::msleep(500);
    ASSERT_TRUE(program.running()) << "with its item in a tray, closing the window does not quit";

    tray.end();
    EXPECT_TRUE(waitFor([&] { return x.shownWindowOf(pid).has_value(); }, 15'000))
        << "with its tray gone and no window shown, the program shows its main window again";
    EXPECT_TRUE(program.running());
}

} // namespace
} // namespace talvorn
