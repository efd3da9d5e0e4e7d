#pragma once

#include "platform/instances/WindowActivation.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Window activation through EWMH on an X connection of its own (opened on first use, again after it
// broke): the startup id goes on the window as _NET_STARTUP_ID and the launch's startup sequence is
// ended ("remove" startup-notification message); the timestamp (the startup id's "_TIME<n>", else the
// server's current time) goes on the window's user-time window as _NET_WM_USER_TIME; then a
// _NET_ACTIVE_WINDOW request with source indication 1 (an application) and that timestamp goes to the
// root window, as EWMH asks of a client that activates its own window.
class WindowActivationXcb final : public WindowActivation {
public:
    // An empty display name means $DISPLAY.
    explicit WindowActivationXcb(QString displayName = {});
    ~WindowActivationXcb() override;

    std::expected<void, PlatformError> bringForward(quint64 window, const QString& startupId) override;

    // The user-action time a startup id carries in its "_TIME<n>" suffix.
    static std::optional<quint32> startupTimestamp(const QString& startupId);
    // The startup-notification message that ends the sequence of `startupId`, its terminating NUL
    // included; the id is quoted when it holds a space, a quote or a backslash.
    static QByteArray removeMessage(const QString& startupId);

    struct Connection;

private:
    QString m_displayName;
    std::unique_ptr<Connection> m_x;
};

} // namespace talvorn::platform
