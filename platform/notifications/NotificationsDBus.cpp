#include "platform/notifications/NotificationsDBus.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace talvorn::platform {

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");
constexpr int callTimeoutMilliseconds = 3000;
constexpr size_t rememberedNotifications = 256;

// Only the service's signals; the method call goes out as a plain message so that its timeout is ours.
class NotificationsProxy final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    NotificationsProxy(const QDBusConnection& connection, QObject* parent)
        : QDBusAbstractInterface(serviceName, objectPath, interfaceName.toLatin1().constData(), connection,
                                 parent) {}

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

PlatformError failure(const QString& reason) {
    return PlatformError{QStringLiteral("TALVORN could not show the notification because %1.").arg(reason)};
}

} // namespace

struct NotificationsDBus::Bus {
    std::shared_ptr<SessionBus> owner;
    // The connection of the last call, and which of the owner's connections it was.
    QDBusConnection connection{QStringLiteral("talvorn-notifications-unopened")};
    quint64 generation = 0;
    std::unique_ptr<NotificationsProxy> proxy;
    // Owns the calls in flight: gone with this object, so no answer reaches a destroyed one.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    explicit Bus(const QString& busAddress)
        : owner(SessionBus::of(busAddress)) {}

    ~Bus() {
        context.reset();
        proxy.reset();
    }
};

NotificationsDBus::NotificationsDBus(const QString& busAddress)
    : m_bus(std::make_unique<Bus>(busAddress)) {}

void NotificationsDBus::followSignals() {
    // Made with the first notification rather than with this object: the proxy asks the bus for the
    // service's owner and waits for the answer, which held up the application's start. Its hooks are
    // in place before the call that could lead to a signal leaves.
    if (m_bus->proxy)
        return;
    m_bus->proxy = std::make_unique<NotificationsProxy>(m_bus->connection, nullptr);
    QObject::connect(m_bus->proxy.get(), &NotificationsProxy::ActionInvoked, m_bus->proxy.get(),
                     [this](uint id, const QString& action) { actionInvoked(id, action); });
    QObject::connect(m_bus->proxy.get(), &NotificationsProxy::NotificationClosed, m_bus->proxy.get(),
                     [this](uint id, uint reason) { closed(id, reason); });
}

NotificationsDBus::~NotificationsDBus() = default;

// Not connected until first used: the start does not wait for the bus.
bool NotificationsDBus::connected() {
    m_bus->connection = m_bus->owner->connection();
    if (!m_bus->connection.isConnected())
        return false;
    const quint64 generation = m_bus->owner->generation();
    if (generation != m_bus->generation) {
        // The bus went away and came back: the old service's ids mean nothing there, and its signals
        // are followed on the new connection from the next notification on.
        if (m_bus->generation != 0) {
            m_identifiers.clear();
            m_ids.clear();
            m_order.clear();
            m_bodyMarkup.reset();
        }
        m_bus->proxy.reset();
        m_bus->generation = generation;
    }
    return true;
}

namespace {

// Urgency 0 is low; a sound is named from the freedesktop sound theme, or asked to be left out.
QVariantMap hints(const NotificationRequest& request) {
    QVariantMap hints;
    if (request.passive)
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(0)));
    if (request.sound == NotificationRequest::Sound::silent)
        hints.insert(QStringLiteral("suppress-sound"), true);
    else if (request.sound == NotificationRequest::Sound::alarm)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("alarm-clock-elapsed"));
    return hints;
}

} // namespace

QVariantList NotificationsDBus::notifyArguments(const NotificationRequest& request, quint32 replaces) {
    return {
        QVariant(QStringLiteral("TALVORN")), // app_name
        QVariant(uint(replaces)),            // replaces_id: 0 for a new notification
        QVariant(QString()),                 // app_icon
        QVariant(request.title),             // summary
        QVariant(request.body),              // body
        QVariant(QStringList{defaultAction, QStringLiteral("Open")}), // actions: key, label
        QVariant(hints(request)),
        QVariant(int(-1)),                                            // expire_timeout: the service decides
    };
}

void NotificationsDBus::post(const NotificationRequest& request,
                             std::function<void(Outcome outcome)> onPosted) {
    if (!connected()) {
        if (onPosted) {
            QTimer::singleShot(0, m_bus->context.get(), [onPosted = std::move(onPosted)] {
                onPosted(std::unexpected(failure(QStringLiteral("it cannot reach the session bus"))));
            });
        }
        return;
    }
    followSignals();
    m_waiting.push_back({request, std::move(onPosted)});
    if (m_bodyMarkup) {
        sendWaiting();
        return;
    }
    if (m_askingCapabilities)
        return;
    // Asked once, before the first notification: a service that renders markup in bodies gets them
    // escaped, so a to-do's "<b>" or "&" shows as typed; one that does not gets them as they are.
    m_askingCapabilities = true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                            QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(ask, callTimeoutMilliseconds),
                                                m_bus->context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_bus->context.get(), [this, watcher] {
        watcher->deleteLater();
        m_askingCapabilities = false;
        const QDBusMessage reply = watcher->reply();
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        const bool markup = answered && reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
        // Kept only when the service answered: one that was not running yet is asked again next time.
        if (answered)
            m_bodyMarkup = markup;
        sendWaiting(markup);
    });
}

QString NotificationsDBus::markupEscaped(const QString& body) {
    return body.toHtmlEscaped();
}

void NotificationsDBus::sendWaiting(std::optional<bool> bodyMarkup) {
    const bool markup = bodyMarkup.value_or(m_bodyMarkup.value_or(false));
    std::vector<Waiting> waiting = std::exchange(m_waiting, {});
    for (Waiting& next : waiting) {
        NotificationRequest request = next.request;
        if (markup)
            request.body = markupEscaped(request.body);
        QDBusMessage call =
            QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
        // The same identifier still shown is replaced, so one task never shows two notifications.
        call.setArguments(notifyArguments(request, request.identifier.isEmpty() ? 0 : m_ids.value(request.identifier)));
        auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call, callTimeoutMilliseconds),
                                                    m_bus->context.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_bus->context.get(),
                         [this, watcher, request, onPosted = std::move(next.onPosted)] {
                             watcher->deleteLater();
                             const Outcome outcome = answered(watcher->reply(), request);
                             if (onPosted)
                                 onPosted(outcome);
                         });
    }
}

void NotificationsDBus::checkService(std::function<void(bool answered)> answered) {
    if (!connected()) {
        QTimer::singleShot(0, m_bus->context.get(), [answered = std::move(answered)] { answered(false); });
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                             QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call, callTimeoutMilliseconds),
                                                m_bus->context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_bus->context.get(),
                     [watcher, answered = std::move(answered)] {
                         watcher->deleteLater();
                         answered(watcher->reply().type() == QDBusMessage::ReplyMessage);
                     });
}

NotificationsDBus::Outcome NotificationsDBus::answered(const QDBusMessage& reply, const NotificationRequest& request) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return std::unexpected(
                failure(QStringLiteral("no notification service is running on this desktop")));
        if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
            return std::unexpected(failure(QStringLiteral("the notification service did not answer")));
        return std::unexpected(
            failure(QStringLiteral("the notification service answered “%1”").arg(reply.errorMessage())));
    }
    const QVariantList answer = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || answer.size() != 1 ||
        answer.front().typeId() != QMetaType::UInt)
        return std::unexpected(
            failure(QStringLiteral("the notification service gave an answer it should not")));

    const quint32 id = answer.front().toUInt();
    // A service that gave the replacement a new id leaves the old one closed.
    if (!request.identifier.isEmpty()) {
        if (const quint32 earlier = m_ids.value(request.identifier); earlier != 0 && earlier != id)
            forget(earlier);
    }
    forget(id);
    m_order.push_back(id);
    m_identifiers.insert(id, Shown{request.identifier, request.category, request.userInfo});
    if (!request.identifier.isEmpty())
        m_ids.insert(request.identifier, id);
    while (m_order.size() > rememberedNotifications)
        forget(m_order.front());
    return id;
}

void NotificationsDBus::forget(quint32 id) {
    const auto it = m_identifiers.find(id);
    if (it != m_identifiers.end()) {
        if (const auto byName = m_ids.find(it->identifier); byName != m_ids.end() && *byName == id)
            m_ids.erase(byName);
        m_identifiers.erase(it);
    }
    if (const auto at = std::ranges::find(m_order, id); at != m_order.end())
        m_order.erase(at);
}

void NotificationsDBus::setOnResponse(std::function<void(const NotificationResponse& response)> handler) {
    m_onResponse = std::move(handler);
}

void NotificationsDBus::withdraw(const QStringList& identifiers) {
    for (const QString& identifier : identifiers) {
        const quint32 id = identifier.isEmpty() ? 0 : m_ids.value(identifier);
        if (id == 0)
            continue;
        forget(id);
        if (!connected())
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                           QStringLiteral("CloseNotification"));
        call.setArguments({QVariant(uint(id))});
        auto* watcher = new QDBusPendingCallWatcher(m_bus->connection.asyncCall(call, callTimeoutMilliseconds),
                                                    m_bus->context.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
    }
}

QStringList NotificationsDBus::shownIdentifiers() const {
    QStringList identifiers;
    for (const quint32 id : m_order) {
        const QString& identifier = m_identifiers.value(id).identifier;
        if (!identifier.isEmpty())
            identifiers.append(identifier);
    }
    return identifiers;
}

void NotificationsDBus::setOnActivated(std::function<void(const QString& identifier)> handler) {
    m_onActivated = std::move(handler);
}

void NotificationsDBus::actionInvoked(quint32 id, const QString& action) {
    // Ids are the service's own: one we did not post belongs to another application.
    const auto it = m_identifiers.constFind(id);
    if (it == m_identifiers.cend() || action != defaultAction)
        return;
    const Shown shown = *it;
    // Services close a clicked notification with the reason "dismissed": forgotten first, so that
    // closing is not taken for a second response.
    forget(id);
    if (m_onActivated)
        m_onActivated(shown.identifier);
    if (m_onResponse)
        m_onResponse(NotificationResponse{shown.identifier, shown.category, shown.userInfo,
                                          NotificationResponse::Action::clicked});
}

void NotificationsDBus::closed(quint32 id, quint32 reason) {
    constexpr quint32 dismissedByUser = 2;
    const auto it = m_identifiers.constFind(id);
    if (it == m_identifiers.cend())
        return;
    const Shown shown = *it;
    forget(id);
    // Expiry (1), a close we asked for (3) and the rest are no response.
    if (reason == dismissedByUser && m_onResponse)
        m_onResponse(NotificationResponse{shown.identifier, shown.category, shown.userInfo,
                                          NotificationResponse::Action::dismissed});
}

} // namespace talvorn::platform

#include "NotificationsDBus.moc"
