/*
 * Turns the visibility of one widget into paired viewerAppeared() and viewerLeft() calls;
 * m_counted lets each change through once.
 */
#include "TALVORN/devices/media/NowPlayingViewer.h"

#include "TALVORN/devices/media/MediaControlsController.h"

#include <QEvent>
#include <QWidget>

namespace talvorn {

NowPlayingViewer::NowPlayingViewer(QWidget& widget, MediaControlsController& controller)
    : QObject(&widget), m_widget(widget), m_controller(&controller) {
    widget.installEventFilter(this);
    // A widget that is already visible sends no Show event now, so it is counted here.
    setCounted(widget.isVisible());
}

NowPlayingViewer::~NowPlayingViewer() {
    setCounted(false);
}

bool NowPlayingViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_widget && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        setCounted(m_widget.isVisible());
    return QObject::eventFilter(watched, event);
}

void NowPlayingViewer::setCounted(bool counted) {
    // The QPointer is null once the controller is gone, and then there is nobody to tell.
    if (m_counted == counted || !m_controller)
        return;
    m_counted = counted;
    if (counted)
        m_controller->viewerAppeared();
    else
        m_controller->viewerLeft();
}

} // namespace talvorn
