#include "platform/appearance/AppearancePortal.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <optional>
#include <utility>

namespace talvorn::platform {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");
const QString reducedMotionKey = QStringLiteral("reduced-motion");

// The older Read answers a variant inside a variant; ReadOne answers one level.
std::optional<quint32> unwrapNumber(QVariant value) {
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const quint32 number = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

// The Settings interface of the portal; declaring the signal here lets QtDBus deliver it to a
// member-pointer connection.
class PortalSettings final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    PortalSettings(const QString& service, const QDBusConnection& connection, QObject* parent)
        : QDBusAbstractInterface(service, portalPath, settingsInterface.toLatin1().constData(), connection,
                                 parent) {}

Q_SIGNALS:
    void SettingChanged(const QString& settingNamespace, const QString& key, const QDBusVariant& value);
};

class AppearancePortalBridge final : public QObject {
    Q_OBJECT
public:
    AppearancePortalBridge(AppearancePortal& owner, const QString& service)
        : m_owner(owner)
        , m_service(service)
        , m_session(SessionBus::of())
        , m_bus(m_session->connection()) {
        // The session's bus restarted (the portal with it): everything is read and followed again on
        // the new connection.
        m_following = m_session->follow(this, [this](const QDBusConnection& fresh) { join(fresh); });
        if (m_bus.isConnected())
            join(m_bus);
    }

private:
    void join(const QDBusConnection& connection) {
        m_bus = connection;
        delete std::exchange(m_settings, nullptr);
        for (const QString& key : {colorSchemeKey, contrastKey, reducedMotionKey})
            readOne(key);
    }

    // Plain calls, not the interface's: an interface asks the bus who owns the portal's name and waits
    // for the answer, which the application's start would wait for too. The signals are followed
    // through the interface, which only delivers those the owner sends.
    QDBusPendingCall call(const QString& method, const QString& key) const {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, portalPath, settingsInterface, method);
        message << appearanceNamespace << key;
        return m_bus.asyncCall(message);
    }

    void readOne(const QString& key) {
        auto* watcher = new QDBusPendingCallWatcher(call(QStringLiteral("ReadOne"), key), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, key](QDBusPendingCallWatcher* call) {
                    call->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *call;
                    if (reply.isError()) {
                        // Portals before version 2 only have Read.
                        if (reply.error().type() == QDBusError::UnknownMethod)
                            read(key);
                        return;
                    }
                    subscribe();
                    if (const auto number = unwrapNumber(reply.value().variant()))
                        m_owner.apply(key, *number);
                });
    }

    // Changes are followed from the portal's first answer on: a signal hook that QtDBus adds while a
    // new bus connection still holds back its delivery never hears anything, and an answer shows
    // that delivery runs.
    void subscribe() {
        if (m_settings)
            return;
        m_settings = new PortalSettings(m_service, m_bus, this);
        connect(m_settings, &PortalSettings::SettingChanged, this,
                [this](const QString& settingNamespace, const QString& key, const QDBusVariant& value) {
                    if (settingNamespace != appearanceNamespace)
                        return;
                    if (const auto number = unwrapNumber(value.variant()))
                        m_owner.apply(key, *number);
                });
    }

    void read(const QString& key) {
        auto* watcher = new QDBusPendingCallWatcher(call(QStringLiteral("Read"), key), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, key](QDBusPendingCallWatcher* call) {
                    call->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *call;
                    if (reply.isError())
                        return;
                    subscribe();
                    if (const auto number = unwrapNumber(reply.value().variant()))
                        m_owner.apply(key, *number);
                });
    }

    AppearancePortal& m_owner;
    const QString m_service;
    std::shared_ptr<SessionBus> m_session;
    QDBusConnection m_bus;
    SessionBus::Following m_following;
    PortalSettings* m_settings = nullptr;
};

AppearancePortal::AppearancePortal(const QString& service)
    : m_bridge(std::make_unique<AppearancePortalBridge>(*this, service)) {}

AppearancePortal::~AppearancePortal() = default;

AppearanceState AppearancePortal::current() const {
    return m_state;
}

bool AppearancePortal::hasAnswered() const {
    return m_answered;
}

void AppearancePortal::apply(const QString& key, quint32 value) {
    m_answered = true;
    AppearanceState next = m_state;
    // color-scheme: 0 no preference, 1 prefer dark, 2 prefer light. contrast: 0 none, 1 high.
    // reduced-motion: 0 none, 1 reduced.
    if (key == colorSchemeKey)
        next.colorScheme = value == 1 ? ColorScheme::dark : ColorScheme::light;
    else if (key == contrastKey)
        next.increasedContrast = value == 1;
    else if (key == reducedMotionKey)
        next.reduceMotion = value == 1;
    else
        return;
    if (next == m_state)
        return;
    m_state = next;
    notifyChanged();
}

} // namespace talvorn::platform

#include "AppearancePortal.moc"
