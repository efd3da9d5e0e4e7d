/*
 * Turns two facts, whether the view is shown and whether its window can be seen, into one
 * registration with the statistics controller. Show and hide events and the window probe each
 * update their own flag and then call updateRegistration(), which compares both with the token and
 * acts only on a difference.
 */
#include "TALVORN/shell/mainwindow/LiveStatisticsViewer.h"

#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/kit/WindowVisibilityProbe.h"

#include <QEvent>
#include <QWidget>

namespace talvorn {

LiveStatisticsViewer::LiveStatisticsViewer(QWidget& view, Statistics statistics)
    : QObject(&view)
    , m_statistics(std::move(statistics))
    , m_appeared(view.isVisible()) {
    view.installEventFilter(this);
    m_probe = new WindowVisibilityProbe(
        [this](bool visible) {
            m_windowVisible = visible;
            updateRegistration();
        },
        &view);
    updateRegistration();
}

LiveStatisticsViewer::~LiveStatisticsViewer() {
    // The probe may outlive this among the view's children for a moment: it must not call back.
    if (m_probe) {
        m_probe->dismantle();
        m_probe->setAction({});
    }
    // Clearing the flag sends updateRegistration() down its unregistering branch, whatever the
    // window last reported.
    m_appeared = false;
    updateRegistration();
}

bool LiveStatisticsViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        m_appeared = event->type() == QEvent::Show;
        updateRegistration();
    }
    return QObject::eventFilter(watched, event);
}

void LiveStatisticsViewer::updateRegistration() {
    if (m_appeared && m_windowVisible) {
        if (!m_token.isNull())
            return;
        StatisticsController* statistics = m_statistics ? m_statistics() : nullptr;
        // The token stays null, so the next show event or probe report tries again.
        if (!statistics)
            return;
        m_token = QUuid::createUuid();
        m_registeredWith = statistics;
        statistics->addLiveViewer(m_token);
        return;
    }
    if (m_token.isNull())
        return;
    // Null once the controller has been destroyed; the token is still cleared, so a later
    // registration can start.
    if (m_registeredWith)
        m_registeredWith->removeLiveViewer(m_token);
    m_token = QUuid();
    m_registeredWith = nullptr;
}

} // namespace talvorn
