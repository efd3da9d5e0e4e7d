/*
 * Gathers what keeps the machine awake into one Hold and swaps or drops it as a whole. begin()
 * needs the logind descriptor to succeed; the session manager, the screen savers and the X server
 * are asked afterwards, and their refusal does not fail it. Session inhibits are cookies tied to a
 * service and a connection, so two watchers, one for the session bus and one for the services on
 * it, forget stale cookies and let takeSessionInhibits fill the gaps. The logind lock sits on the
 * system bus and is untouched by that.
 */
#include "platform/power/KeepAwakeLogind.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusServiceWatcher>
#include <QUuid>
#include <algorithm>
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
    // Serves as the interface name of the calls too, as these services use the same string for
    // both.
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

QDBusConnection connectSystem(const QString& address) {
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    // Qt finds connections by name, and connecting under a name in use returns the existing
    // connection. The random part keeps two objects from sharing one, which the first to be
    // destroyed would then disconnect for both.
    return QDBusConnection::connectToBus(
        address, QStringLiteral("talvorn-keepawake-system-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Asked before an inhibit because a method call to a name without an owner can make the bus start
// that service. A failed lookup counts as no owner.
bool hasOwner(const QDBusConnection& connection, const QString& service) {
    if (!connection.isConnected() || !connection.interface())
        return false;
    const auto reply = connection.interface()->isServiceRegistered(service);
    return reply.isValid() && reply.value();
}

// An error, a timeout, an empty answer or a first argument that is no number gives nullopt, which
// callers treat as "not held". Zero is passed on as a real cookie, hence the optional.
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

// The method name is a parameter because the session manager spells it "Uninhibit" and the screen
// savers "UnInhibit".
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
    // Set only for a connection opened by address. It stays empty for the shared system bus, which
    // other code in the process may use and which must not be disconnected here.
    QString systemName;
    // The session's side is taken again on a new connection when the session's bus came back.
    std::shared_ptr<SessionBus> session;
    // Receiver of the watchers' callbacks, which capture the KeepAwakeLogind: they cannot run once
    // this object is gone.
    QObject context;
    SessionBus::Following following;
    // A session manager or screen saver that starts (again) while a hold runs is asked then.
    std::unique_ptr<QDBusServiceWatcher> arrivals;

    explicit Buses(const PowerBuses& addresses)
        : system(connectSystem(addresses.system))
        , session(SessionBus::of(addresses.session)) {
        if (!addresses.system.isEmpty())
            systemName = system.name();
    }
    ~Buses() {
        // The watchers go first, so no callback arrives during the teardown.
        following.reset();
        arrivals.reset();
        if (!systemName.isEmpty())
            QDBusConnection::disconnectFromBus(systemName);
    }
};

// Destroying a Hold closes the descriptor and ends the display hold but tells no service about the
// cookies; a hold that is given up goes through release() for that.
struct KeepAwakeLogind::Hold {
    // Kept because the session inhibits may be taken again long after begin() returned.
    bool keepDisplayAwake = false;
    QDBusUnixFileDescriptor descriptor;
    std::optional<uint> sessionManagerCookie;
    // The cookie of each screen saver in `screenSavers` that took an inhibit.
    std::vector<std::pair<const ScreenSaverService*, uint>> screenSaverCookies;
    std::unique_ptr<DisplayAwake::Hold> display;
};

KeepAwakeLogind::KeepAwakeLogind(PowerBuses buses, std::unique_ptr<DisplayAwake> display)
    : m_buses(std::make_unique<Buses>(buses))
    , m_display(std::move(display)) {
    // The session's bus went and came back: the session manager and the screen savers dropped our
    // inhibits with the old connection, so a hold takes them again on the new one.
    m_buses->following = m_buses->session->follow(&m_buses->context, [this](const QDBusConnection& session) {
        // The old watcher listens on the dead connection, so it is replaced before the services
        // are asked again.
        followArrivals(session);
        if (m_hold) {
            // The cookies must be emptied first: takeSessionInhibits skips whatever the hold still
            // seems to have, and would ask for nothing.
            m_hold->sessionManagerCookie.reset();
            m_hold->screenSaverCookies.clear();
            takeSessionInhibits(*m_hold, session);
        }
    });
    followArrivals(m_buses->session->connection());
}

void KeepAwakeLogind::followArrivals(const QDBusConnection& session) {
    // Stays null without a connection; the next reconnect sets it up.
    m_buses->arrivals.reset();
    if (!session.isConnected())
        return;
    QStringList services{sessionManagerService};
    for (const ScreenSaverService& saver : screenSavers)
        services.append(saver.service);
    m_buses->arrivals = std::make_unique<QDBusServiceWatcher>();
    m_buses->arrivals->setConnection(session);
    m_buses->arrivals->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_buses->arrivals->setWatchedServices(services);
    // The last argument is the new owner, empty when the service left. On a restart the name
    // passes to a new owner: the old cookie is dropped, then a new one is asked for.
    QObject::connect(m_buses->arrivals.get(), &QDBusServiceWatcher::serviceOwnerChanged, &m_buses->context,
                     [this, session](const QString& service, const QString&, const QString& owner) {
                         if (!m_hold)
                             return;
                         // A service that restarted forgot our cookie; one that left took it along.
                         if (service == sessionManagerService)
                             m_hold->sessionManagerCookie.reset();
                         std::erase_if(m_hold->screenSaverCookies,
                                       [&](const auto& held) { return held.first->service == service; });
                         // This asks for everything the hold lacks, so a service that refused
                         // earlier gets another request as well.
                         if (!owner.isEmpty())
                             takeSessionInhibits(*m_hold, session);
                     });
}

KeepAwakeLogind::~KeepAwakeLogind() {
    // Must run while m_buses still exists, since the release messages go out through it.
    end();
}

QString KeepAwakeLogind::inhibitWhat(bool keepDisplayAwake) {
    return keepDisplayAwake ? QStringLiteral("sleep:idle") : QStringLiteral("sleep");
}

unsigned KeepAwakeLogind::sessionManagerFlags(bool keepDisplayAwake) {
    // 4 without the display, 4 | 8 = 12 with it.
    return keepDisplayAwake ? 4u | 8u : 4u;
}

// The early returns below come before m_hold is touched, which is what leaves a running session
// intact on failure.
std::expected<void, PlatformError> KeepAwakeLogind::begin(bool keepDisplayAwake) {
    const QString why = QString::fromLatin1(reason);
    if (!m_buses->system.isConnected())
        return std::unexpected(PlatformError{QStringLiteral(
            "TALVORN could not keep the computer awake because the system bus is not available.")});

    QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, logindInterface,
                                                       QStringLiteral("Inhibit"));
    call.setArguments({inhibitWhat(keepDisplayAwake), QStringLiteral("TALVORN"), why, QStringLiteral("block")});
    // Blocks the main thread until logind answers or the timeout passes. The limit is for this
    // call alone; the session inhibits below have their own.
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

    fresh->keepDisplayAwake = keepDisplayAwake;
    // No result is checked: from here on begin() succeeds.
    takeSessionInhibits(*fresh, m_buses->session->connection());
    if (keepDisplayAwake && m_display)
        fresh->display = m_display->hold();

    // Old and new overlap for a moment. Going from display on to display off, "sleep" is already
    // locked when the "sleep:idle" descriptor closes, and the old cookies are released by their
    // own values, so the new ones stay.
    std::unique_ptr<Hold> previous = std::exchange(m_hold, std::move(fresh));
    if (previous)
        release(*previous);
    return {};
}

// Best effort beyond logind: a desktop without these services simply has nobody else to ask.
// Only what the hold does not have yet is asked for.
void KeepAwakeLogind::takeSessionInhibits(Hold& hold, const QDBusConnection& session) {
    const QString why = QString::fromLatin1(reason);
    // Both numbers must be unsigned: a plain 0 would be sent as a signed integer and not match the
    // method's signature.
    if (!hold.sessionManagerCookie && hasOwner(session, sessionManagerService))
        hold.sessionManagerCookie =
            cookieCall(session, sessionManagerService, sessionManagerPath, sessionManagerService,
                       {QStringLiteral("talvorn"), uint(0), why, sessionManagerFlags(hold.keepDisplayAwake)});
    // A system-only hold leaves the screen savers alone, so the screen may still blank.
    if (!hold.keepDisplayAwake)
        return;
    for (const ScreenSaverService& saver : screenSavers) {
        // Compares addresses, which works because the cookies point into the static screenSavers
        // array and the loop takes its entries by reference.
        const bool held = std::ranges::any_of(hold.screenSaverCookies, [&](const auto& taken) { return taken.first == &saver; });
        if (held || !hasOwner(session, saver.service))
            continue;
        if (const auto cookie = cookieCall(session, saver.service, saver.path, saver.service, {QStringLiteral("TALVORN"), why}))
            hold.screenSaverCookies.emplace_back(&saver, *cookie);
    }
}

void KeepAwakeLogind::end() {
    // Emptying m_hold before the release makes isActive() false at once and a second end()
    // harmless.
    if (auto hold = std::exchange(m_hold, nullptr))
        release(*hold);
}

bool KeepAwakeLogind::isActive() const {
    return m_hold != nullptr;
}

void KeepAwakeLogind::release(Hold& hold) {
    // Cookies are valid on the current connection, because the reconnect handler discards those of
    // the previous one.
    const QDBusConnection session = m_buses->session->connection();
    if (hold.sessionManagerCookie)
        sendRelease(session, sessionManagerService, sessionManagerPath, sessionManagerService,
                    QStringLiteral("Uninhibit"), *hold.sessionManagerCookie);
    for (const auto& [saver, cookie] : hold.screenSaverCookies)
        sendRelease(session, saver->service, saver->path, saver->service, QStringLiteral("UnInhibit"),
                    cookie);
    hold.display.reset();
    // Closing our copy of the descriptor ends the logind lock.
    hold.descriptor = QDBusUnixFileDescriptor();
}

} // namespace talvorn::platform
