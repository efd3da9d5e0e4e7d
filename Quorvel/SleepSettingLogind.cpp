/*
 * Takes, holds and gives up a logind inhibitor over D-Bus, and works out whether something else
 * keeps the computer awake with its lid closed. A read sends three calls together and merges their
 * replies into one state. A write keeps the granted descriptor in m_lock, which later reads report
 * as the helper's own lock. All calls share one named connection, reopened on demand, and their
 * replies come back through watch on the event loop. A count of releases ties a pending request to
 * the moment it was sent.
 */
#include "Quorvel/SleepSettingLogind.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QUuid>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace quorvel {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
// Long enough for a busy logind; a read asks its three questions at once, so it waits at most this long.
constexpr int callTimeoutMs = 3000;

QDBusMessage propertyCall(const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << manager << name;
    return call;
}

// An error reply, which is also how a time-out arrives, gives nothing, so read can tell an unknown
// setting from a known one.
std::optional<QString> propertyFrom(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Properties.Get wraps its result in a D-Bus variant, so the QDBusVariant has to be opened
    // before the string inside can be checked.
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Whether another process holds a blocking lock that keeps the computer from sleeping; nothing when the
// list cannot be read.
std::optional<bool> foreignSleepLock(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().first().canConvert<QDBusArgument>())
        return std::nullopt;
    // Must stay const: on a non-const QDBusArgument, beginStructure and its siblings pick the
    // overloads that write an argument instead of reading one.
    const auto list = reply.arguments().first().value<QDBusArgument>();
    // Checked before the loop because the extraction below fits exactly this layout of four
    // strings and two unsigned integers.
    if (list.currentSignature() != QLatin1String("a(ssssuu)"))
        return std::nullopt;
    // Another process's entry "shutdown:sleep" in mode "block" sets this. "handle-lid-switch"
    // alone does not, as the colon-separated parts are compared whole.
    bool found = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        // The helper's own lock is known by its descriptor; a lock that only delays sleep keeps nobody awake.
        if (pid != uint(::getpid()) && mode == QLatin1String("block") &&
            what.split(QLatin1Char(':')).contains(QLatin1String("sleep")))
            found = true;
    }
    list.endArray();
    return found;
}

} // namespace

SleepSettingLogind::SleepSettingLogind(QString busAddress)
    : m_address(std::move(busAddress))
    , m_connectionName(QStringLiteral("quorvel-sleep-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SleepSettingLogind::~SleepSettingLogind() {
    if (m_lock >= 0)
        ::close(m_lock);
    // Qt keeps named connections in a process-wide registry, so this one would outlive the object
    // unless removed by name.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool SleepSettingLogind::connected() {
    QDBusConnection bus(m_connectionName);
    if (bus.isConnected())
        return true;
    // A dropped connection stays registered under its name, and connectToBus would hand that dead
    // one back. Removing the name first forces a new connection.
    QDBusConnection::disconnectFromBus(m_connectionName);
    bus = m_address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_connectionName)
                              : QDBusConnection::connectToBus(m_address, m_connectionName);
    return bus.isConnected();
}

void SleepSettingLogind::watch(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> then) {
    // A call that failed at once (no bus) still finishes from the event loop.
    auto* watcher = new QDBusPendingCallWatcher(call, &m_calls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_calls, [watcher, then = std::move(then)] {
        // Deletion waits until control is back in the event loop, so the watcher's reply can still
        // be read on the next line.
        watcher->deleteLater();
        then(watcher->reply());
    });
}

// Without a bus, `done` runs before this returns; otherwise it runs from the event loop when the
// last of the three replies is in.
void SleepSettingLogind::read(std::function<void(std::optional<SleepSettingState>)> done) {
    if (!connected()) {
        done(std::nullopt);
        return;
    }
    // Shared by the three reply handlers, which may finish in any order. Failed calls are counted
    // down too, so the count goes 3, 2, 1, 0 and `done` is called once, even when logind answers
    // nothing.
    struct Answers {
        int outstanding = 3;
        std::optional<bool> foreign;
        std::optional<QString> onBattery;
        std::optional<QString> onPower;
    };
    auto answers = std::make_shared<Answers>();
    const auto settle = [this, answers, done = std::move(done)] {
        if (--answers->outstanding > 0)
            return;
        // One unreadable answer makes the whole state unknown, rather than reporting a guess as
        // "not disabled".
        if (!answers->foreign || !answers->onBattery || !answers->onPower) {
            done(std::nullopt);
            return;
        }
        // Both settings must say "ignore": with "ignore" on battery and "suspend" on external
        // power, closing the lid can still put the computer to sleep. m_lock is looked at only
        // now, so a lock taken or given up while the calls were out is reported as it stands.
        const bool lidIgnored =
            *answers->onBattery == QLatin1String("ignore") && *answers->onPower == QLatin1String("ignore");
        done(SleepSettingState{m_lock >= 0, *answers->foreign || lidIgnored});
    };
    QDBusConnection bus(m_connectionName);
    watch(bus.asyncCall(QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("ListInhibitors")),
                        callTimeoutMs),
          [answers, settle](const QDBusMessage& reply) {
              answers->foreign = foreignSleepLock(reply);
              settle();
          });
    watch(bus.asyncCall(propertyCall(QStringLiteral("HandleLidSwitch")), callTimeoutMs),
          [answers, settle](const QDBusMessage& reply) {
              answers->onBattery = propertyFrom(reply);
              settle();
          });
    watch(bus.asyncCall(propertyCall(QStringLiteral("HandleLidSwitchExternalPower")), callTimeoutMs),
          [answers, settle](const QDBusMessage& reply) {
              answers->onPower = propertyFrom(reply);
              settle();
          });
}

void SleepSettingLogind::write(bool sleepDisabled, std::function<void(bool accepted)> done) {
    if (!sleepDisabled) {
        // Counted even when no lock is held, because a request may still be on its way. If
        // write(true) went out at count 0 and this raises it to 1, the reply handler sees 0
        // against 1 and drops the grant.
        ++m_releases;
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
        done(true);
        return;
    }
    // Already held, so no second inhibitor is requested and the caller hears success at once.
    if (m_lock >= 0) {
        done(true);
        return;
    }
    if (!connected()) {
        done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("handle-lid-switch:sleep") << QStringLiteral("TALVORN")
         << QStringLiteral("Keeping the computer awake with its lid closed") << QStringLiteral("block");
    watch(QDBusConnection(m_connectionName).asyncCall(call, callTimeoutMs),
          [this, releases = m_releases, done = std::move(done)](const QDBusMessage& message) {
              // The reply object owns its descriptor and closes it when it goes, so each early
              // return below also gives back a lock logind has just granted.
              const QDBusReply<QDBusUnixFileDescriptor> reply(message);
              if (!reply.isValid() || !reply.value().isValid()) {
                  done(false);
                  return;
              }
              // Given up while logind was still answering: the lock it granted is closed unused.
              if (releases != m_releases) {
                  done(false);
                  return;
              }
              // The lock lives as long as a descriptor to it is open, so a duplicate is kept
              // beyond the reply. Close-on-exec stops a started program from inheriting it and
              // holding the lock on. The 3 keeps the duplicate clear of standard input, output and
              // error. If an earlier grant already filled m_lock, that one stays.
              if (m_lock < 0)
                  m_lock = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
              done(m_lock >= 0);
          });
}

} // namespace quorvel
