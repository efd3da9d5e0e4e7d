#pragma once

#include "platform/capture/ScreenCapture.h"

namespace talvorn::platform {

// Screen capture where this session offers no way to read the screen's pixels.
class ScreenCaptureUnsupported final : public ScreenCapture {
public:
    explicit ScreenCaptureUnsupported(
        QString reason = QStringLiteral("Screen capture needs an X11 session; TALVORN cannot read the "
                                        "screen in this one."))
        : m_reason(std::move(reason)) {}

    bool canCapture() const override { return false; }
    std::expected<QList<Display>, PlatformError> displays() const override { return fail<QList<Display>>(); }
    std::expected<QList<Window>, PlatformError> windows() const override { return fail<QList<Window>>(); }
    std::expected<QImage, PlatformError> grabArea(const QRect&, bool) const override { return fail<QImage>(); }
    std::expected<QImage, PlatformError> grabWindow(quint32, bool) const override { return fail<QImage>(); }
    std::optional<QImage> desktopPicture(const QRect&) const override { return std::nullopt; }
    std::optional<QPoint> pointer() const override { return std::nullopt; }
    std::expected<void, PlatformError> scrollDown(const QPoint&, int) const override { return fail<void>(); }

private:
    template <typename T> std::expected<T, PlatformError> fail() const {
        return std::unexpected(PlatformError{m_reason});
    }
    QString m_reason;
};

} // namespace talvorn::platform
