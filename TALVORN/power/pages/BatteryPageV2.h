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

class ChargeLimitSection;
class V3Page;

// The Battery page: the battery's state and time left, where the power goes, and the battery's
// health, read from the process's shared battery reading while battery monitoring is on. Main
// thread only.
class BatteryPageV2 final : public QWidget {
    Q_OBJECT

public:
    static constexpr int readingSeconds = 5;

    static inline const PageSheet historySheet{QStringLiteral("history"), QStringLiteral("Battery History"), false};
    static inline const PageSheet alertsSheet{QStringLiteral("alerts"), QStringLiteral("Battery Alerts"), false};
    static inline const PageSheet chargingSheet{QStringLiteral("charging"), QStringLiteral("Charging Profiles & Details"),
                                                false};
    static inline const PageSheet optionsSheet{QStringLiteral("options"), QStringLiteral("Battery Options"), false};

    // `makeChargeLimit` builds the charge-limit card once, for the life of the page; without it the page
    // has no charge-limit section.
    BatteryPageV2(const PowerPageDependencies& dependencies, std::function<ChargeLimitSection*()> makeChargeLimit = {},
                  QWidget* parent = nullptr);

    V3Page* page() const { return m_page; }
    ChargeLimitSection* chargeLimit() const { return m_chargeLimit; }
    const std::optional<BatterySnapshot>& snapshot() const { return m_snapshot; }
    // Reads the battery anew and draws again.
    void refresh();
    void showSection();
    const std::optional<PageSheet>& sheet() const;
    void setSheet(const std::optional<PageSheet>& sheet);

private:
    void fillContent();
    bool isEnabled() const;
    bool isStatisticsEnabled() const;

    const PowerPageDependencies m_dependencies;
    Navigation& m_router;
    V3Page* m_page = nullptr;
    QWidget* m_content = nullptr;
    // Kept across redraws: its draft and its controller live as long as the page.
    ChargeLimitSection* m_chargeLimit = nullptr;
    std::optional<BatterySnapshot> m_snapshot;
    QTimer m_readTimer;
};

} // namespace talvorn
