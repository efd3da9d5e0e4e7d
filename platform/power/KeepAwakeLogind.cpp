#include "platform/power/KeepAwakeLogind.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QUuid>
#include <optional>
#include <utility>
#include <vector>

namespace talvorn::platform {
namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionManagerService = QStringLiteral("org.gnome.SessionManager");
const QString sessionManagerPath = QStringLiteral("/org/gnome/SessionManager");

// The screen savers that take an inhibit on the session bus, each asked where it runs: the
// freedesktop one (KDE, Xfce, xscreensaver's bridge), MATE's and Cinnamon's.
struct ScreenSaverService {
    QString service;
    QString path;
};
const ScreenSaverService screenSavers[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
    {QStringLiteral("org.mate.ScreenSaver"), QStringLiteral("/org/mate/ScreenSaver")},
    {QStringLiteral("org.cinnamon.ScreenSaver"), QStringLiteral("/org/cinnamon/ScreenSaver")},
};
// Long enough for a busy logind or polkit, short enough that a hung bus cannot freeze the application.
constexpr int callTimeoutMs = 3000;

QDBusConnection connect(const QString& address, QDBusConnection::BusType fallback, const QString& role) {
    if (address.isEmpty())
        return fallback == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                                      : QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("talvorn-keepawake-%1-%2")
                                                      .arg(role, QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

bool hasOwner(const QDBusConnection& connection, const QString& service) {
    if (!connection.isConnected() || !connection.interface())
        return false;
    const auto reply = connection.interface()->isServiceRegistered(service);
    return reply.isValid() && reply.value();
}

std::optional<uint> cookieCall(const QDBusConnection& connection, const QString& service, const QString& path,
                               const QString& interface, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    call.setArguments(arguments);
    const QDBusMessage reply = connection.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint cookie = reply.arguments().constFirst().toUInt(&ok);
    return ok ? std::optional<uint>(cookie) : std::nullopt;
}

void sendRelease(const QDBusConnection& connection, const QString& service, const QString& path,
                 const QString& interface, const QString& method, uint cookie) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments({cookie});
    // No answer is awaited: the service drops our inhibit either way when our connection goes.
    connection.send(call);
}

} // namespace

struct KeepAwakeLogind::Buses {
    QDBusConnection system;
    QDBusConnection session;
    QString systemName;
    QString sessionName;

    explicit Buses(const PowerBuses& addresses)
        : system(connect(addresses.system, QDBusConnection::SystemBus, QStringLiteral("system")))
        , session(connect(addresses.session, QDBusConnection::SessionBus, QStringLiteral("session"))) {
        if (!addresses.system.isEmpty())
            systemName = system.name();
        if (!addresses.session.isEmpty())
            sessionName = session.name();
    }
    ~Buses() {
        if (!systemName.isEmpty())
            QDBusConnection::disconnectFromBus(systemName);
        if (!sessionName.isEmpty())
            QDBusConnection::disconnectFromBus(sessionName);
    }
};

struct KeepAwakeLogind::Hold {
    QDBusUnixFileDescriptor descriptor;
    std::optional<uint> sessionManagerCookie;
    // The cookie of each screen saver in `screenSavers` that took an inhibit.
    std::vector<std::pair<const ScreenSaverService*, uint>> screenSaverCookies;
    std::unique_ptr<DisplayAwake::Hold> display;
};

KeepAwakeLogind::KeepAwakeLogind(PowerBuses buses, std::unique_ptr<DisplayAwake> display)
    : m_buses(std::make_unique<Buses>(buses))
    , m_display(std::move(display)) {}

KeepAwakeLogind::~KeepAwakeLogind() {
    end();
}

QString KeepAwakeLogind::inhibitWhat(bool keepDisplayAwake) {
    return keepDisplayAwake ? QStringLiteral("sleep:idle") : QStringLiteral("sleep");
}

unsigned KeepAwakeLogind::sessionManagerFlags(bool keepDisplayAwake) {
    return keepDisplayAwake ? 4u | 8u : 4u;
}

std::expected<void, PlatformError> KeepAwakeLogind::begin(bool keepDisplayAwake) {
    const QString why = QString::fromLatin1(reason);
    if (!m_buses->system.isConnected())
        return std::unexpected(PlatformError{QStringLiteral(
            "TALVORN could not keep the computer awake because the system bus is not available.")});

    QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, logindInterface,
                                                       QStringLiteral("Inhibit"));
    call.setArguments({inhibitWhat(keepDisplayAwake), QStringLiteral("TALVORN"), why, QStringLiteral("block")});
    const QDBusMessage reply = m_buses->system.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::unexpected(PlatformError{
            QStringLiteral("The system did not let TALVORN keep the computer awake (%1). Try again.")
                .arg(reply.errorMessage().isEmpty() ? QStringLiteral("no answer from logind")
                                                    : reply.errorMessage())});
    auto fresh = std::make_unique<Hold>();
    fresh->descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fresh->descriptor.isValid())
        return std::unexpected(PlatformError{QStringLiteral(
            "The system did not hand TALVORN a keep-awake lock it could hold. Try again.")});

    // Best effort beyond logind: a desktop without these services simply has nobody else to ask.
    if (hasOwner(m_buses->session, sessionManagerService))
        fresh->sessionManagerCookie =
            cookieCall(m_buses->session, sessionManagerService, sessionManagerPath, sessionManagerService,
                       {QStringLiteral("talvorn"), uint(0), why, sessionManagerFlags(keepDisplayAwake)});
    if (keepDisplayAwake) {
        for (const ScreenSaverService& saver : screenSavers) {
            if (!hasOwner(m_buses->session, saver.service))
                continue;
            if (const auto cookie = cookieCall(m_buses->session, saver.service, saver.path, saver.service,
                                               {QStringLiteral("TALVORN"), why}))
                fresh->screenSaverCookies.emplace_back(&saver, *cookie);
        }
        if (m_display)
            fresh->display = m_display->hold();
    }

    std::unique_ptr<Hold> previous = std::exchange(m_hold, std::move(fresh));
    if (previous)
        release(*previous);
    return {};
}

void KeepAwakeLogind::end() {
    if (auto hold = std::exchange(m_hold, nullptr))
        release(*hold);
}

bool KeepAwakeLogind::isActive() const {
    return m_hold != nullptr;
}

void KeepAwakeLogind::release(Hold& hold) {
    if (hold.sessionManagerCookie)
        sendRelease(m_buses->session, sessionManagerService, sessionManagerPath, sessionManagerService,
                    QStringLiteral("Uninhibit"), *hold.sessionManagerCookie);
    for (const auto& [saver, cookie] : hold.screenSaverCookies)
        sendRelease(m_buses->session, saver->service, saver->path, saver->service, QStringLiteral("UnInhibit"),
                    cookie);
    hold.display.reset();
    // Closing our copy of the descriptor ends the logind lock.
    hold.descriptor = QDBusUnixFileDescriptor();
}

} // namespace talvorn::platform
