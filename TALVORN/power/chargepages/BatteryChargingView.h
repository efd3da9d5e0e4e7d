#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class BatteryChargeCycleView;
class BatteryChargeProfilesView;
class BatteryChargeRulesView;
class ChargeControlController;
class TalvornSurface;

// The Charging Control card of the Battery page: the charge controller's status, why this computer
// cannot be controlled, other charging utilities, installing and removing the background service, the
// checks, starting and ending a limit, top-up, discharge support, and the profile, rule and cycle views.
// It keeps no state of its own beyond which groups are open: everything follows the controller's
// published state and the battery facts it is given, and every control is one call on the controller.
// Main thread only.
class BatteryChargingView final : public QWidget {
    Q_OBJECT

public:
    // What the battery controller knows that charge control needs.
    struct Facts {
        // Other programs controlling the battery's charging, running now.
        QStringList competitors;
        // Battery monitoring is on and the computer is not going to sleep.
        bool monitoringEnabled = false;

        friend bool operator==(const Facts&, const Facts&) = default;
    };

    // "Open Login Items" opens the desktop's place for allowing the background service; where the
    // desktop has none the page offers no such button.
    explicit BatteryChargingView(ChargeControlController& controller, QWidget* parent = nullptr);
    ~BatteryChargingView() override;

    void setFacts(const Facts& facts);
    const Facts& facts() const { return m_facts; }

    // The resume level and pause temperature of the next or the running limit.
    static QString thresholdsText(const ChargeControlController& controller);

    BatteryChargeProfilesView* profiles() const { return m_profiles; }
    BatteryChargeRulesView* rules() const { return m_rules; }
    BatteryChargeCycleView* cycle() const { return m_cycle; }
    TalvornSurface* surface() const { return m_surface; }
    bool isSavedGroupExpanded() const { return m_savedExpanded; }
    bool isDischargeGroupExpanded() const { return m_dischargeExpanded; }
    void setDischargeGroupExpanded(bool expanded);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool eligible() const;
    bool ready() const;
    void rebuild();
    void addServiceControls(QVBoxLayout* column);

    ChargeControlController& m_controller;
    Facts m_facts;
    bool m_savedExpanded = false;
    bool m_dischargeExpanded = false;
    QWidget* m_body;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    TalvornSurface* m_surface;
    // Kept across redraws: their open sheets and groups live as long as the page.
    BatteryChargeProfilesView* m_profiles;
    BatteryChargeRulesView* m_rules;
    BatteryChargeCycleView* m_cycle;
};

} // namespace talvorn
