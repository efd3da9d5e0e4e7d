#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>

class QWidget;

namespace talvorn {

class StatisticsController;
class WindowVisibilityProbe;

// Makes a view a live viewer of the statistics: it is registered with the statistics controller
// exactly while it is on screen in a window that can be seen (shown, not minimised, not reported
// covered), so the controller samples at the user's interval meanwhile, and unregistered as soon as
// either stops. Each registration takes a fresh identifier. The controller is asked for at each
// registration, so a view built before the statistics exist counts once they do; none means nothing
// is registered. Owned by the view (its child); main thread only.
class LiveStatisticsViewer final : public QObject {
public:
    using Statistics = std::function<StatisticsController*()>;

    LiveStatisticsViewer(QWidget& view, Statistics statistics);
    ~LiveStatisticsViewer() override;

    bool isRegistered() const { return !m_token.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateRegistration();

    Statistics m_statistics;
    QPointer<WindowVisibilityProbe> m_probe;
    QPointer<StatisticsController> m_registeredWith;
    QUuid m_token;
    bool m_appeared = false;
    // True until the window first reports, so a view shown before that counts at once.
    bool m_windowVisible = true;
};

} // namespace talvorn
