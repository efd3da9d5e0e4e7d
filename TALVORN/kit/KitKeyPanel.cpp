#include "TALVORN/kit/KitKeyPanel.h"

#include <QEvent>
#include <QVBoxLayout>

namespace talvorn {

KitKeyPanel::KitKeyPanel(QWidget* content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setParent(this);
}

bool KitKeyPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        emit deactivated();
    return QWidget::event(event);
}

} // namespace talvorn
