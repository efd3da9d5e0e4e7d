#pragma once

#include "TALVORN/devices/displays/ExternalMonitor.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

namespace talvorn {

// The monitor controls of the Displays page: finds the external monitors, reads their brightness,
// contrast and volume, and writes a new value with one exchange per monitor at a time. The exchanges
// run on the controller's own thread. Main thread.
class ExternalDisplayController final : public QObject {
    Q_OBJECT

public:
    struct State {
        QHash<Ddc::Control, int> values;
        QHash<Ddc::Control, int> maxima;
        bool reachable = false;
        friend bool operator==(const State&, const State&) = default;
    };

    // The controls the cards offer, in this order.
    static constexpr Ddc::Control shownControls[] = {Ddc::Control::brightness, Ddc::Control::contrast,
                                                     Ddc::Control::volume};

    ExternalDisplayController(platform::DdcBus& bus, ExternalMonitor::Sleep sleep, QObject* parent = nullptr);
    ~ExternalDisplayController() override;

    const QList<std::shared_ptr<ExternalMonitor>>& monitors() const { return m_monitors; }
    const QHash<QString, State>& states() const { return m_states; }
    bool isScanning() const { return m_scanning; }
    const std::optional<QString>& message() const { return m_message; }

    void lookAgain();
    // Ignored while the monitor has an exchange running.
    void setValue(const QString& monitorID, Ddc::Control control, int value);
    bool isBusy(const QString& monitorID) const { return m_pending.contains(monitorID); }

signals:
    void changed();

private:
    platform::DdcBus& m_bus;
    ExternalMonitor::Sleep m_sleep;
    QThreadPool m_pool;
    QList<std::shared_ptr<ExternalMonitor>> m_monitors;
    QHash<QString, State> m_states;
    QSet<QString> m_pending;
    bool m_scanning = false;
    std::optional<QString> m_message;
};

} // namespace talvorn
