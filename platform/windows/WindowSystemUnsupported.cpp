/*
 * Gives the fallback window system its one answer: the constructor settles a sentence, and the
 * methods defined here return it as their error.
 */
#include "platform/windows/WindowSystemUnsupported.h"

namespace talvorn::platform {

// An empty reason is replaced by the general sentence, so m_reason always holds text to show. With
// a reason given, isEmpty() runs before the move in the chosen branch.
WindowSystemUnsupported::WindowSystemUnsupported(QString reason)
    : m_reason(reason.isEmpty() ? QStringLiteral("TALVORN can arrange other applications' windows only in "
                                                 "an X11 session with a window manager.")
                                : std::move(reason)) {}

std::expected<QList<WindowDescription>, PlatformError> WindowSystemUnsupported::visibleWindows() const {
    return std::unexpected(PlatformError{m_reason});
}

std::expected<void, PlatformError> WindowSystemUnsupported::moveResize(quint32, std::optional<QPoint>,
                                                                       std::optional<QSize>) {
    return std::unexpected(PlatformError{m_reason});
}

std::expected<void, PlatformError> WindowSystemUnsupported::activate(quint32) {
    return std::unexpected(PlatformError{m_reason});
}

std::expected<void, PlatformError> WindowSystemUnsupported::minimize(quint32) {
    return std::unexpected(PlatformError{m_reason});
}

} // namespace talvorn::platform
