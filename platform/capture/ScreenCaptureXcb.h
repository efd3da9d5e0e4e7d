#pragma once

#include "platform/capture/ScreenCapture.h"

#include <atomic>

namespace talvorn::platform {

// Screen capture in an X11 session. Every call opens a connection of its own, so a capture on the
// thread pool never shares the main thread's connection nor waits behind its events. Pixels come from
// the root with get_image in strips (a big screen in one request would exceed the server's reply
// limit); monitors from RandR 1.5, numbered by their first output; the pointer from XFixes. A window
// comes from the compositing manager's picture of its frame when one runs (so windows in front of it
// are not in the shot); otherwise from the root under its frame, windows in front included.
class ScreenCaptureXcb final : public ScreenCapture {
public:
    // Whether the server was already reached on another connection. Once it answered it goes on
    // answering for as long as this process lives (the application's own connection ends both), so the
    // question whether the screen can be read is put to it only until it has answered once.
    enum class Server { notAsked, answered };

    // An empty display name means the session's ($DISPLAY).
    explicit ScreenCaptureXcb(QString displayName = {}, Server server = Server::notAsked);

    bool canCapture() const override;
    std::expected<QList<Display>, PlatformError> displays() const override;
    std::expected<QList<Window>, PlatformError> windows() const override;
    std::expected<QImage, PlatformError> grabArea(const QRect& rect, bool showsCursor) const override;
    std::expected<QImage, PlatformError> grabWindow(quint32 window, bool showsCursor) const override;
    std::optional<QImage> desktopPicture(const QRect& rect) const override;
    std::optional<QPoint> pointer() const override;
    std::expected<void, PlatformError> scrollDown(const QPoint& at, int notches) const override;
    // Follows each window's frame until it leaves the server, and then the root's drawing (DAMAGE)
    // until its place was drawn over, on a connection the watch keeps.
    std::shared_ptr<OffScreenWatch> watchOffScreen(const QList<quint32>& windows) const override;

private:
    QString m_displayName;
    mutable std::atomic<bool> m_answered;
};

} // namespace talvorn::platform
