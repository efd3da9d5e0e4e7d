/*
 * Runs the sleep diary against a fake logind on a private session bus, to check when its delay
 * lock is taken and released and how inhibitors become blockers. Calls cross the bus to an object
 * on its own thread, so the test thread can wait without holding up the answers. The pipe behind a
 * lock tells whether it is still held, and a wrapper around the stored settings reads that state
 * in the middle of a save.
 */
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "platform/power/PowerAssertionsLogind.h"
#include "platform/power/PowerHub.h"
#include "platform/power/PowerHubFeedLinux.h"
#include "tests/power/sleep/SleepDiaryFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace talvorn {
namespace {

struct Inhibitor {
    QString what, who, why, mode;
    uint uid = 0;
    uint pid = 0;
};

// One structure of four strings and two unsigned numbers, the entry type that logind's
// ListInhibitors replies with. operator>> has to read the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const Inhibitor& inhibitor) {
    argument.beginStructure();
    argument << inhibitor.what << inhibitor.who << inhibitor.why << inhibitor.mode << inhibitor.uid
             << inhibitor.pid;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Inhibitor& inhibitor) {
    argument.beginStructure();
    argument >> inhibitor.what >> inhibitor.who >> inhibitor.why >> inhibitor.mode >> inhibitor.uid >>
        inhibitor.pid;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace talvorn

// The macro has to stand outside any namespace and before qDBusRegisterMetaType uses the type,
// which is why the namespaces close and reopen around it.
Q_DECLARE_METATYPE(talvorn::Inhibitor)

namespace talvorn {
namespace {

// logind's manager on the test's own bus: Inhibit hands out the write end of a pipe and keeps the read
// end, which reports the hang-up once the caller let go of the lock; ListInhibitors answers the list
// the test set.
class Login1StandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~Login1StandIn() override {
        for (const int fd : std::as_const(m_locks))
            ::close(fd);
    }

    // Looks only at the newest lock. While a write end is open and nothing is written, poll with a
    // timeout of 0 finds no event and returns 0, so the lock counts as held. Once the last write
    // end closes, poll reports POLLHUP, which needs no request in the event mask, and returns 1.
    bool lockHeld() const {
        QMutexLocker lock(&m_mutex);
        if (m_locks.isEmpty())
            return false;
        pollfd entry{m_locks.last(), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 0;
    }
    // Released locks stay in the list, so this counts the locks ever handed out: 1 after recording
    // starts, 2 after the first wake.
    int locksTaken() const {
        QMutexLocker lock(&m_mutex);
        return int(m_locks.size());
    }
    // Has no mutex, so a test fills it on the object's own thread, where ListInhibitors reads it.
    QList<Inhibitor> inhibitors;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString&, const QString&) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        {
            QMutexLocker lock(&m_mutex);
            m_locks.append(ends[0]);
        }
        // QDBusUnixFileDescriptor duplicates the descriptor it is given, so the original is closed
        // here. Left open, it would keep the pipe from hanging up, and lockHeld() would stay true
        // after the caller's release.
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }
    QList<Inhibitor> ListInhibitors() { return inhibitors; }

private:
    mutable QMutex m_mutex;
    QList<int> m_locks;
};

// Notes, at every write of the diary, whether the sleep lock was still held at that moment.
class WatchedDefaults final : public platform::Defaults {
public:
    WatchedDefaults(std::shared_ptr<platform::Defaults> inner, const Login1StandIn& logind)
        : m_inner(std::move(inner))
        , m_logind(logind) {}
    std::optional<QVariant> value(const QString& key) const override { return m_inner->value(key); }
    std::expected<void, platform::PlatformError> setValue(const QString& key, const QVariant& value) override {
        // The lock is looked at before the value reaches the inner store. Only a journal that ends
        // in sleepRequested sets the flag, so the later save of the wake leaves it as it was, and
        // an empty flag means that no such save came.
        const auto journal = SleepDiagnosticJournal::fromJson(value.toByteArray());
        if (journal && !journal->events.isEmpty() &&
            journal->events.last().kind == SleepDiagnosticEvent::Kind::sleepRequested)
            sleepSavedWithLockHeld = m_logind.lockHeld();
        return m_inner->setValue(key, value);
    }
    std::expected<void, platform::PlatformError> remove(const QString& key) override { return m_inner->remove(key); }
    QVariantMap persistentDomain() const override { return m_inner->persistentDomain(); }
    std::expected<void, platform::PlatformError> setPersistentDomain(const QVariantMap& domain) override {
        return m_inner->setPersistentDomain(domain);
    }
    std::expected<void, platform::PlatformError> synchronize() override { return m_inner->synchronize(); }

    std::optional<bool> sleepSavedWithLockHeld;

private:
    std::shared_ptr<platform::Defaults> m_inner;
    const Login1StandIn& m_logind;
};

// A bus round trip can take seconds while the whole suite runs at once under the sanitizers.
constexpr int busWaitMs = 15'000;

class SleepDiaryLogindTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED(
                "dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
        qDBusRegisterMetaType<Inhibitor>();
        qDBusRegisterMetaType<QList<Inhibitor>>();
        serverThread.start();
        // Created without a parent, because an object that has one cannot move to another thread.
        logind = new Login1StandIn;
        logind->moveToThread(&serverThread);
        server = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-diary-logind"));
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/login1"), logind,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    void TearDown() override {
        // Null when SetUp skipped the test, and then no thread runs either. The deletion is queued
        // on the object's own thread before that loop is told to quit, and wait() keeps the
        // QThread from being destroyed while it still runs.
        if (logind) {
            server.unregisterService(QStringLiteral("org.freedesktop.login1"));
            QDBusConnection::disconnectFromBus(QStringLiteral("test-diary-logind"));
            QMetaObject::invokeMethod(logind, &QObject::deleteLater);
            serverThread.quit();
            serverThread.wait();
        }
    }
    // Sends what logind broadcasts: true just before the system sleeps, false after it woke.
    // Sending does not wait for the receiver, so the test waits for the effect on the lock.
    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        server.send(signal);
    }

    testing::PrivateSessionBus bus;
    QThread serverThread;
    Login1StandIn* logind = nullptr;
    QDBusConnection server{QString()};
};

TEST_F(SleepDiaryLogindTest, aSleepIsSavedBeforeTheDiaryLetsTheSystemGo) {
    testing::SleepDiaryFakes fakes;
    auto watched = std::make_shared<WatchedDefaults>(fakes.defaults, *logind);
    const auto hub = std::make_shared<platform::PowerHub>(
        std::make_unique<platform::PowerHubFeedLinux>(platform::PowerBuses{bus.address, bus.address},
                                                      QStringLiteral("/nonexistent")),
        &platform::PowerHubFeedLinux::wallOffset);
    const auto events =
        hub->subscribe(platform::PowerHub::Subscriber::diary, QStringLiteral("Note the sleep in the sleep diary"));
    SleepDiagnosticsController diary(
        {watched, *fakes.awake.controller, {}, events.get(), {}, true, [&] { return fakes.clock; }, {}});
    diary.setRecording(true);
    ASSERT_TRUE(testing::waitUntil([&] { return logind->lockHeld(); }, busWaitMs)) << "recording takes a delay lock";

    prepareForSleep(true);
    // Once the lock is gone the save must already have happened, so the flag and the journal are
    // read without a further wait.
    ASSERT_TRUE(testing::waitUntil([&] { return !logind->lockHeld(); }, busWaitMs));
    EXPECT_EQ(watched->sleepSavedWithLockHeld, true) << "the sleep was stored while the system still waited";
    EXPECT_EQ(fakes.storedJournal().events.last().kind, SleepDiagnosticEvent::Kind::sleepRequested);

    prepareForSleep(false);
    ASSERT_TRUE(testing::waitUntil([&] { return logind->locksTaken() == 2 && logind->lockHeld(); }, busWaitMs))
        << "a new lock is taken after the wake";
    EXPECT_EQ(fakes.storedJournal().events.last().kind, SleepDiagnosticEvent::Kind::woke);

    diary.setRecording(false);
    EXPECT_TRUE(testing::waitUntil([&] { return !logind->lockHeld(); }, busWaitMs))
        << "no lock is kept while not recording";
}

TEST_F(SleepDiaryLogindTest, inhibitorsShowAsBlockersNamedAfterTheirProcess) {
    const qint32 self = qint32(::getpid());
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const QString ownName = QString::fromUtf8(comm.readAll()).trimmed();
    // Blocks until the list is set on the object's thread, so the captured locals stay valid and
    // the refresh below finds the full list.
    QMetaObject::invokeMethod(
        logind,
        [&] {
            logind->inhibitors = {
                {"sleep", "Backups", "Copying files", "block", 1000, uint(self)},
                {"sleep:idle", "Player", "", "delay", 1000, 999'999'999},
            };
        },
        Qt::BlockingQueuedConnection);
    testing::SleepDiaryFakes fakes;
    fakes.assertions.reset();
    SleepDiagnosticsController diary(
        {fakes.defaults,
         *fakes.awake.controller,
         {},
         nullptr,
         std::make_shared<platform::PowerAssertionsLogind>(platform::PowerBuses{bus.address, bus.address}),
         true,
         [&] { return fakes.clock; },
         {}});
    diary.refreshBlockers();
    ASSERT_TRUE(testing::waitUntil([&] { return !diary.isRefreshing(); }, busWaitMs));
    ASSERT_EQ(diary.error(), std::nullopt);
    ASSERT_EQ(diary.blockers().size(), 2);
    // The id is the process number, a dash and 0 for the only entry of that process. The test's
    // own process is named as in its comm file; 999999999 lies above the largest process number
    // Linux gives out, so there the name falls back to Process. An empty reason becomes Unnamed
    // activity, and the delay mode is added to the type.
    EXPECT_EQ(diary.blockers()[0],
              (SleepBlocker{QString::number(self) + "-0", self, ownName, "sleep", "Copying files"}));
    EXPECT_EQ(diary.blockers()[1], (SleepBlocker{"999999999-0", 999'999'999, "Process", "sleep:idle (delay)",
                                                 "Unnamed activity"}));

    // Without the service the refresh ends in an error, and the two blockers from the last good
    // answer stay listed.
    server.unregisterService(QStringLiteral("org.freedesktop.login1"));
    diary.refreshBlockers();
    ASSERT_TRUE(testing::waitUntil([&] { return !diary.isRefreshing(); }, busWaitMs));
    EXPECT_EQ(diary.error(),
              "The system did not provide its current power assertions. Try Refresh Blockers again.");
    EXPECT_EQ(diary.blockers().size(), 2);
}

} // namespace
} // namespace talvorn

#include "SleepDiaryLogindTest.moc"
