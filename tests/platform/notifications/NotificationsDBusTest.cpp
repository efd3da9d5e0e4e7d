/*
 * Exercises the desktop notification client over a real D-Bus daemon, with a stand-alone service
 * object answering on the other side, and ends with the in-memory double. In the tests on a
 * private bus, a server object moves to its own thread, is exported on a named connection and then
 * claims the service name. The client posts through postAndWait, and the test compares the
 * returned ids with the calls the server recorded, which both threads reach through a mutex.
 * Clicks and closings are signals sent by hand on the server's connection. Teardown keeps one
 * order: object off the connection, connection closed, thread stopped, server deleted.
 */
#include "platform/notifications/NotificationsDBus.h"

#include "platform/testing/FakeNotifications.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace talvorn::platform {
namespace {

// A notification service of our own: answers Notify with increasing ids (after `delay`, when set) and
// records the calls. It lives on a thread of its own, as another process would.
class NotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What one Notify call carried, as far as the tests look at it; the icon, the hints and the
    // timeout are not kept.
    struct Call {
        QString application;
        QString title;
        QString body;
        QStringList actions;
        uint replaces = 0;
    };

    // Hands out a copy made under the lock, so a test can walk through it while Notify appends on
    // the server's thread.
    QList<Call> calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    QList<uint> closed() const {
        QMutexLocker lock(&m_mutex);
        return m_closed;
    }

public Q_SLOTS:
    // The parameter types and their order form the D-Bus signature that callers must match. The
    // returned id counts calls and takes no notice of `replaces`: a replacing call gets a new id
    // as well, so after 41 its answer is 42.
    uint Notify(const QString& application, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        // Sleeps before taking the lock, so that calls() and closed() do not block the test's
        // thread for the length of the delay.
        QThread::msleep(ulong(delay.loadRelaxed()));
        QMutexLocker lock(&m_mutex);
        m_calls.append(Call{application, summary, body, actions, replaces});
        // The size is read after the append and under the same lock: the first call gives 40 + 1 =
        // 41, the next 42.
        return uint(40 + m_calls.size());
    }
    void CloseNotification(uint id) {
        QMutexLocker lock(&m_mutex);
        m_closed.append(id);
    }
    QStringList GetCapabilities() {
        QMutexLocker lock(&m_mutex);
        return m_capabilities;
    }

public:
    void setCapabilities(QStringList capabilities) {
        QMutexLocker lock(&m_mutex);
        m_capabilities = std::move(capabilities);
    }

public:
    // Milliseconds. Atomic because the test's thread sets it while Notify reads it on the server's
    // thread.
    QAtomicInt delay = 0;

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    QList<uint> m_closed;
    // By default the service offers clicks but does not claim to render markup; the markup test
    // swaps this list.
    QStringList m_capabilities{QStringLiteral("actions")};
};

using talvorn::testing::waitUntil;

// Posts and waits for the outcome, which never comes from within post itself.
Notifications::Outcome postAndWait(Notifications& notifications, const NotificationRequest& request) {
    std::optional<Notifications::Outcome> outcome;
    // Set once post is back. A callback run from inside post would still see false here and fail
    // the expectation in the lambda.
    bool returned = false;
    notifications.post(request, [&](Notifications::Outcome answer) {
        EXPECT_TRUE(returned) << "the outcome came before post returned";
        outcome = std::move(answer);
    });
    returned = true;
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    // A wait that ran out becomes an error outcome, so callers fail on their own check instead of
    // reading an empty optional.
    return outcome.value_or(std::unexpected(PlatformError{QStringLiteral("no outcome")}));
}

// Needs no bus: notifyArguments is called on the class itself, and its list is checked position by
// position.
TEST(NotificationsDBusTest, notifyArgumentsHaveTheServicesTypes) {
    const QVariantList arguments = NotificationsDBus::notifyArguments(NotificationRequest{
        QStringLiteral("Export finished"), QStringLiteral("3 files"), QStringLiteral("task-7")});
    ASSERT_EQ(arguments.size(), 8);
    // Application, replaced id, icon, title, body, actions, hints and timeout, in the order of the
    // service's Notify. Qt derives the D-Bus signature from these types, so an int in place of the
    // unsigned id would send "i" where the service expects "u".
    const QList<int> types{QMetaType::QString,     QMetaType::UInt,    QMetaType::QString,
                           QMetaType::QString,     QMetaType::QString, QMetaType::QStringList,
                           QMetaType::QVariantMap, QMetaType::Int};
    for (qsizetype i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(arguments[i].typeId(), types[i]) << "argument " << i;
    EXPECT_EQ(arguments[0].toString(), QStringLiteral("TALVORN"));
    // Zero replaces nothing: the notification is a new one.
    EXPECT_EQ(arguments[1].toUInt(), 0u);
    EXPECT_EQ(arguments[3].toString(), QStringLiteral("Export finished"));
    EXPECT_EQ(arguments[4].toString(), QStringLiteral("3 files"));
    // value(0) yields an empty string for an empty list, so a missing action fails the comparison
    // rather than stopping the program on an index out of range.
    EXPECT_EQ(arguments[5].toStringList().value(0), QStringLiteral("default"));
    EXPECT_EQ(arguments[5].toStringList().size() % 2, 0) << "actions come as key and label pairs";
    // Minus one leaves the time on screen to the service.
    EXPECT_EQ(arguments[7].toInt(), -1);
    EXPECT_TRUE(arguments[6].toMap().isEmpty());

    NotificationRequest passive{QStringLiteral("Battery Running Low"), QStringLiteral("At 20%."), QStringLiteral("b")};
    passive.passive = true;
    // Index 6 is the hints map, which was empty for the ordinary request above; here the passive
    // flag has to put an urgency into it.
    const QVariant urgency = NotificationsDBus::notifyArguments(passive)[6].toMap().value(QStringLiteral("urgency"));
    // Qt sends a UChar as a D-Bus byte, while a plain 0 would travel as a 32-bit integer, so the
    // type is checked apart from the value.
    EXPECT_EQ(urgency.typeId(), QMetaType::UChar) << "the hint is a byte";
    EXPECT_EQ(urgency.toInt(), 0) << "low urgency";
}

TEST(NotificationsDBusTest, postsAndHandsClicksBackByIdentifier) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED(
            "dbus-daemon is not installed or did not start; scripts/install-deps installs it.");

    QThread serverThread;
    serverThread.start();
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    // Its slots then run on serverThread, and a sleep in Notify leaves this thread free.
    auto* server = new NotificationServer;
    server->moveToThread(&serverThread);
    QDBusConnection serverConnection =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("test-server"));
    // Exported before the name is claimed, so a caller that finds the name also finds the object.
    // ExportAllSlots puts the three slots on the bus, while calls(), closed() and
    // setCapabilities() stay local.
    ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server,
                                                QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));

    {
        // The block ends the client's life while the server still runs, before the name is given
        // up below.
        NotificationsDBus notifications(bus.address);
        QStringList activated;
        notifications.setOnActivated([&](const QString& identifier) { activated.append(identifier); });

        const auto first =
            postAndWait(notifications, {QStringLiteral("Recording saved"), QStringLiteral("clip.mp4"),
                                        QStringLiteral("capture:/tmp/clip.mp4")});
        const auto second =
            postAndWait(notifications, {QStringLiteral("Task done"), QString(), QStringLiteral("task-1")});
        ASSERT_OK(first);
        ASSERT_OK(second);
        // The server's first two answers, 40 + 1 and 40 + 2; the signals below refer to the
        // notifications by these numbers.
        EXPECT_EQ(*first, 41u);
        EXPECT_EQ(*second, 42u);
        const auto calls = server->calls();
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].title, QStringLiteral("Recording saved"));
        EXPECT_EQ(calls[0].body, QStringLiteral("clip.mp4"));
        EXPECT_EQ(calls[0].application, QStringLiteral("TALVORN"));
        EXPECT_TRUE(calls[0].actions.contains(QStringLiteral("default")));

        // Sends on the connection that owns the service name, so the signals come from the same
        // sender that answered the posts.
        const auto emitSignal = [&](const QString& name, const QVariantList& arguments) {
            QDBusMessage signal =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                           QStringLiteral("org.freedesktop.Notifications"), name);
            signal.setArguments(arguments);
            serverConnection.send(signal);
        };
        // Another action, a closed notification, and an id that is not ours are all ignored.
        emitSignal(QStringLiteral("ActionInvoked"), {uint(41), QStringLiteral("reply")});
        emitSignal(QStringLiteral("NotificationClosed"), {uint(42), uint(2)});
        emitSignal(QStringLiteral("ActionInvoked"), {uint(42), QStringLiteral("default")});
        emitSignal(QStringLiteral("ActionInvoked"), {uint(99), QStringLiteral("default")});
        // The one click that counts goes last. Messages from one sender arrive in order, so once
        // it shows up in `activated` the four before it have arrived too: "reply" on 41, the
        // closing of 42, the late click on 42 and the unknown 99.
        emitSignal(QStringLiteral("ActionInvoked"), {uint(41), QStringLiteral("default")});
        EXPECT_TRUE(waitUntil([&] { return !activated.isEmpty(); }));
        // Gives a wrongly accepted signal that is still queued a chance to be delivered before the
        // list is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(activated, QStringList{QStringLiteral("capture:/tmp/clip.mp4")});

        // A slow service never holds the caller: post returns at once and the answer follows.
        server->delay.storeRelaxed(1000);
        std::optional<Notifications::Outcome> slow;
        QElapsedTimer timer;
        timer.start();
        notifications.post({QStringLiteral("Slow"), QString(), QString()},
                           [&](Notifications::Outcome answer) { slow = std::move(answer); });
        // The service sleeps for 1000 ms before it answers, so a post that waited for the reply
        // could not be back within 200.
        EXPECT_LT(timer.elapsed(), 200);
        EXPECT_FALSE(slow.has_value());
        EXPECT_TRUE(waitUntil([&] { return slow.has_value(); }));
        ASSERT_TRUE(slow.has_value());
        EXPECT_OK(*slow);
        server->delay.storeRelaxed(0);
    }

    // The name goes but the bus stays up and the connection open: the case of a reachable desktop
    // without a service, which has a message different from that of an unreachable bus.
    serverConnection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    {
        NotificationsDBus notifications(bus.address);
        const auto result =
            postAndWait(notifications, {QStringLiteral("Nobody listens"), QString(), QString()});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, QStringLiteral("TALVORN could not show the notification because no "
                                                         "notification service is running on this desktop."));
    }
    // Constructing a QDBusConnection from a name gives a handle to the connection already open
    // under it, not a new one.
    QDBusConnection(QStringLiteral("test-server")).unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-server"));
    serverThread.quit();
    // The server belongs to this thread, so it may be deleted from here only once the thread has
    // finished; quit alone merely asks its event loop to end.
    serverThread.wait();
    delete server;
}

TEST(NotificationsDBusTest, oneIdentifierReplacesItsNotificationAndOnlyClicksAndDismissalsAnswer) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED(
            "dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    QThread serverThread;
    serverThread.start();
    auto* server = new NotificationServer;
    server->moveToThread(&serverThread);
    // Qt keeps connections by name for the whole process, and connectToBus returns an existing one
    // for a name in use; the tests therefore use names of their own.
    QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-server-2"));
    ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server,
                                                QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    const auto emitSignal = [&](const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        serverConnection.send(signal);
    };
    {
        NotificationsDBus notifications(bus.address);
        QList<NotificationResponse> responses;
        // Responses tell a click from a dismissal, where setOnActivated in the test above hands
        // over just the identifier.
        notifications.setOnResponse([&](const NotificationResponse& response) { responses.append(response); });
        NotificationRequest task{QStringLiteral("Task Needs Your Input"), QString(), QStringLiteral("talvorn.task.A")};
        task.category = QStringLiteral("talvorn.task-report.v1");
        task.userInfo = {{QStringLiteral("taskID"), QStringLiteral("A")}};
        ASSERT_OK(postAndWait(notifications, task));
        // Only the title changes; the identifier stays, and that is what makes the second post a
        // replacement.
        task.title = QStringLiteral("Task Completed");
        const auto replaced = postAndWait(notifications, task);
        ASSERT_OK(replaced);
        ASSERT_EQ(server->calls().size(), 2);
        EXPECT_EQ(server->calls()[0].replaces, 0u);
        // 41 is the id of the first post. The service answers this one with 42, which from now on
        // is the id that stands for the identifier.
        EXPECT_EQ(server->calls()[1].replaces, 41u) << "the same identifier takes the shown one's place";
        EXPECT_EQ(notifications.shownIdentifiers(), QStringList{QStringLiteral("talvorn.task.A")});

        // The second identifier was never posted and must not lead to a close call or spoil the
        // withdrawal of the first.
        notifications.withdraw({QStringLiteral("talvorn.task.A"), QStringLiteral("talvorn.task.unknown")});
        EXPECT_TRUE(waitUntil([&] { return !server->closed().isEmpty(); }));
        // Exactly one close, for the newer id 42; closing 41 would address the notification that
        // was replaced.
        EXPECT_EQ(server->closed(), QList<uint>{*replaced});
        EXPECT_TRUE(notifications.shownIdentifiers().isEmpty());

        // Two calls are already recorded, so these three posts get 43, 44 and 45. Their
        // identifiers differ, so none replaces another.
        const auto dismissed = postAndWait(notifications, {QStringLiteral("Timer"), QString(), QStringLiteral("app.talvorn.timer.done")});
        const auto expired = postAndWait(notifications, {QStringLiteral("Old"), QString(), QStringLiteral("other")});
        const auto clicked = postAndWait(notifications, task);
        ASSERT_OK(dismissed);
        ASSERT_OK(expired);
        ASSERT_OK(clicked);
        // The second argument is the reason for closing: 1 means the notification expired, 2 that
        // the user dismissed it.
        emitSignal(QStringLiteral("NotificationClosed"), {uint(*expired), uint(1)});
        emitSignal(QStringLiteral("NotificationClosed"), {uint(*dismissed), uint(2)});
        emitSignal(QStringLiteral("ActionInvoked"), {uint(*clicked), QStringLiteral("default")});
        // Services close a clicked notification too: no second response.
        emitSignal(QStringLiteral("NotificationClosed"), {uint(*clicked), uint(2)});
        // Waits for two or more, not exactly two, so a surplus response ends the wait and is then
        // caught by the size check.
        EXPECT_TRUE(waitUntil([&] { return responses.size() >= 2; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(responses.size(), 2) << "an expiry is no response";
        EXPECT_EQ(responses[0].identifier, QStringLiteral("app.talvorn.timer.done"));
        EXPECT_EQ(responses[0].action, NotificationResponse::Action::dismissed);
        EXPECT_EQ(responses[1].action, NotificationResponse::Action::clicked);
        // The click signal carried just the id and the action key, so category and userInfo must
        // come from what the client kept of the request.
        EXPECT_EQ(responses[1].category, QStringLiteral("talvorn.task-report.v1"));
        EXPECT_EQ(responses[1].userInfo.value(QStringLiteral("taskID")), QStringLiteral("A"));
        // Expired, dismissed and clicked notifications all leave the list, whether or not they led
        // to a response.
        EXPECT_TRUE(notifications.shownIdentifiers().isEmpty());
    }
    QDBusConnection(QStringLiteral("test-server-2")).unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-server-2"));
    serverThread.quit();
    serverThread.wait();
    delete server;
}

TEST(NotificationsDBusTest, bodiesAreEscapedOnlyForAServiceThatRendersMarkup) {
    // Each turn builds a bus, a server and a client of its own, so capabilities learned in one
    // turn cannot carry over to the other.
    for (const bool markup : {true, false}) {
        testing::PrivateSessionBus bus;
        if (bus.address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED(
                "dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
        QThread serverThread;
        serverThread.start();
        auto* server = new NotificationServer;
        // Set before the object is exported, so the first capability query already sees it. In the
        // other turn the default list stays, which lacks "body-markup".
        if (markup)
            server->setCapabilities({QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
        server->moveToThread(&serverThread);
        QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address, QStringLiteral("markup-server"));
        ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server,
                                                    QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
        {
            NotificationsDBus notifications(bus.address);
            const NotificationRequest request{QStringLiteral("Ring back"), QStringLiteral("Tom & <b>Jerry</b>"),
                                              QStringLiteral("talvorn.todo.X")};
            ASSERT_OK(postAndWait(notifications, request));
            // The same request again: the body must come out alike on a client's first post and on
            // a later one.
            ASSERT_OK(postAndWait(notifications, request));
            const auto calls = server->calls();
            ASSERT_EQ(calls.size(), 2);
            // With markup, the ampersand and the angle brackets become entities, so the user sees
            // the text as written; without it the entities themselves would be shown, so the body
            // goes out untouched.
            const QString expected = markup ? QStringLiteral("Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;") : request.body;
            EXPECT_EQ(calls[0].body, expected) << "markup " << markup;
            EXPECT_EQ(calls[1].body, expected) << "markup " << markup;
            // The title contains nothing to escape; this checks that it arrives unchanged in both
            // turns.
            EXPECT_EQ(calls[0].title, QStringLiteral("Ring back"));
        }
        serverConnection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection(QStringLiteral("markup-server")).unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        // The next turn uses the same connection name, and connectToBus would hand back this
        // connection, tied to the old bus, if it were still registered.
        QDBusConnection::disconnectFromBus(QStringLiteral("markup-server"));
        serverThread.quit();
        serverThread.wait();
        delete server;
    }
}

// The session's bus is killed and started again at its address, with the notification service: the
// next notification reaches the service there.
TEST(NotificationsDBusTest, aNotificationAfterTheBusCameBackReachesTheServiceThere) {
    testing::PrivateSessionBus bus(true);
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED(
            "dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    // Made once, outside the loop: the second round posts through the very object whose bus went
    // away after the first.
    NotificationsDBus notifications(bus.address);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QThread serverThread;
        serverThread.start();
        auto* server = new NotificationServer;
        server->moveToThread(&serverThread);
        // One name for each round, "test-server-0" and then "test-server-1", so that the second
        // connection is opened anew to the restarted bus.
        const QString name = QStringLiteral("test-server-%1").arg(round);
        {
            // The block drops this handle before disconnectFromBus takes the name out of Qt's
            // list, so no local copy keeps the old connection alive.
            QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address, name);
            ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server,
                                                        QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
            ASSERT_OK(postAndWait(notifications, {QStringLiteral("Shown"), QString(), QStringLiteral("one")}));
            // The server is new in each round, so a count of one means that this round's post
            // arrived, and arrived once.
            EXPECT_EQ(server->calls().size(), 1);
            // Taken off the connection before it is deleted: a connection let go of is closed later on
            // Qt's bus thread, which would otherwise still reach the deleted service as it unhooks it.
            serverConnection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
        QDBusConnection::disconnectFromBus(name);
        serverThread.quit();
        serverThread.wait();
        delete server;
        if (round == 0) {
            // Restarted between the rounds only, after the first server is completely gone; the
            // second round then sets up its service on the new daemon.
            ASSERT_TRUE(bus.restart());
        }
    }
}

TEST(NotificationsDBusTest, unreachableBusIsASentence) {
    // No socket exists at this path, so the test needs no daemon and has no reason to skip.
    NotificationsDBus notifications(QStringLiteral("unix:path=/nonexistent/talvorn-bus"));
    // postAndWait also checks here that a failure to connect is reported after post has returned,
    // as a reply from a service is.
    const auto result = postAndWait(notifications, {QStringLiteral("Title"), QString(), QString()});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(
        result.error().message,
        QStringLiteral("TALVORN could not show the notification because it cannot reach the session bus."));
}

TEST(NotificationsDBusTest, realSessionServiceAcceptsAPost) {
    // Without an address libdbus would autolaunch a bus of its own through X11 and leave it running.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        TALVORN_SKIP_UNLESS_REQUIRED(
            "DBUS_SESSION_BUS_ADDRESS is not set; `make test` starts a session bus.");
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        TALVORN_SKIP_UNLESS_REQUIRED(
            "No session bus answers (DBUS_SESSION_BUS_ADDRESS); `make test` starts one.");
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    // A service that is not running yet may still be started by the bus on the first call, so
    // being activatable is enough for the test to go on.
    const auto activatable = session.interface()->activatableServiceNames();
    if (!session.interface()->isServiceRegistered(name) &&
        !(activatable.isValid() && activatable.value().contains(name)))
        GTEST_SKIP() << "No notification service runs on the session bus.";

    NotificationsDBus notifications;
    const auto id =
        postAndWait(notifications, {QStringLiteral("TALVORN test"), QStringLiteral("A test notification."),
                                    QStringLiteral("test")});
    ASSERT_OK(id);
    // Services give ids above zero, since zero in a request means that nothing is replaced.
    EXPECT_GT(*id, 0u);
}

TEST(FakeNotificationsTest, recordsPostsAndPlaysClicks) {
    FakeNotifications notifications;
    QStringList activated;
    notifications.setOnActivated([&](const QString& identifier) { activated.append(identifier); });
    // Comparing the outcome with a number also fails when it holds an error. The double numbers
    // its posts from 1.
    EXPECT_EQ(postAndWait(notifications, {QStringLiteral("A"), QString(), QStringLiteral("a")}), 1u);
    EXPECT_EQ(postAndWait(notifications, {QStringLiteral("B"), QString(), QStringLiteral("b")}), 2u);
    notifications.failWith(PlatformError{QStringLiteral("No service.")});
    EXPECT_FALSE(
        postAndWait(notifications, {QStringLiteral("C"), QString(), QStringLiteral("c")}).has_value());
    // The failed third post is not recorded, so it has no id either and click(3) below finds
    // nothing.
    ASSERT_EQ(notifications.posted().size(), 2);
    EXPECT_TRUE(notifications.click(2));
    EXPECT_FALSE(notifications.click(3));
    // Only the click on 2 reached the handler, with the identifier of the second post; the refused
    // click on 3 left no trace.
    EXPECT_EQ(activated, QStringList{QStringLiteral("b")});
}

} // namespace
} // namespace talvorn::platform

#include "NotificationsDBusTest.moc"
