#pragma once

#include "platform/focus/DoNotDisturb.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <memory>

namespace talvorn::platform {

// Do Not Disturb of the desktops that tell it on the session bus: Plasma's notification service
// ("Inhibited" of org.freedesktop.Notifications) and Xfce's settings ("/do-not-disturb" of the
// "xfce4-notifyd" channel, through xfconfd). The state is read once without waiting and then kept
// current by the service's change signals, so isOn() never blocks. Main thread.
class DoNotDisturbDBus final : public QObject, public DoNotDisturb {
    Q_OBJECT

public:
    enum class Desktop { plasma, xfce };

    // An empty address means the session bus.
    explicit DoNotDisturbDBus(Desktop desktop, const QString& busAddress = {}, QObject* parent = nullptr);
    ~DoNotDisturbDBus() override;

    // None until the service has answered, and while it is not there.
    std::optional<bool> isOn() const override { return m_on; }

    // The desktop this session runs, by XDG_CURRENT_DESKTOP ("KDE", "XFCE"); none for another.
    static std::optional<Desktop> fromCurrentDesktop(const QString& currentDesktop);

private slots:
    void plasmaPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    // PropertyChanged (channel, property, value) and PropertyRemoved (channel, property).
    void xfconfSignal(const QDBusMessage& message);

private:
    void join(const QDBusConnection& connection);
    void read();

    struct Bus;
    std::unique_ptr<Bus> m_bus;
    Desktop m_desktop;
    std::optional<bool> m_on;
};

} // namespace talvorn::platform
