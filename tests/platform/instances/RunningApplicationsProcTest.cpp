#include "platform/instances/RunningApplicationsProc.h"

#include "platform/instances/ActivationChannel.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <sys/file.h>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>
#include <xcb/xcb.h>

using talvorn::platform::ActivationChannel;
using talvorn::platform::RunningApplication;
using talvorn::platform::RunningApplicationsProc;

namespace {

// From the source folder the build names: __FILE__ is relative to the build folder where the compiler
// cache rewrites paths, and the tests run in another folder.
QString fixture(const char* name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/") + QLatin1String(name);
}

QDateTime bootPlus(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

std::map<qint64, RunningApplication> byPid(const QList<RunningApplication>& applications) {
    std::map<qint64, RunningApplication> map;
    for (const RunningApplication& application : applications)
        map.emplace(application.pid, application);
    return map;
}

// Gives the root the active window it named before the test (`previous`, which this frees), and
// closes the test's window and connection.
void putBackActiveWindowAndClose(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t activeWindow,
                                 xcb_get_property_reply_t* previous, xcb_window_t window) {
    if (previous && xcb_get_property_value_length(previous) == 4)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindow, XCB_ATOM_WINDOW, 32, 1,
                            xcb_get_property_value(previous));
    std::free(previous);
    xcb_destroy_window(connection, window);
    xcb_disconnect(connection);
}

} // namespace

// The tree holds this process (2000), live copies that started before (1500), at the same instant with a
// lower pid (1800), before an update replaced the executable (2400) and after (2500); and what must not
// count: a zombie copy (1900), the same program of another user (2100), a program of the same base name
// elsewhere (2800), other programs and a kernel thread.
TEST(RunningApplicationsProcTest, ListsLiveCopiesOfThisProgramWithTheirLaunchDates) {
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), fixture("proc-copies"));

    const RunningApplication current = applications.current();
    EXPECT_EQ(current.pid, 2000);
    EXPECT_EQ(current.identifier, QStringLiteral("app.talvorn.mac"));
    EXPECT_EQ(current.name, QStringLiteral("TALVORN"));
    EXPECT_EQ(current.executable, QStringLiteral("/opt/TALVORN/bin/TALVORN"));
    EXPECT_EQ(current.launchDate, bootPlus(500));
    EXPECT_FALSE(current.terminated);

    const auto copies = byPid(applications.copiesOfThisApplication());
    ASSERT_EQ(copies.size(), 4u);
    const std::map<qint64, QDateTime> expected{
        {1500, bootPlus(300)}, {1800, bootPlus(500)}, {2400, bootPlus(400)}, {2500, bootPlus(700)}};
    for (const auto& [pid, launchDate] : expected) {
        ASSERT_TRUE(copies.contains(pid)) << pid;
        const RunningApplication& copy = copies.at(pid);
        EXPECT_EQ(copy.launchDate, launchDate) << pid;
        EXPECT_EQ(copy.identifier, QStringLiteral("app.talvorn.mac")) << pid;
        EXPECT_EQ(copy.executable, QStringLiteral("/opt/TALVORN/bin/TALVORN")) << pid;
        EXPECT_FALSE(copy.terminated) << pid;
    }
    // Launch dates in order: earlier, equal, later.
    EXPECT_LT(*copies.at(1500).launchDate, *current.launchDate);
    EXPECT_EQ(*copies.at(1800).launchDate, *current.launchDate);
    EXPECT_GT(*copies.at(2500).launchDate, *current.launchDate);
}

// The copy that holds the session's lock counts wherever its program lies (2800 runs a TALVORN from
// another folder); a lock nobody holds names nobody, whatever pid its file still records.
TEST(RunningApplicationsProcTest, TheSessionsRunningCopyCountsWhereverItsProgramLies) {
    const QString runtime = talvorn::testing::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(ActivationChannel::folder(runtime)));
    QFile lock(ActivationChannel::lockPath(runtime));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    lock.write("2800\n");
    lock.flush();
    const RunningApplicationsProc applications(runtime, fixture("proc-copies"));
    EXPECT_FALSE(byPid(applications.copiesOfThisApplication()).contains(2800));

    ASSERT_EQ(::flock(int(lock.handle()), LOCK_EX | LOCK_NB), 0);
    const auto copies = byPid(applications.copiesOfThisApplication());
    ASSERT_TRUE(copies.contains(2800));
    EXPECT_EQ(copies.at(2800).identifier, QStringLiteral("app.talvorn.mac"));
    EXPECT_EQ(copies.at(2800).executable, QStringLiteral("/home/user/other/TALVORN"));
    EXPECT_EQ(copies.size(), 5u);
}

TEST(RunningApplicationsProcTest, AllIsThisSessionsApplicationsNamedByAppScopeElseExecutable) {
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), fixture("proc-copies"));
    const auto all = byPid(applications.all());

    const std::map<qint64, QString> expected{
        {1500,
         QStringLiteral("app.talvorn.mac")}, // its app scope (a terminal's) does not override the executable
        {1800, QStringLiteral("app.talvorn.mac")},
        {2000, QStringLiteral("app.talvorn.mac")},
        {2200, QStringLiteral("firefox-esr")},     // escaped dash in the scope name
        {2300, QStringLiteral("org.kde.konsole")}, // app service with an instance suffix
        {2400, QStringLiteral("app.talvorn.mac")},
        {2500, QStringLiteral("app.talvorn.mac")},
        {3300, QStringLiteral("org.gnome.Calculator")}, // started for this display ("unix:0.0" is ":0")
        // Not applications: bash (2350), "weird" (2700) and another program called TALVORN (2800) have
        // neither a window nor a desktop entry; xterm (2900) is another login's; gedit (3100) runs on
        // another display of this login; evince (3200) names no display and is in no login session.
    };
    ASSERT_EQ(all.size(), expected.size());
    for (const auto& [pid, identifier] : expected) {
        ASSERT_TRUE(all.contains(pid)) << pid;
        EXPECT_EQ(all.at(pid).identifier, identifier) << pid;
    }
    EXPECT_EQ(all.at(2200).launchDate, bootPlus(150));
    EXPECT_EQ(all.at(2200).name, QStringLiteral("firefox-esr"));
}

TEST(RunningApplicationsProcTest, CurrentOnTheRealProcIsThisProcess) {
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder());
    const RunningApplication current = applications.current();
    EXPECT_EQ(current.pid, qint64(::getpid()));
    EXPECT_EQ(current.identifier, QStringLiteral("app.talvorn.mac"));
    EXPECT_EQ(current.executable, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    ASSERT_TRUE(current.launchDate.has_value());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_LE(*current.launchDate, now.addSecs(2));
    EXPECT_GE(*current.launchDate, now.addSecs(-600));
    for (const RunningApplication& copy : applications.copiesOfThisApplication())
        EXPECT_NE(copy.pid, current.pid);
}

TEST(RunningApplicationsProcTest, FrontmostIsNothingWithoutAnXConnection) {
    RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), QStringLiteral("/proc"),
                                         nullptr);
    EXPECT_FALSE(applications.frontmost().has_value());
}

// The window says nothing of its process (no _NET_WM_PID, like xeyes and many Xaw and Java windows): the
// server names the client that made it.
TEST(RunningApplicationsProcTest, FrontmostIsTheProcessThatMadeTheActiveWindow) {
    TALVORN_REQUIRE_X_SERVER();
    const QByteArray display = talvorn::testing::xDisplay()->toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    };
    const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const quint32 pid = quint32(::getpid());

    xcb_get_property_reply_t* previous = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr);
    auto x = talvorn::platform::XcbEventDispatcher::open(QString::fromLocal8Bit(display));
    ASSERT_TRUE(x.has_value());
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), QStringLiteral("/proc"),
                                               *x);
    // The window manager rewrites the property whenever the focus moves (other tests share the
    // server), so a few tries are allowed.
    std::optional<RunningApplication> frontmost;
    for (int attempt = 0; attempt < 3 && !(frontmost && frontmost->pid == pid); ++attempt) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindow, XCB_ATOM_WINDOW, 32, 1,
                            &window);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        frontmost = applications.frontmost();
    }
    putBackActiveWindowAndClose(connection, root, activeWindow, previous, window);

    ASSERT_TRUE(frontmost.has_value());
    EXPECT_EQ(frontmost->pid, qint64(pid));
    EXPECT_EQ(frontmost->identifier, QStringLiteral("app.talvorn.mac"));
}

// Who is in front is kept between questions; a change of the active window made just before a question,
// with no turn of the event loop between, is still the answer (a copy made the moment another window
// came to the front is attributed to it).
TEST(RunningApplicationsProcTest, FrontmostFollowsEveryChangeOfTheActiveWindowAtOnce) {
    TALVORN_REQUIRE_X_SERVER();
    const QByteArray display = talvorn::testing::xDisplay()->toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* interned =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(interned, nullptr);
    const xcb_atom_t activeWindow = interned->atom;
    std::free(interned);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_get_property_reply_t* previous = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr);
    auto x = talvorn::platform::XcbEventDispatcher::open(QString::fromLocal8Bit(display));
    ASSERT_TRUE(x.has_value());
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), QStringLiteral("/proc"),
                                               *x);
    // The property as a window manager writes it, with a round trip so the server has sent its change
    // to every watcher before the question.
    const auto activate = [&](xcb_window_t active) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindow, XCB_ATOM_WINDOW, 32, 1, &active);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    };
    const qint64 pid = ::getpid();
    // Each step in turn: this window in front, none, this window again, asked twice each. The window
    // manager may rewrite the property meanwhile (other tests share the server): a step may be retried.
    std::vector<std::string> answers;
    for (const xcb_window_t active : {window, xcb_window_t{XCB_WINDOW_NONE}, window}) {
        const bool expectsUs = active != XCB_WINDOW_NONE;
        bool right = false;
        for (int attempt = 0; attempt < 3 && !right; ++attempt) {
            activate(active);
            const auto first = applications.frontmost();
            const auto second = applications.frontmost();
            right = expectsUs ? (first && first->pid == pid && second && second->pid == pid)
                              : (!(first && first->pid == pid) && !(second && second->pid == pid));
        }
        answers.push_back(expectsUs ? (right ? "this process" : "not this process")
                                    : (right ? "none" : "still this process"));
    }
    putBackActiveWindowAndClose(connection, root, activeWindow, previous, window);
    EXPECT_EQ(answers, (std::vector<std::string>{"this process", "none", "this process"}));
}

TEST(RunningApplicationsProcTest, TellsLaunchesAndQuitsApartFromFocusChanges) {
    TALVORN_REQUIRE_X_SERVER();
    const QByteArray display = talvorn::testing::xDisplay()->toLocal8Bit();
    auto x = talvorn::platform::XcbEventDispatcher::open(QString::fromLocal8Bit(display));
    ASSERT_TRUE(x.has_value());
    RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), QStringLiteral("/proc"), *x);
    int launchesOrQuits = 0;
    int focusChanges = 0;
    applications.setOnApplicationChanges([&](talvorn::platform::ApplicationChanges changes) {
        launchesOrQuits += changes.launchedOrQuit;
        focusChanges += changes.frontmostChanged;
    });
    const auto pump = [](int milliseconds) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ::usleep(10'000);
        }
    };

    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // A new top-level window is a launch to the window manager: it adds it to _NET_CLIENT_LIST.
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    pump(500);
    EXPECT_GE(launchesOrQuits, 1);

    // Rewriting the active window alone is a focus change and nothing else.
    const int launchesBefore = launchesOrQuits;
    const int focusBefore = focusChanges;
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(reply, nullptr);
    xcb_get_property_reply_t* active = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, reply->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const xcb_window_t current = active && xcb_get_property_value_length(active) == 4
                                     ? *static_cast<xcb_window_t*>(xcb_get_property_value(active))
                                     : xcb_window_t{XCB_NONE};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, reply->atom, XCB_ATOM_WINDOW, 32, 1, &current);
    xcb_flush(connection);
    std::free(active);
    std::free(reply);
    pump(300);
    EXPECT_GT(focusChanges, focusBefore);
    EXPECT_EQ(launchesOrQuits, launchesBefore);

    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    pump(300);
    EXPECT_GT(launchesOrQuits, launchesBefore);
    xcb_disconnect(connection);
}

// A program without a desktop entry or launch unit counts once it shows a window on this display.
TEST(RunningApplicationsProcTest, AProgramWithAWindowIsAnApplicationOfThisSession) {
    TALVORN_REQUIRE_X_SERVER();
    const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    if (xterm.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed; scripts/install-deps installs it.");
    const QString display = *talvorn::testing::xDisplay();
    auto x = talvorn::platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value());
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), QStringLiteral("/proc"), *x);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(environment);
    child.start(xterm, {QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const auto listed = [&] { return byPid(applications.all()).contains(pid); };
    EXPECT_TRUE(talvorn::testing::waitUntil(listed, 15'000)) << "the window makes it an application";
    child.kill();
    child.waitForFinished();
    EXPECT_FALSE(listed());
}

// The window manager is part of the desktop: even with a desktop entry (openbox ships one) and started
// for this display, it is no application to choose.
TEST(RunningApplicationsProcTest, TheWindowManagerIsNoApplication) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    std::optional<qint64> windowManager;
    talvorn::platform::FakeApplicationIdentity identity;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // Every process of the test's user "has a desktop entry", so only the rules below decide.
        identity.setProcess(pid, QStringLiteral("org.example.p%1").arg(pid));
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        const bool forThisDisplay = environ.open(QIODevice::ReadOnly) &&
                                    environ.readAll().split('\0').contains("DISPLAY=" + display.toLocal8Bit());
        if (forThisDisplay && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QLatin1String("/openbox")))
            windowManager = pid;
    }
    if (!windowManager)
        TALVORN_SKIP_UNLESS_REQUIRED("openbox does not manage this display; `make test` starts it.");
    auto x = talvorn::platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value());
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), QStringLiteral("/proc"), *x,
                                               &identity);
    const auto all = byPid(applications.all());
    EXPECT_FALSE(all.contains(*windowManager)) << "openbox (" << *windowManager << ") was listed as an application";
}

TEST(RunningApplicationsProcTest, OtherApplicationsAreNamedByTheirIdentityWhereItKnowsThem) {
    talvorn::platform::FakeApplicationIdentity identity;
    identity.setProcess(2200, QStringLiteral("org.mozilla.firefox"));
    identity.setApplicationName(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    identity.setProcess(1800, QStringLiteral("org.example.other"));
    identity.setProcess(2700, QStringLiteral("org.example.weird"));
    const RunningApplicationsProc applications(talvorn::testing::temporaryFolder(), fixture("proc-copies"),
                                               nullptr, &identity);
    const auto all = byPid(applications.all());
    EXPECT_EQ(all.at(2200).identifier, QStringLiteral("org.mozilla.firefox"));
    EXPECT_EQ(all.at(2200).name, QStringLiteral("Firefox"));
    // Copies of TALVORN stay TALVORN whatever the desktop calls their program.
    EXPECT_EQ(all.at(1800).identifier, QStringLiteral("app.talvorn.mac"));
    // Unknown to the identity: the launch unit's id, else the executable's name, as before.
    EXPECT_EQ(all.at(2300).identifier, QStringLiteral("org.kde.konsole"));
    EXPECT_FALSE(all.contains(2350)) << "a shell the identity does not know is no application";
    ASSERT_TRUE(all.contains(2700)) << "a program with a desktop entry is one without a window";
    EXPECT_EQ(all.at(2700).identifier, QStringLiteral("org.example.weird"));
}
