#include "TALVORN/kit/KitScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace talvorn {

QSize KitScreenFit::fitted(QSize wanted, const QRect& available) {
    if (available.isEmpty())
        return wanted;
    return wanted.boundedTo(available.size()).expandedTo(QSize(1, 1));
}

QRect KitScreenFit::availableArea(const QWidget& window) {
    const QWidget* anchor = window.isVisible() || !window.parentWidget() ? &window : window.parentWidget();
    QScreen* screen = anchor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KitScreenFit::resize(QWidget& window, QSize wanted) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) {
        window.resize(wanted);
        return;
    }
    // The frame the window manager adds is not known before the window is shown; leave it some room.
    const QRect room = area.adjusted(0, 0, 0, -std::min(40, area.height() / 10));
    window.setMinimumSize(window.minimumSize().boundedTo(room.size()));
    const QSize size = fitted(wanted, room);
    window.resize(size);
    if (window.isVisible()) {
        QRect frame(window.pos(), size);
        if (!area.contains(frame)) {
            frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - size.width())));
            frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - size.height())));
            window.move(frame.topLeft());
        }
    }
}

} // namespace talvorn
