#pragma once

#include "platform/power/ContinuousClock.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace talvorn {

class ChargeControlController;
class ChargeLimitPicker;
class KitText;
class NativeChargeLimitController;
class V3IconButton;

// The Battery page's charge-limit card. It shows the battery's own limit (read directly, changed
// through Quorvel) when the computer has one, a notice when the computer supports no charge control at
// all, and otherwise the edited limit of Quorvel's charge control with a way to the profiles. It keeps
// only an unapplied draft and whether its explanation is open; everything else is the controllers'
// published state, and every control is one call on a controller. While on screen it reads the limit
// anew every 15 seconds on the continuous clock. Its rows are made once per kind of card and then
// updated in place, so a reading or a step of the slider keeps focus and an open menu. Main thread only.
class ChargeLimitSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr int refreshSeconds = 15;

    struct Inputs {
        // Must outlive the section.
        ChargeControlController& charging;
        std::unique_ptr<NativeChargeLimitController> native;
        // Must outlive the section.
        platform::ContinuousClock& clock;
        // Opens the charge profiles and details.
        std::function<void()> details;
        // Opens the desktop's battery settings; none where the desktop has none.
        std::function<void()> openBatterySettings;
    };

    explicit ChargeLimitSection(Inputs inputs, QWidget* parent = nullptr);

    // Opens the desktop's power settings (GNOME's or KDE's, whichever is installed); none when neither is.
    static std::function<void()> desktopBatterySettings();
    ~ChargeLimitSection() override;

    // What the battery controller publishes: the charge in percent and the other programs found
    // controlling the battery's charging.
    void setBattery(std::optional<int> percentage, const QStringList& competingControllers);

    NativeChargeLimitController& native() const { return *m_native; }
    const std::optional<double>& draft() const { return m_draft; }
    void setDraft(std::optional<double> draft);
    int savedLimit() const;
    int selectedLimit() const;
    // The options menu as it would open now.
    QMenu* optionsMenu();
    void showExplanation();
    bool explanationShown() const { return m_explanation != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Body { systemLimit, unavailable, chargeControl };

    Body body() const;
    std::optional<int> appliedLimit() const;
    void nativeChanged();
    // Makes the rows when the kind of card changed, then shows the current state in them.
    void update();
    void clearBody();
    void buildSystemLimit(QVBoxLayout* column);
    void buildUnavailable(QVBoxLayout* column);
    void buildChargeControl(QVBoxLayout* column);
    void updateSystemLimit();
    void updateChargeControl();
    // Shows the selection in the picker, replacing it only when it needs another kind of control.
    void updatePicker(double selection, std::optional<QList<int>> choices, const QString& commitAction);
    void scheduleRefresh();

    // The rows of the card as made for `m_built`; those of another kind are null.
    struct Rows {
        ChargeLimitPicker* picker = nullptr;
        QWidget* calibrating = nullptr;
        KitText* calibratingText = nullptr;
        QWidget* restorePending = nullptr;
        KitText* restoreText = nullptr;
        QAbstractButton* restore = nullptr;
        QWidget* competing = nullptr;
        KitText* competingText = nullptr;
        QAbstractButton* allow = nullptr;
        QWidget* serviceRow = nullptr;
        QAbstractButton* enable = nullptr;
        QLabel* statusSymbol = nullptr;
        KitText* firstLine = nullptr;
        KitText* secondLine = nullptr;
        QAbstractButton* full = nullptr;
        QAbstractButton* cancel = nullptr;
        QAbstractButton* apply = nullptr;
        KitText* unavailableText = nullptr;
        KitText* chargingStatus = nullptr;
    };

    ChargeControlController& m_charging;
    std::unique_ptr<NativeChargeLimitController> m_native;
    platform::ContinuousClock& m_clock;
    std::function<void()> m_details;
    std::function<void()> m_openBatterySettings;
    std::optional<int> m_percentage;
    QStringList m_competing;
    std::optional<double> m_draft;
    std::optional<int> m_lastApplied;
    QWidget* m_body = nullptr;
    std::optional<Body> m_built;
    Rows m_rows;
    V3IconButton* m_options = nullptr;
    QPointer<QWidget> m_explanation;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_refresh;
};

} // namespace talvorn
