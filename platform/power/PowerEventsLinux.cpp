/*
 * Turns D-Bus signals, a sysfs poll, a timerfd and the application's quit signal into PowerEvent
 * calls on one handler. What a run registers lives in a Running object that start builds
 * completely before publishing it in m_running, and that stop detaches first and frees later.
 * Handlers may call stop from inside a delivery, so code that runs after a delivery checks
 * m_running again before touching it. The logind delay lock is taken when a run starts, dropped
 * once the sleep handler has returned and requested again after the wake.
 */
#include "platform/power/PowerEventsLinux.h"

#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

constexpr int pollIntervalMs = 5000;

// Declaring the D-Bus signal as a Qt signal lets QDBusAbstractInterface subscribe to it when
// something connects. The name and parameter types must match the remote signal, or nothing
// arrives.
class PropertiesProxy final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    PropertiesProxy(const QString& path, const QDBusConnection& connection)
        : QDBusAbstractInterface(QStringLiteral("org.freedesktop.UPower"), path,
                                 "org.freedesktop.DBus.Properties", connection, nullptr) {}

Q_SIGNALS:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
};

// Works like the proxy above, for logind's manager object; the argument is true before a sleep and
// false after it.
class LogindProxy final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    explicit LogindProxy(const QDBusConnection& connection)
        : QDBusAbstractInterface(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                 "org.freedesktop.login1.Manager", connection, nullptr) {}

Q_SIGNALS:
    void PrepareForSleep(bool start);
};

} // namespace

// Everything that belongs to one run. Replacing the whole object on a restart means no flag,
// baseline or lock carries over from the run before.
struct PowerEventsLinux::Running {
    QDBusConnection connection{QString()};
    // Set only when this run opened its own connection; empty for the shared system bus, which
    // must not be disconnected here.
    QString privateName;
    // The receiver of the connections made in start and the parent of pending call watchers.
    // Destroying it cuts all of them off in one step, even while their senders still exist.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    std::vector<std::unique_ptr<PropertiesProxy>> upower;
    std::unique_ptr<LogindProxy> logind;
    // logind counts the lock as held while this descriptor is open, so assigning an empty one
    // closes it, if no other copy remains, and lets a waiting sleep proceed.
    QDBusUnixFileDescriptor delayLock;
    // Between PrepareForSleep(true) and the wake: a lock granted now would hold the sleep up.
    bool sleeping = false;
    QTimer poll;
    // The last state seen by the poll, kept with the thermal flag so that a tick can tell a change
    // from a repeat.
    QByteArray fingerprint;
    bool thermallyCritical = false;
    int clockDescriptor = -1;
    std::unique_ptr<QSocketNotifier> clockNotifier;

    ~Running() {
        // The notifier goes before its descriptor is closed, so the event loop never watches a
        // closed or reused number.
        clockNotifier.reset();
        if (clockDescriptor >= 0)
            ::close(clockDescriptor);
        context.reset();
        upower.clear();
        logind.reset();
        delayLock = QDBusUnixFileDescriptor();
        if (!privateName.isEmpty())
            QDBusConnection::disconnectFromBus(privateName);
    }

    // Far in the future, so it only ever wakes because the clock was set.
    bool armClock() const {
        // TFD_TIMER_CANCEL_ON_SET takes effect only together with an absolute time on the realtime
        // clock. When the clock is set, the descriptor becomes readable and the read fails with
        // ECANCELED.
        itimerspec far{};
        far.it_value.tv_sec = time_t(INT_MAX);
        return ::timerfd_settime(clockDescriptor, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
    }
};

PowerEventsLinux::PowerEventsLinux(PowerBuses buses, QString sysRoot, QString delayReason)
    : m_buses(std::move(buses))
    , m_sysfs(std::move(sysRoot))
    , m_delayReason(std::move(delayReason)) {}

PowerEventsLinux::~PowerEventsLinux() {
    stop();
}

void PowerEventsLinux::setOnEvent(Handler handler) {
    m_onEvent = std::move(handler);
}

bool PowerEventsLinux::isRunning() const {
    return m_running != nullptr;
}

void PowerEventsLinux::deliver(PowerEvent event) const {
    if (m_onEvent)
        m_onEvent(event);
}

bool PowerEventsLinux::start() {
    // A restart tears the earlier run down first, which also gives up its delay lock before a new
    // one is requested.
    stop();
    auto running = std::make_unique<Running>();
    running->connection = m_buses.system.isEmpty()
                              ? QDBusConnection::systemBus()
                              : QDBusConnection::connectToBus(m_buses.system,
                                                              QStringLiteral("talvorn-powerevents-") +
                                                                  QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!m_buses.system.isEmpty())
        running->privateName = running->connection.name();
    const bool busUp = running->connection.isConnected();
    // Either source is enough to run: without the bus the poll still notices changes, and without
    // sysfs UPower's signals do. With neither, the local Running object is destroyed on return,
    // closing a private connection if one was made.
    if (!busUp && !m_sysfs.isReadable())
        return false;

    QObject* context = running->context.get();
    if (busUp) {
        for (const QString& path : {QStringLiteral("/org/freedesktop/UPower"),
                                    QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice")}) {
            auto proxy = std::make_unique<PropertiesProxy>(path, running->connection);
            QObject::connect(proxy.get(), &PropertiesProxy::PropertiesChanged, context,
                             [this](const QString&, const QVariantMap&, const QStringList&) {
                                 // The changed values are not passed on; the signal only prompts
                                 // the owner to read the state itself.
                                 deliver(PowerEvent::conditionsChanged);
                             });
            running->upower.push_back(std::move(proxy));
        }
        running->logind = std::make_unique<LogindProxy>(running->connection);
        QObject::connect(running->logind.get(), &LogindProxy::PrepareForSleep, context,
                         [this](bool sleeping) { prepareForSleep(sleeping); });
    }

    // The baseline is taken before the timer starts, so the first tick reports only what changed
    // since start and not the state it began with.
    running->fingerprint = m_sysfs.fingerprint();
    running->thermallyCritical = m_sysfs.isThermallyCritical();
    running->poll.setInterval(pollIntervalMs);
    QObject::connect(&running->poll, &QTimer::timeout, context, [this] {
        if (!m_running)
            return;
        const QByteArray fingerprint = m_sysfs.fingerprint();
        const bool critical = m_sysfs.isThermallyCritical();
        const bool changed = fingerprint != m_running->fingerprint || critical != m_running->thermallyCritical;
        // Stored before the delivery, because the handler may stop this run and leave m_running
        // null. One tick gives at most one event, even when supply and thermal state change
        // together.
        m_running->fingerprint = fingerprint;
        m_running->thermallyCritical = critical;
        if (changed)
            deliver(PowerEvent::conditionsChanged);
    });
    running->poll.start();

    running->clockDescriptor = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // Failing here costs only the clock events; the rest of the run goes on and start still
    // succeeds.
    if (running->clockDescriptor >= 0 && running->armClock()) {
        running->clockNotifier = std::make_unique<QSocketNotifier>(running->clockDescriptor, QSocketNotifier::Read);
        QObject::connect(running->clockNotifier.get(), &QSocketNotifier::activated, context, [this] {
            if (!m_running)
                return;
            std::uint64_t expirations = 0;
            const auto got = ::read(m_running->clockDescriptor, &expirations, sizeof expirations);
            // errno is taken right after the read, before another call can overwrite it. A plain
            // expiry reads eight bytes successfully and so does not count as a clock change.
            const bool clockSet = got < 0 && errno == ECANCELED;
            // Armed again before the handler runs, since the handler may stop the run; without
            // this a later clock change would go unnoticed.
            m_running->armClock();
            if (clockSet)
                deliver(PowerEvent::clockChanged);
        });
    } else {
        qWarning("Clock changes cannot be watched here; timed sessions follow the continuous clock only.");
    }

    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, context,
                         [this] { deliver(PowerEvent::quit); });

    // Published only now, when every registration exists. takeDelayLock works on m_running, so it
    // has to come after this line.
    m_running = std::move(running);
    if (busUp)
        takeDelayLock();
    return true;
}

void PowerEventsLinux::stop() {
    if (!m_running)
        return;
    // stop may run inside one of our own deliveries (the owner stops watching as it handles a quit or
    // a sleep): the receiver of every connection goes at once, so nothing more is delivered, while the
    // objects that may be emitting right now go on the next turn of the event loop.
    Running* running = m_running.release();
    // This also destroys the watcher of a lock request still under way, so its late answer is not
    // stored.
    running->context.reset();
    running->poll.stop();
    if (running->clockNotifier)
        running->clockNotifier->setEnabled(false);
    // Let go here rather than with the deferred delete, so a sleep that is waiting need not wait
    // for another turn of the event loop.
    running->delayLock = QDBusUnixFileDescriptor();
    // Without an application object there is no event loop to defer to, so the object is freed at
    // once.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [running] { delete running; });
    else
        delete running;
}

void PowerEventsLinux::takeDelayLock() {
    if (!m_running)
        return;
    // Inhibit answers with a file descriptor that stands for the lock. Mode "delay" only postpones
    // a sleep, up to logind's own limit, where "block" would refuse it. The call is asynchronous,
    // so the main thread does not wait and there is a short time after start in which no lock is
    // held yet.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    call.setArguments({QStringLiteral("sleep"), QStringLiteral("TALVORN"),
                       m_delayReason, QStringLiteral("delay")});
    auto* watcher = new QDBusPendingCallWatcher(m_running->connection.asyncCall(call), m_running->context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_running->context.get(), [this, watcher] {
        watcher->deleteLater();
        // A refused or failed request is passed over quietly: the run continues and still reports
        // sleep and wake, just without holding the sleep back.
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        // A grant that arrives after the sleep began is let go at once; the wake asks again.
        if (reply.isValid() && m_running && !m_running->sleeping)
            m_running->delayLock = reply.value();
    });
}

// The sleep handler has to finish its work before it returns, because the lock is dropped straight
// afterwards and this class does not override holdSleep.
void PowerEventsLinux::prepareForSleep(bool sleeping) {
    if (!m_running)
        return;
    if (sleeping) {
        m_running->sleeping = true;
        // The owner ends its sessions (and their locks) within this call; only then may the system go.
        deliver(PowerEvent::sleep);
        // The handler may have stopped the run, in which case m_running is null and stop has
        // already released the lock.
        if (m_running)
            m_running->delayLock = QDBusUnixFileDescriptor();
        return;
    }
    // Cleared before the new request, since a grant is kept only while this flag is false.
    m_running->sleeping = false;
    deliver(PowerEvent::wake);
    takeDelayLock();
}

} // namespace talvorn::platform

#include "PowerEventsLinux.moc"
