#pragma once

#include "TALVORN/power/pages/PowerPageDependencies.h"
#include "TALVORN/kit/PageSheet.h"
#include "shared/BatterySnapshot.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class Navigation;

class AsyncBatteryReader;
class ChargeLimitSection;
class KitBorderedButton;
class PowerFlowView;
class V2Figure;
class V2Hero;
class V3Page;

// The Battery page: the battery's state and time left, where the power goes, and the battery's
// health, read from the process's shared battery reading while battery monitoring is on. The reading
// is asked for off the main thread (UPower can take seconds to answer) and drawn when it arrives; the
// controls are made once and updated in place, so scrolling, focus and open menus survive a reading.
// Main thread only.
class BatteryPageV2 final : public QWidget {
    Q_OBJECT

public:
    static constexpr int readingSeconds = 5;

    static inline const PageSheet historySheet{QStringLiteral("history"), QStringLiteral("Battery History"), false};
    static inline const PageSheet alertsSheet{QStringLiteral("alerts"), QStringLiteral("Battery Alerts"), false};
    static inline const PageSheet chargingSheet{QStringLiteral("charging"), QStringLiteral("Charging Profiles & Details"),
                                                false};
    static inline const PageSheet detailsSheet{QStringLiteral("details"), QStringLiteral("Readings & Charts"), false};
    static inline const PageSheet optionsSheet{QStringLiteral("options"), QStringLiteral("Battery Options"), false};

    // `makeChargeLimit` builds the charge-limit card once, for the life of the page; without it the page
    // has no charge-limit section.
    BatteryPageV2(const PowerPageDependencies& dependencies, std::function<ChargeLimitSection*()> makeChargeLimit = {},
                  QWidget* parent = nullptr);

    V3Page* page() const { return m_page; }
    ChargeLimitSection* chargeLimit() const { return m_chargeLimit; }
    const std::optional<BatterySnapshot>& snapshot() const { return m_snapshot; }
    // Asks for a reading; the page draws it when it arrives. `maxAge` 0 reads the battery anew.
    void refresh(double maxAge = 1);
    // Whether a reading was asked for and has not arrived yet.
    bool isReading() const;
    void showSection();
    const std::optional<PageSheet>& sheet() const;
    void setSheet(const std::optional<PageSheet>& sheet);

private:
    void buildContent();
    void takeReading(const BatterySnapshot& snapshot);
    void modulesChanged();
    // Shows what fits the module state and the reading, updating the controls that are there.
    void showReading();
    void updateHero();
    QWidget* makeReadings();
    // The full battery details of the latest reading, replaced only when what they list changes.
    void showDetails();
    bool isEnabled() const;
    bool isStatisticsEnabled() const;

    const PowerPageDependencies m_dependencies;
    Navigation& m_router;
    V3Page* m_page = nullptr;
    QWidget* m_content = nullptr;
    AsyncBatteryReader* m_reader = nullptr;
    // "Battery monitoring is off" and "Reading your battery…", made once.
    V2Hero* m_offHero = nullptr;
    V2Hero* m_readingHero = nullptr;
    // The reading's hero; made again only when what it shows changes (its ring takes no updates).
    V2Hero* m_hero = nullptr;
    QString m_heroKey;
    QWidget* m_powerSection = nullptr;
    PowerFlowView* m_flow = nullptr;
    KitBorderedButton* m_moreDetail = nullptr;
    // Its draft and its controller live as long as the page.
    ChargeLimitSection* m_chargeLimit = nullptr;
    QWidget* m_healthSection = nullptr;
    V2Figure* m_healthFigure = nullptr;
    V2Figure* m_cyclesFigure = nullptr;
    V2Figure* m_temperatureFigure = nullptr;
    V2Figure* m_capacityFigure = nullptr;
    std::optional<BatterySnapshot> m_snapshot;
    QPointer<QWidget> m_detailsHolder;
    QWidget* m_details = nullptr;
    QString m_detailsKey;
    bool m_wasEnabled = false;
    QTimer m_readTimer;
};

} // namespace talvorn
