#pragma once

#include "platform/accessibility/AccessibilityTrust.h"

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace talvorn::platform {

class XcbConnection;
class XcbEventDispatcher;

// X11 has no per-application permission: other windows can be moved and activated when an EWMH
// window manager runs that honours _NET_ACTIVE_WINDOW and _NET_MOVERESIZE_WINDOW requests. Trusted
// means the root's _NET_SUPPORTING_WM_CHECK names a live window that names itself back, and
// _NET_SUPPORTED lists both atoms. Asked afresh on every call, on the shared X connection, so a window
// manager started or replaced later is noticed.
class AccessibilityTrustX11 final : public AccessibilityTrust {
public:
    // `x` null: no X server answered. `rootWindow` stands in for the screen's root window when not
    // zero, so the check can be exercised without touching the real root. `reasonAtLaunch` is what
    // readAtLaunch found as the connection was opened at launch: the first ask takes it instead of
    // the round trips, which on a busy machine kept the launch waiting for the server's turn.
    explicit AccessibilityTrustX11(std::shared_ptr<XcbEventDispatcher> x, quint32 rootWindow = 0,
                                   std::optional<QString> reasonAtLaunch = std::nullopt);
    ~AccessibilityTrustX11() override;

    bool isTrusted() const override;
    // There is nobody to ask on X11: trust follows the window manager alone.
    void requestTrust() override {}
    QString unsupportedReason() const override;

    // The reason trust is missing on the screen's root, empty when trusted, read on a connection no
    // dispatcher reads yet (the one opened at launch, on its own thread).
    static QString readAtLaunch(const XcbConnection& connection);

private:
    struct Atoms;
    struct Connection;
    // The reason trust is missing, empty when trusted.
    QString check() const;
    // `lastFound`, when given, is the check window the last call found, asked beside the root's
    // properties and updated.
    static QString read(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms,
                        std::atomic<xcb_window_t>* lastFound);

    // Null when no X server answered: reaching one later needs a new object.
    std::unique_ptr<Connection> m_connection;
    mutable std::optional<QString> m_reasonAtLaunch;
};

} // namespace talvorn::platform
