#include "TALVORN/devices/devicepages/CameraViewLifetime.h"

#include "TALVORN/devices/camera/CameraController.h"

#include <QEvent>
#include <QWidget>

namespace talvorn {

CameraViewLifetime::CameraViewLifetime(CameraController& controller, const QUuid& owner, QWidget* host)
    : QObject(host), m_controller(&controller), m_owner(owner), m_host(host) {
    host->installEventFilter(this);
    follow();
}

CameraViewLifetime::~CameraViewLifetime() {
    if (m_window)
        m_window->removeEventFilter(this);
    // The host is going: its view is dismantled.
    close();
}

void CameraViewLifetime::follow() {
    QWidget* window = m_host ? m_host->window() : nullptr;
    if (window == m_window)
        return;
    const bool wasInWindow = m_window != nullptr;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // Taken out of its window (a widget without a parent is a window of its own, not yet shown):
    // the view left its window.
    if (wasInWindow && m_window == m_host)
        close();
    if (m_window && m_window != m_host)
        m_window->installEventFilter(this);
}

void CameraViewLifetime::close() {
    if (m_controller)
        m_controller->viewClosed(m_owner);
}

bool CameraViewLifetime::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::ParentChange) {
        follow();
    } else if (watched == m_window) {
        if (event->type() == QEvent::Close)
            close();
        else if (event->type() == QEvent::WindowStateChange && m_window->isMinimized())
            close();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace talvorn
