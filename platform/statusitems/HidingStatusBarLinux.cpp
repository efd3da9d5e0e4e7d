/*
 * Answers icon hiding's questions about screen and pointer from Qt's primary screen and cursor,
 * read afresh on each call, while reason() supplies the sentence saying why no items are made.
 */
#include "platform/statusitems/HidingStatusBarLinux.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace talvorn::platform {

QString HidingStatusBarLinux::reason() {
    return QStringLiteral("This desktop's tray decides itself where icons go and which hide, and lets no "
                          "application push other icons aside, so TALVORN cannot hide them here. Your "
                          "desktop's own tray or panel settings can hide icons instead.");
}

// The item is ignored, since makeItem() gives only null. Widths are device-independent: 3840
// pixels at scale 2 give 1920.
std::optional<qreal> HidingStatusBarLinux::screenWidth(const HidingStatusItem*) const {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().width();
    return std::nullopt;
}

std::optional<QRectF> HidingStatusBarLinux::mainScreenFrame() const {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return QRectF(screen->geometry());
    return std::nullopt;
}

// Shares mainScreenFrame()'s global coordinates, so the two compare directly.
QPointF HidingStatusBarLinux::pointer() const {
    return QCursor::pos();
}

// The callback is dropped, never called.
void HidingStatusBarLinux::setScreensChanged(std::function<void()>) {
    // No items are ever made here, so there are no lengths to recompute.
}

} // namespace talvorn::platform
