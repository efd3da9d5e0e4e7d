#include "TALVORN/kit/KitKeyPanel.h"

#include "platform/windows/WindowSystem.h"

#include <QEvent>
#include <QVBoxLayout>

namespace talvorn {

KitKeyPanel::KitKeyPanel(QWidget* content, const platform::WindowSystem* windows)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_windows(windows) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setParent(this);
}

bool KitKeyPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && kitLostKeyboard(*this, m_windows))
        emit deactivated();
    return QWidget::event(event);
}

bool kitLostKeyboard(const QWidget& window, const platform::WindowSystem* windows) {
    if (!windows || !window.testAttribute(Qt::WA_WState_Created) || !window.isVisible())
        return true;
    return windows->holdsKeyboard(quint32(window.winId())) != true;
}

} // namespace talvorn
