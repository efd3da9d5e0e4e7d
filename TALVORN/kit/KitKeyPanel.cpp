#include "TALVORN/kit/KitKeyPanel.h"

#include "platform/windows/WindowSystem.h"

#include <QEvent>
#include <QVBoxLayout>

namespace talvorn {

KitKeyPanel::KitKeyPanel(QWidget* content, platform::WindowSystem* windows)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_windows(windows) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setParent(this);
}

void KitKeyPanel::setVisible(bool visible) {
    if (visible && !isVisible() && m_windows) {
        using State = platform::WindowSystem::State;
        // A tool window is still a task to a task bar such as tint2's. Window managers read these when
        // the window is mapped and drop them when it is hidden, so they go on before every showing.
        (void)m_windows->setStatesBeforeMapping(
            quint32(winId()), {State::above, State::sticky, State::skipTaskbar, State::skipPager});
    }
    QWidget::setVisible(visible);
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
