/*
 * Runs the event dispatcher against a live X server and checks how it selects event masks, routes
 * events to subscriptions, hands over events that xcb has already queued, and reacts when the
 * server dies. A second client connection makes the windows and changes their properties, so the
 * notifications come from outside the dispatcher's own connection. Callbacks run while the Qt
 * event loop turns, so a test causes a change, pumps the loop and only then looks at what was
 * recorded. The last test kills its server and therefore starts a private Xvfb, while the others
 * need the shared test server.
 */
#include "platform/accessibility/AccessibilityTrustX11.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/instances/RootPropertyWatcher.h"
#include "platform/instances/RunningApplicationsProc.h"
#include "platform/keyboard/KeyboardStateX11.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <tuple>
#include <vector>

namespace talvorn::platform {
namespace {

using Filter = XcbEventDispatcher::Filter;

// Another X client of the test, which makes the windows and changes the properties.
class OtherClient {
public:
    // The root is read through m_connection, so that member must stay declared before m_root:
    // members are initialized in the order of declaration, not of this list.
    OtherClient()
        : m_connection(xcb_connect(testing::xDisplay()->toLocal8Bit().constData(), nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root) {}
    // The windows go first, because xcb_disconnect frees the connection and no request may use it
    // afterwards.
    ~OtherClient() {
        for (const xcb_window_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        xcb_disconnect(m_connection);
    }

    // Makes a one-pixel window that is never mapped, which is enough for property and structure
    // events. The sync() before returning matters: the dispatcher names this window on another
    // connection, and the server orders requests only within one connection, so without it the
    // window might not exist yet.
    xcb_window_t newWindow() {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_windows.push_back(window);
        sync();
        return window;
    }
    // Causes one PropertyNotify on the window. X reports a replaced property even if the value
    // stays the same, so repeated calls work too. When this returns, the server has handled the
    // change.
    void touch(xcb_window_t window) {
        const xcb_atom_t atom = intern("TALVORN_TEST_DISPATCH");
        const uint32_t value = 1;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32, 1,
                            &value);
        sync();
    }

private:
    // Creates the atom if the server does not know it yet, since the only-if-exists argument is 0.
    // Without a reply the result is XCB_ATOM_NONE, and freeing the null reply is harmless.
    xcb_atom_t intern(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    // Waits for the answer to a cheap request. The server handles the requests of one connection
    // in order, so the answer means that everything sent before it has been processed.
    void sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    std::vector<xcb_window_t> m_windows;
};

// Turns the event loop until the condition holds or the time is up. The condition is evaluated
// once more at the end, so a change made by the last pass still counts even if the time ran out
// during it.
template <typename Predicate> bool pumpUntil(Predicate done, int milliseconds = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Asks over the dispatcher's own connection, because your_event_mask tells only what the asking
// client selected. The query also follows the dispatcher's earlier requests on that connection and
// so sees their effect. A failed query gives all bits set, which matches no mask expected here,
// not even 0.
quint32 selectedMask(const XcbEventDispatcher& x, xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr),
        &std::free);
    return reply ? reply->your_event_mask : 0xffffffffu;
}

// Returns null after a failed open. ASSERT_TRUE cannot be used in a function that returns a value,
// so the caller has to stop the test itself.
std::shared_ptr<XcbEventDispatcher> openShared() {
    auto x = XcbEventDispatcher::open(*testing::xDisplay());
    EXPECT_TRUE(x.has_value());
    return x ? *x : nullptr;
}

// Proves the absence of requests by counting: xcb numbers the requests of a connection one after
// another, so two no-operations with adjacent numbers had nothing sent between them.
TEST(XcbEventDispatcherX11Test, AKeyboardAndInputNegotiatedOnAnotherThreadAreNotAskedForAgain) {
    TALVORN_REQUIRE_X_SERVER();
    auto connection = XcbConnection::open(*testing::xDisplay());
    ASSERT_TRUE(connection.has_value());
    XcbEventDispatcher::KeyboardExtension keyboard;
    XcbEventDispatcher::InputExtension input;
    // The thread writes to both locals by reference; join() comes before they are read, so there
    // is no race and they outlive the thread.
    std::thread([&] {
        keyboard = XcbEventDispatcher::negotiateKeyboard(*connection);
        input = XcbEventDispatcher::negotiateInput(*connection);
    }).join();
    EXPECT_TRUE(keyboard.present) << "the test server has the keyboard extension";
    ASSERT_TRUE(input.present) << "the test server has XInput";
    EXPECT_EQ(input.major, 2);
    EXPECT_GE(input.minor, 2);

    xcb_connection_t* raw = connection->get();
    // If this no-operation gets number 7, next is 8. A single request sent by create() or input()
    // would make the later no-operation number 9 and fail the comparison.
    const unsigned int next = xcb_no_operation(raw).sequence + 1;
    // The holder is moved from here, which is why the raw pointer was taken beforehand and is used
    // from now on.
    const auto x = XcbEventDispatcher::create(*std::move(connection), keyboard, input);
    // Called before the second no-operation, so that a negotiation put off until the first use
    // would be counted as well.
    const XcbEventDispatcher::InputExtension& kept = x->input();
    EXPECT_EQ(xcb_no_operation(raw).sequence, next) << "made requests of its own";
    EXPECT_EQ(x->hasDetectableAutoRepeat(), keyboard.detectableAutoRepeat);
    EXPECT_EQ(std::tuple(kept.present, kept.opcode, kept.major, kept.minor),
              std::tuple(input.present, input.opcode, input.major, input.minor));

    // As a dispatcher that asks for itself finds them, XInput once.
    const auto asking = openShared();
    EXPECT_EQ(asking->hasDetectableAutoRepeat(), keyboard.detectableAutoRepeat);
    const XcbEventDispatcher::InputExtension asked = asking->input();
    EXPECT_EQ(std::tuple(asked.present, asked.opcode, asked.major, asked.minor),
              std::tuple(input.present, input.opcode, input.major, input.minor));
    // Counting starts after the first input() call, which may negotiate; the second call must then
    // answer from what was kept.
    const unsigned int after = xcb_no_operation(asking->get()).sequence + 1;
    (void)asking->input();
    EXPECT_EQ(xcb_no_operation(asking->get()).sequence, after) << "asked for XInput again";
}

TEST(XcbEventDispatcherX11Test, AWindowsEventMaskIsTheUnionOfWhatLiveSubscriptionsAsk) {
    TALVORN_REQUIRE_X_SERVER();
    const auto x = openShared();
    ASSERT_TRUE(x);
    OtherClient other;
    const xcb_window_t window = other.newWindow();
    // The callbacks do nothing, as only the selected masks matter here. The returned subscription
    // must be held: dropping it withdraws its part of the mask.
    const auto ask = [&](std::vector<Filter> filters) {
        return x->subscribe({std::move(filters), [](const xcb_generic_event_t&) {}, {}});
    };

    auto properties = ask({Filter::propertyChange(window)});
    auto both = ask({Filter::propertyChange(window),
                     Filter{XCB_CONFIGURE_NOTIFY, std::nullopt, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY}});
    // Names no window; the expectations below find its mask on the root window.
    auto rootOnly = ask({Filter::core(XCB_CONFIGURE_NOTIFY, XCB_EVENT_MASK_STRUCTURE_NOTIFY)});
    // Property change is 0x400000 and structure notify 0x20000, so the union is 0x420000. Once the
    // second subscription ends, 0x400000 must remain, because the first one still asks for it.
    EXPECT_EQ(selectedMask(*x, window),
              quint32(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY));
    EXPECT_EQ(selectedMask(*x, x->root()), quint32(XCB_EVENT_MASK_STRUCTURE_NOTIFY));

    // The first subscription still needs the bit the second one asked for too.
    both.reset();
    EXPECT_EQ(selectedMask(*x, window), quint32(XCB_EVENT_MASK_PROPERTY_CHANGE));
    properties.reset();
    // The last subscription for this window is gone, so nothing stays selected on it, while the
    // selection on the root must not be touched.
    EXPECT_EQ(selectedMask(*x, window), 0u);
    EXPECT_EQ(selectedMask(*x, x->root()), quint32(XCB_EVENT_MASK_STRUCTURE_NOTIFY));
    rootOnly.reset();
    EXPECT_EQ(selectedMask(*x, x->root()), 0u);
}

TEST(XcbEventDispatcherX11Test, EachEventReachesTheSubscriptionsOfItsKindAndWindowOnly) {
    TALVORN_REQUIRE_X_SERVER();
    const auto x = openShared();
    ASSERT_TRUE(x);
    OtherClient other;
    const xcb_window_t first = other.newWindow();
    const xcb_window_t second = other.newWindow();
    // Declared before the subscriptions, whose callbacks hold references to these vectors, so they
    // are destroyed after them.
    std::vector<xcb_window_t> onFirst, onSecond, onAny, onKeys;
    const auto recordInto = [](std::vector<xcb_window_t>& into) {
        // The cast fits property notifications only. The key subscription uses it as well, but
        // that vector is only checked for being empty.
        return [&into](const xcb_generic_event_t& event) {
            into.push_back(reinterpret_cast<const xcb_property_notify_event_t&>(event).window);
        };
    };
    const auto a = x->subscribe({{Filter::propertyChange(first)}, recordInto(onFirst), {}});
    const auto b = x->subscribe({{Filter::propertyChange(second)}, recordInto(onSecond), {}});
    // Names no window, so it must see both changes, in the order in which they were made.
    const auto any = x->subscribe({{Filter::core(XCB_PROPERTY_NOTIFY)}, recordInto(onAny), {}});
    const auto keys = x->subscribe({{Filter::core(XCB_KEY_PRESS)}, recordInto(onKeys), {}});

    other.touch(first);
    other.touch(second);
    ASSERT_TRUE(pumpUntil([&] { return onAny.size() >= 2; }));
    // The wait above ends as soon as the unrestricted subscription has two events. This extra pass
    // gives a duplicate or wrongly routed event the chance to arrive before the exact comparisons.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(onFirst, std::vector<xcb_window_t>{first});
    EXPECT_EQ(onSecond, std::vector<xcb_window_t>{second});
    EXPECT_EQ(onAny, (std::vector<xcb_window_t>{first, second}));
    EXPECT_TRUE(onKeys.empty());
}

TEST(XcbEventDispatcherX11Test, EventsARoundTripReadAreDeliveredBeforeTheLoopWaits) {
    TALVORN_REQUIRE_X_SERVER();
    const auto x = openShared();
    ASSERT_TRUE(x);
    OtherClient other;
    const xcb_window_t window = other.newWindow();
    QEventLoop loop;
    int delivered = 0;
    const auto subscription = x->subscribe({{Filter::propertyChange(window)},
                                            [&](const xcb_generic_event_t&) {
                                                ++delivered;
                                                loop.quit();
                                            },
                                            {}});
    // Works off what is already pending, so that it does not mix with the notification caused
    // below.
    QCoreApplication::processEvents();

    other.touch(window);
    // A plain request of some backend: its answer comes after the notification, which xcb reads into
    // its own queue on the way. The socket has nothing more to say.
    std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
    // Bounds the wait: if the notification stays in xcb's queue, the loop ends after two seconds
    // with a count of 0 instead of hanging.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(delivered, 1);
}

// An X server of this test alone, which it may kill: the shared one of `make test` must live on.
class PrivateXServer {
public:
    // Tries the display numbers 400 to 499 in turn. The display name stays empty if none works or
    // if Xvfb cannot be started at all, and the test must check that before connecting.
    PrivateXServer() {
        // Another test run on this machine may take the same free number a moment earlier: then the
        // server exits at once and the next number is tried.
        for (int number = 400; number < 500; ++number) {
            if (!isFree(number))
                continue;
            const QString display = QStringLiteral(":%1").arg(number);
            m_process.start(QStringLiteral("Xvfb"),
                            {display, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("640x480x24")});
            if (!m_process.waitForStarted(5000))
                return;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            QElapsedTimer timer;
            timer.start();
            // The appearance of the socket is taken as the sign that the server is up; it is
            // polled every 20 ms, for at most 5 seconds.
            while (!QFile::exists(socket) && m_process.state() == QProcess::Running && timer.elapsed() < 5000)
                QThread::msleep(20);
            if (m_process.state() == QProcess::Running && QFile::exists(socket)) {
                m_display = display;
                return;
            }
            // The same QProcess is started again for the next number, which requires that the
            // previous process has ended.
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ~PrivateXServer() { kill(); }

    QString display() const { return m_display; }
    // Ends the server with SIGKILL, so it cannot say goodbye to its clients. The wait afterwards
    // collects the process and brings its state to NotRunning, which turns the later call from the
    // destructor into a no-op. The :: picks the system function, which this method's name would
    // otherwise hide.
    void kill() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
        // A killed server leaves its lock and socket behind; without this every run used up a number.
        QFile::remove(QStringLiteral("/tmp/.X%1-lock").arg(m_display.mid(1)));
        // mid(1) drops the colon, so ":400" gives X400 here and .X400-lock above.
        QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(m_display.mid(1)));
    }

private:
    // No server holds the number: no lock, or a lock whose process is gone (Xvfb replaces those itself).
    static bool isFree(int number) {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
        if (!lock.exists())
            return !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
        // A lock that cannot be read counts as taken.
        if (!lock.open(QIODevice::ReadOnly))
            return false;
        // The lock holds the process id as padded text, hence the trimming. Text that is no number
        // becomes 0 and is refused below, which also matters because kill() with 0 would address
        // the caller's own process group.
        const pid_t holder = pid_t(lock.readAll().trimmed().toInt());
        // Signal 0 is not delivered and only tests whether the process exists. Only ESRCH means it
        // is gone; EPERM means it runs under another user, so the number is in use.
        return holder > 0 && ::kill(holder, 0) != 0 && errno == ESRCH;
    }

    // Set only once a server runs, in the form ":400"; otherwise empty.
    QString m_display;
    QProcess m_process;
};

// CPU time used by all threads of the process, which stands still while they sleep. For example, 2
// s and 500,000,000 ns give 2.5.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Globals, because a Qt message handler is a plain function pointer and cannot capture anything.
int lossMessages = 0;
QtMessageHandler previousHandler = nullptr;
// Counts the loss message and passes each message on to the handler that was there before, so the
// test's log stays complete.
void countLossMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("connection to the X server was lost")))
        ++lossMessages;
    if (previousHandler)
        previousHandler(type, context, message);
}

TEST(XcbEventDispatcherX11Test, AKilledServerIsReportedOnceToEveryBackendAndNothingSpins) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb is not installed; the test kills an X server of its own.");
    PrivateXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "no free display number between :400 and :499";
    auto opened = XcbEventDispatcher::open(server.display());
    ASSERT_TRUE(opened.has_value()) << "the private Xvfb on " << server.display().toStdString()
                                    << " did not answer";
    const std::shared_ptr<XcbEventDispatcher> x = *opened;

    // Counters rather than flags, so that a second report of the same loss fails the test as much
    // as a missing one.
    int rootLost = 0;
    int keysLost = 0;
    const auto rootWatch = x->subscribe({{Filter::propertyChange(x->root())},
                                         [](const xcb_generic_event_t&) {},
                                         [&] {
                                             ++rootLost;
                                         }});
    const auto keyWatch = x->subscribe({{Filter::core(XCB_KEY_PRESS)},
                                        [](const xcb_generic_event_t&) {},
                                        [&] {
                                            ++keysLost;
                                        }});
    // The backends share the one dispatcher and are set up while the server still lives, so a
    // single loss has to reach them all.
    HotKeysXcb hotKeys(x);
    constexpr quint32 allFour = HotKeyCombination::control | HotKeyCombination::option |
                                HotKeyCombination::shift | HotKeyCombination::command;
    // The grab is kept across the loss, so that it is released later, when there is no server left
    // to release it on.
    auto held = hotKeys.grab(
        {98 /* F7 */, allFour}, [] {}, [] {});
    ASSERT_OK(held);
    AccessibilityTrustX11 trust(x);
    KeyboardStateX11 keyboard(x);
    // Both watchers add to the same counter. It must stay 0, as losing the connection is not a
    // change of window or application.
    int changes = 0;
    RootPropertyWatcher watcher(x, {"_NET_ACTIVE_WINDOW"}, [&] { ++changes; });
    RunningApplicationsProc applications(testing::temporaryFolder(), QStringLiteral("/proc"), x);
    applications.setOnApplicationsChanged([&] { ++changes; });
    // Checked before the kill, so that the negative answers further down can only come from the
    // loss.
    ASSERT_TRUE(hotKeys.isSupported());
    ASSERT_TRUE(keyboard.isConnected());

    lossMessages = 0;
    // Installed after the setup and right before the kill, so the count covers the loss alone.
    previousHandler = qInstallMessageHandler(countLossMessages);
    // Returns once the process has ended, so waiting for that is not part of the times measured
    // below.
    server.kill();
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuSeconds();
    QEventLoop loop;
    // The loop runs its full five seconds and does not stop at the loss. A closed socket stays
    // readable, so a notifier left enabled on it would wake the loop without pause and show up as
    // CPU time.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double seconds = double(wall.elapsed()) / 1000.0;
    qInstallMessageHandler(previousHandler);

    // Over five seconds this allows 0.25 s of CPU; a spinning loop would use close to the full
    // five.
    EXPECT_LT(cpu, 0.05 * seconds) << cpu << " s of CPU in " << seconds << " s";
    EXPECT_TRUE(x->isLost());
    EXPECT_EQ(rootLost, 1);
    EXPECT_EQ(keysLost, 1);
    EXPECT_EQ(lossMessages, 1);

    EXPECT_FALSE(hotKeys.isSupported());
    // Uses another key than the grab still held, so the refusal must come from the lost connection
    // and not from a combination already taken.
    const auto refused = hotKeys.grab(
        {97 /* F6 */, allFour}, [] {}, [] {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              QStringLiteral("The connection to the X server was lost, so global shortcuts are not available "
                             "until TALVORN starts again."));
    held->reset(); // gives nothing back to a server that is gone, and does not fail
    EXPECT_FALSE(trust.isTrusted());
    EXPECT_EQ(trust.unsupportedReason(),
              QStringLiteral("The connection to the X server was lost, so TALVORN cannot arrange other "
                             "applications' windows until it starts again."));
    EXPECT_FALSE(keyboard.isConnected());
    EXPECT_FALSE(keyboard.isShiftHeld());
    EXPECT_FALSE(applications.frontmost().has_value());
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace talvorn::platform
