/*
 * Turns D-Bus signals, a poll of sysfs and a timerfd into calls on the power hub, and holds
 * logind's sleep delay lock for it. `attach` must come first: it sets the hub that hears the
 * reports and opens the bus, whose watches last as long as the feed, while `start` and `stop`
 * switch the poll, the clock watch and the quit report. Bus calls are asynchronous, so counters
 * mark which answers are still wanted. The reports hang on two context objects, one for the bus
 * and one for the running watches, and deleting a context silences its reports at once.
 */
#include "platform/power/PowerHubFeedLinux.h"

#include "platform/power/PowerHub.h"

#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

// A change that only the folders show is noticed up to this much later.
constexpr int pollIntervalMs = 5000;
// The settings of one burst (a time daemon's correction in several steps, a host that steps the clock
// ten times a second) are looked at once: the burst ends after this long without another, or at the
// latest `longestClockBurstMs` after it began, so a clock set without pause is still looked at.
constexpr int clockSettleMs = 250;
constexpr qint64 longestClockBurstMs = 2000;

const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString displayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

// Declares the signal under its D-Bus name and argument types, which is what lets QtDBus deliver
// it to a member-pointer connection; a renamed or retyped signal would no longer match the bus.
class PropertiesProxy final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    PropertiesProxy(const QString& path, const QDBusConnection& connection)
        : QDBusAbstractInterface(upowerService, path, "org.freedesktop.DBus.Properties", connection, nullptr) {}

Q_SIGNALS:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
};

// PrepareForSleep carries true before the machine sleeps and false once it is awake again.
class LogindProxy final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    explicit LogindProxy(const QDBusConnection& connection)
        : QDBusAbstractInterface(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                 "org.freedesktop.login1.Manager", connection, nullptr) {}

Q_SIGNALS:
    void PrepareForSleep(bool start);
};

// The properties of this process's login session, whose Active turns false when another session takes
// the seat.
class SessionProxy final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    SessionProxy(const QString& path, const QDBusConnection& connection)
        : QDBusAbstractInterface(QStringLiteral("org.freedesktop.login1"), path, "org.freedesktop.DBus.Properties",
                                 connection, nullptr) {}

Q_SIGNALS:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
};

// An empty address means the system bus, which Qt shares across the process. Any other address
// gets a connection under a random name, because `connectToBus` hands back an existing connection
// when the name is already known; whoever asked must disconnect it by that name.
QDBusConnection connectTo(const QString& address, const QString& prefix) {
    return address.isEmpty() ? QDBusConnection::systemBus()
                             : QDBusConnection::connectToBus(
                                   address, prefix + QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

// The system bus and what is watched on it for the hub's whole life: UPower's values and sleep.
struct PowerHubFeedLinux::Bus {
    // QDBusConnection has no default constructor, so this starts as an unconnected one until
    // `attach` assigns the real one.
    QDBusConnection connection{QString()};
    // Empty for the shared system bus, which must stay connected for its other users.
    QString privateName;
    // Receiver of the bus handlers and parent of the pending calls, so both end with it.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    std::unique_ptr<PropertiesProxy> manager;
    std::unique_ptr<PropertiesProxy> displayDevice;
    std::unique_ptr<LogindProxy> logind;
    std::unique_ptr<SessionProxy> session;
    std::unique_ptr<QDBusServiceWatcher> upowerOwner;
    // logind keeps the lock for as long as this descriptor is open; replacing it with an empty one
    // lets sleep go on.
    QDBusUnixFileDescriptor delayLock;

    // The context goes first, so no handler can run while the proxies are being deleted. The
    // private connection is closed last, when nothing here uses it any more.
    ~Bus() {
        context.reset();
        upowerOwner.reset();
        manager.reset();
        displayDevice.reset();
        logind.reset();
        session.reset();
        delayLock = QDBusUnixFileDescriptor();
        if (!privateName.isEmpty())
            QDBusConnection::disconnectFromBus(privateName);
    }
};

// What runs only while the hub has listeners.
struct PowerHubFeedLinux::Running {
    // Receiver of the connections made in `start`; `stop` deletes it ahead of the objects that
    // emit.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QTimer poll;
    QTimer clockSettle;
    // Runs from the first wake-up of a burst and is restarted only when a new burst begins.
    QElapsedTimer clockBurst;
    QByteArray fingerprint;
    bool thermallyCritical = false;
    // Stays -1 when the timer cannot be created, and the destructor then has nothing to close.
    int clockDescriptor = -1;
    std::unique_ptr<QSocketNotifier> clockNotifier;

    // The notifier must go before the descriptor is closed, or the event loop would still watch a
    // number the system may hand out again.
    ~Running() {
        clockNotifier.reset();
        if (clockDescriptor >= 0)
            ::close(clockDescriptor);
    }

    // Far in the future, so it only ever wakes because the clock was set.
    bool armClock() const {
        // The interval stays zero, so the timer does not repeat.
        itimerspec far{};
        far.it_value.tv_sec = time_t(INT_MAX);
        // Cancel-on-set takes effect only together with an absolute time on the wall clock, so the
        // two flags belong together.
        return ::timerfd_settime(clockDescriptor, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
    }
};

PowerHubFeedLinux::PowerHubFeedLinux(PowerBuses buses, QString sysRoot)
    : m_buses(std::move(buses))
    , m_sysfs(std::move(sysRoot))
    , m_reaper(std::make_unique<QTimer>()) {
    m_reaper->setSingleShot(true);
    m_reaper->setInterval(0);
    // The reaper is also the receiver, so deleting it ends this connection.
    QObject::connect(m_reaper.get(), &QTimer::timeout, m_reaper.get(), [this] { m_retired.clear(); });
}

// `stop` may retire the running watches and start the reaper, so the reaper goes next and the
// retired watches are deleted here directly. The bus goes last, and the delay lock with it.
PowerHubFeedLinux::~PowerHubFeedLinux() {
    stop();
    m_reaper.reset();
    m_retired.clear();
    m_bus.reset();
}

// The nanosecond difference may be negative and the sum is still right: wall 1000.2 s and boot
// 400.7 s give 600 s minus 0.5 s, so 599.5 s. A sleep advances both clocks alike and leaves the
// result as it was.
std::chrono::nanoseconds PowerHubFeedLinux::wallOffset() {
    timespec wall{};
    timespec boot{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    return std::chrono::seconds(wall.tv_sec - boot.tv_sec) + std::chrono::nanoseconds(wall.tv_nsec - boot.tv_nsec);
}

void PowerHubFeedLinux::attach(PowerHub& hub) {
    m_hub = &hub;
    m_bus = std::make_unique<Bus>();
    m_bus->connection = connectTo(m_buses.system, QStringLiteral("talvorn-power-"));
    if (!m_buses.system.isEmpty())
        m_bus->privateName = m_bus->connection.name();
    // `m_bus` stays set with its proxies null, so `start` and `takeDelayLock` test the connection
    // and not just the pointer. The hub can still be fed from sysfs.
    if (!m_bus->connection.isConnected())
        return;
    QObject* context = m_bus->context.get();
    m_bus->manager = std::make_unique<PropertiesProxy>(upowerPath, m_bus->connection);
    m_bus->displayDevice = std::make_unique<PropertiesProxy>(displayDevicePath, m_bus->connection);
    // Both change signals are connected before the first fetch, so a change that arrives while the
    // answer is under way reaches the hub, which lets it win over the fetched value.
    QObject::connect(m_bus->manager.get(), &PropertiesProxy::PropertiesChanged, context,
                     [this](const QString&, const QVariantMap& changed, const QStringList&) {
                         m_hub->upowerChanged(PowerHub::UPowerObject::manager, changed);
                     });
    QObject::connect(m_bus->displayDevice.get(), &PropertiesProxy::PropertiesChanged, context,
                     [this](const QString&, const QVariantMap& changed, const QStringList&) {
                         m_hub->upowerChanged(PowerHub::UPowerObject::displayDevice, changed);
                     });
    m_bus->logind = std::make_unique<LogindProxy>(m_bus->connection);
    QObject::connect(m_bus->logind.get(), &LogindProxy::PrepareForSleep, context, [this](bool sleeping) {
        // Outside a running watch nobody listens, and no lock is held to let go.
        if (m_running)
            m_hub->prepareForSleep(sleeping);
    });
    watchSession();
    // UPower restarts (an update, a crash): its new values are fetched as it comes back, and until
    // then the old ones are not taken for the truth.
    m_bus->upowerOwner = std::make_unique<QDBusServiceWatcher>(upowerService, m_bus->connection,
                                                               QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(m_bus->upowerOwner.get(), &QDBusServiceWatcher::serviceOwnerChanged, context,
                     [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                         // Bumped ahead of the new fetch, so that fetch carries the new count and
                         // any answer still under way is stale. A first appearance has no old
                         // owner and only fetches; a direct handover from one owner to another
                         // does both, the loss first.
                         ++m_upowerGeneration;
                         if (!oldOwner.isEmpty())
                             m_hub->upowerLost();
                         if (!newOwner.isEmpty())
                             fetchUPower();
                     });
    fetchUPower();
}

void PowerHubFeedLinux::watchSession() {
    QObject* context = m_bus->context.get();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("GetSessionByPID"));
    // logind expects an unsigned 32-bit process id, hence the cast.
    call.setArguments({quint32(::getpid())});
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [this, watcher, context] {
        watcher->deleteLater();
        // Outside a login session (a service, a remote shell) there is no seat to lose.
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (!reply.isValid())
            return;
        // The proxy can only be made now, since the session's path is known from this answer.
        m_bus->session = std::make_unique<SessionProxy>(reply.value().path(), m_bus->connection);
        QObject::connect(m_bus->session.get(), &SessionProxy::PropertiesChanged, context,
                         [this](const QString& interface, const QVariantMap& changed, const QStringList&) {
                             // The Properties signal serves all interfaces of the object, so the
                             // interface is checked before `Active` is trusted to be the
                             // session's. Becoming active again is not reported.
                             if (interface == QLatin1String("org.freedesktop.login1.Session")
                                 && changed.contains(QStringLiteral("Active"))
                                 && !changed.value(QStringLiteral("Active")).toBool())
                                 m_hub->sessionResigned();
                         });
    });
}

// Sends one GetAll per object without waiting; the two answers are handled separately, and a
// failed one leaves the hub's values alone. For example, a call sent at count 0 is dropped if
// UPower leaves (1) and returns (2), and the fetch made on its return, sent at 2, counts.
void PowerHubFeedLinux::fetchUPower() {
    QObject* context = m_bus->context.get();
    const auto fetch = [this, context](const QString& path, const QString& interface, PowerHub::UPowerObject object) {
        QDBusMessage call = QDBusMessage::createMethodCall(upowerService, path,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call.setArguments({interface});
        // As a child of the context, a call still pending when the bus goes is deleted with it.
        auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call), context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                         [this, watcher, object, generation = m_upowerGeneration] {
                             watcher->deleteLater();
                             QDBusPendingReply<QVariantMap> reply = *watcher;
                             if (reply.isValid() && generation == m_upowerGeneration)
                                 m_hub->upowerFetched(object, reply.value());
                         });
    };
    fetch(upowerPath, QStringLiteral("org.freedesktop.UPower"), PowerHub::UPowerObject::manager);
    fetch(displayDevicePath, QStringLiteral("org.freedesktop.UPower.Device"), PowerHub::UPowerObject::displayDevice);
}

bool PowerHubFeedLinux::start() {
    if (m_running)
        return true;
    const bool busUp = m_bus && m_bus->connection.isConnected();
    // One source is enough: without a bus the folders are polled, and without readable folders
    // UPower still reports.
    if (!busUp && !m_sysfs.isReadable())
        return false;

    auto running = std::make_unique<Running>();
    QObject* context = running->context.get();
    // The state at the start is the baseline, so the first poll reports only what changed since.
    running->fingerprint = m_sysfs.fingerprint();
    running->thermallyCritical = m_sysfs.isThermallyCritical();
    running->poll.setInterval(pollIntervalMs);
    QObject::connect(&running->poll, &QTimer::timeout, context, [this] {
        const QByteArray fingerprint = m_sysfs.fingerprint();
        const bool critical = m_sysfs.isThermallyCritical();
        const bool changed = fingerprint != m_running->fingerprint || critical != m_running->thermallyCritical;
        // Both values are stored before the hub is told, because a subscriber may call `stop` in
        // response and `m_running` is then null. Nothing may touch `m_running` after that call.
        m_running->fingerprint = fingerprint;
        m_running->thermallyCritical = critical;
        if (changed)
            m_hub->conditionsChanged();
    });
    running->poll.start();

    running->clockSettle.setSingleShot(true);
    running->clockSettle.setInterval(clockSettleMs);
    QObject::connect(&running->clockSettle, &QTimer::timeout, context, [this] { m_hub->clockWasSet(); });
    // Non-blocking, so a wake-up with nothing to read cannot hang the main thread.
    running->clockDescriptor = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // If this fails the other watches still run and `start` still succeeds; a descriptor that was
    // opened is closed with the `Running` that owns it.
    if (running->clockDescriptor >= 0 && running->armClock()) {
        running->clockNotifier = std::make_unique<QSocketNotifier>(running->clockDescriptor, QSocketNotifier::Read);
        QObject::connect(running->clockNotifier.get(), &QSocketNotifier::activated, context, [this] {
            std::uint64_t expirations = 0;
            const auto got = ::read(m_running->clockDescriptor, &expirations, sizeof expirations);
            // A set clock makes the read fail with ECANCELED; an expiry or an empty read is no
            // clock change. `errno` is looked at before `armClock`, whose system call may
            // overwrite it.
            const bool clockSet = got < 0 && errno == ECANCELED;
            m_running->armClock();
            if (!clockSet)
                return;
            // An idle settle timer means the last burst has been reported, so this wake-up begins
            // a new one.
            if (!m_running->clockSettle.isActive())
                m_running->clockBurst.start();
            // Each wake-up in the first two seconds pushes the report back by another 250 ms;
            // later ones leave the timer alone. With a setting every 100 ms, the last restart
            // comes at about 1900 ms and the hub is told at about 2150 ms.
            if (m_running->clockBurst.elapsed() < longestClockBurstMs || !m_running->clockSettle.isActive())
                m_running->clockSettle.start();
        });
    } else {
        qWarning("Clock changes cannot be watched here; timed sessions follow the continuous clock only.");
    }

    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, context, [this] { m_hub->quit(); });

    // The handlers read `m_running`, but they run from the event loop and so not before this
    // assignment.
    m_running = std::move(running);
    return true;
}

void PowerHubFeedLinux::stop() {
    if (!m_running)
        return;
    // stop may run inside one of the feed's own reports (a subscriber stops listening as it handles a
    // quit): the receiver of every connection goes at once, so nothing more is reported, while the
    // objects that may be emitting right now go on the next turn of the event loop.
    Running* running = m_running.get();
    // Moving it out leaves `m_running` null, so a `start` called within the same report builds a
    // fresh set of watches beside the retired one.
    m_retired.push_back(std::move(m_running));
    running->context.reset();
    running->poll.stop();
    running->clockSettle.stop();
    // The descriptor stays open until the reaper runs, and must not wake the event loop until
    // then.
    if (running->clockNotifier)
        running->clockNotifier->setEnabled(false);
    // Without an application no event loop would fire the reaper, so the watches are deleted at
    // once.
    if (QCoreApplication::instance())
        m_reaper->start();
    else
        m_retired.clear();
}

// Returns before logind has answered. The lock held so far stays until the new one is granted, so
// changing the reason leaves no gap, and a refusal keeps the old lock.
void PowerHubFeedLinux::takeDelayLock(const QString& reason) {
    if (!m_bus || !m_bus->connection.isConnected())
        return;
    // Makes earlier requests stale: with requests 1 and 2 under way, the grant for 1 no longer
    // matches and only the one for 2 is kept.
    const quint64 generation = ++m_lockGeneration;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    // In "delay" mode logind holds the sleep back for a limited time only, whereas "block" would
    // prevent it.
    call.setArguments({QStringLiteral("sleep"), QStringLiteral("TALVORN"), reason, QStringLiteral("delay")});
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call), m_bus->context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_bus->context.get(), [this, watcher, generation] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        // A grant for a request since replaced or released (a sleep began, the hub quit) is let go at
        // once by dropping it here.
        if (reply.isValid() && generation == m_lockGeneration)
            m_bus->delayLock = reply.value();
    });
}

// The count is bumped even when no lock is held, since a request may still be under way and its
// grant would otherwise bring back a lock nobody wants.
void PowerHubFeedLinux::releaseDelayLock() {
    ++m_lockGeneration;
    if (m_bus)
        m_bus->delayLock = QDBusUnixFileDescriptor();
}

} // namespace talvorn::platform

#include "PowerHubFeedLinux.moc"
