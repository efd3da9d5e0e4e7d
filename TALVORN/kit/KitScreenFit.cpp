#include "TALVORN/kit/KitScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace talvorn {

namespace {
// Room for a title bar, and for the borders left and right, in pixels.
constexpr int titleBar = 40;
constexpr int frameSides = 8;
} // namespace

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

QSize KitScreenFit::room(const QRect& available) {
    return available.size() - QSize(std::min(frameSides, available.width() / 10), std::min(titleBar, available.height() / 10));
}

void KitScreenFit::resize(QWidget& window, QSize wanted) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) {
        window.resize(wanted);
        return;
    }
    const QSize space = room(area);
    window.setMinimumSize(window.minimumSize().boundedTo(space));
    // A part's own minimum (a main window's content under its menu bar) gives way too, by as much as the
    // window's layout would otherwise stand out of the area.
    const QSize needed = window.minimumSizeHint();
    const QSize overflow(std::max(0, needed.width() - space.width()), std::max(0, needed.height() - space.height()));
    if (overflow.width() > 0 || overflow.height() > 0) {
        for (QWidget* part : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QSize own = part->minimumSize();
            if (!part->isWindow() && (own.width() > 0 || own.height() > 0))
                part->setMinimumSize((own - overflow).expandedTo(QSize(0, 0)));
        }
    }
    const QSize size = fitted(wanted, QRect(area.topLeft(), space));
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
