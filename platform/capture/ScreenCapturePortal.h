#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QDateTime>
#include <QMutex>
#include <atomic>
#include <functional>

namespace talvorn::platform {

// The screen's pixels through the desktop's screenshot portal, where the session (Wayland) lets no
// client read the screen itself. Each picture is one portal request, which the desktop may put to the
// user; the picture of the whole desktop is held for the next grab, so that the overlay's frozen
// picture is also the one the chosen area is cut from, and the user is asked once per capture.
// Windows cannot be listed or taken alone here, and the wheel cannot be turned.
class ScreenCapturePortal final : public ScreenCapture {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    // How long a held picture may stand in for the screen.
    static constexpr int holdSeconds = 120;

    // `busAddress` empty: the session bus. `screens` answers the monitors in root points (read on the
    // main thread by the caller's choice); it must be callable from any thread.
    ScreenCapturePortal(std::function<QList<Display>()> screens, QString busAddress = {});

    // The application's screens as monitors, kept current on the main thread and readable from any;
    // made on the main thread.
    static std::function<QList<Display>()> followApplicationScreens();

    bool canCapture() const override { return !m_refused.load(); }
    std::expected<QList<Display>, PlatformError> displays() const override;
    std::expected<QList<Window>, PlatformError> windows() const override { return QList<Window>(); }
    std::expected<QImage, PlatformError> grabArea(const QRect& rect, bool showsCursor) const override;
    void releaseHeldPicture() const override;
    std::expected<QImage, PlatformError> grabWindow(quint32, bool) const override;
    std::optional<QImage> desktopPicture(const QRect&) const override { return std::nullopt; }
    std::optional<QPoint> pointer() const override { return std::nullopt; }
    std::expected<void, PlatformError> scrollDown(const QPoint&, int) const override;

private:
    // One portal request, blocking the calling thread (never the main thread) until the desktop answers.
    std::expected<QImage, PlatformError> askPortal() const;

    std::function<QList<Display>()> m_screens;
    QString m_busAddress;
    mutable std::atomic<bool> m_refused = false;
    mutable QMutex m_mutex;
    mutable QImage m_held;
    mutable QDateTime m_heldAt;
};

} // namespace talvorn::platform
