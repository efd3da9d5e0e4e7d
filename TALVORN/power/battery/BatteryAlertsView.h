#pragma once

#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class BatteryController;

// The battery dashboard's alerts page: the three alerts with their thresholds, whether alerts also go
// out as desktop notifications with the permission check, and the alerts raised in this session (the
// newest 20). It keeps no state: every control shows one field of the controller's preferences and a
// change hands the whole record back through BatteryController::setPreferences. Main thread.
class BatteryAlertsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownEvents = 20;

    explicit BatteryAlertsView(BatteryController& controller, QWidget* parent = nullptr);

    static QString permissionWord(int permission);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The kit's card caps its height at its one-line size hint, so wrapped texts would be cut: each
    // card is given the height its content needs at the page's width.
    void fitCards();
    QWidget* alertsCard();
    QWidget* notificationsCard();
    QWidget* recentCard();

    BatteryController& m_controller;
    QVBoxLayout* m_column;
};

} // namespace talvorn
