#include "TALVORN/launcher/panel/LauncherPanel.h"

#include <QEvent>
#include <QVBoxLayout>

namespace talvorn {

LauncherPanel::LauncherPanel(QWidget* content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Opaque: a desktop without a compositor would show a transparent window's corners black.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setWindowTitle(QStringLiteral("Launcher"));
}

QPoint LauncherPanel::placement(QRect area, int width) {
    if (!area.isValid())
        area = QRect(0, 0, 1440, 900);
    return {area.center().x() + 1 - width / 2, area.top() + area.height() / 5};
}

bool LauncherPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        emit deactivated();
    return QWidget::event(event);
}

} // namespace talvorn
