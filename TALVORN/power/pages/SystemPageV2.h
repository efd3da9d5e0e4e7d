#pragma once

#include "TALVORN/power/pages/PowerPageDependencies.h"
#include "TALVORN/kit/PageSheet.h"
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace talvorn {

class InSightRefresh;
class Navigation;

class V2Hero;
class V2Ring;
class V3Page;

// The System page: the computer's load in one sentence and one line of figures, then the processor,
// memory and network insights with their facts, while System sampling is on, and the offer to turn it
// on while it is off; storage and temperature in their own sheet, the fan control page in its Fans
// sheet and the statistics settings in its Options sheet. While shown it counts as a live viewer of the statistics. Main thread only.
class SystemPageV2 final : public QWidget {
    Q_OBJECT

public:
    explicit SystemPageV2(const PowerPageDependencies& dependencies, QWidget* parent = nullptr);

    static inline const PageSheet optionsSheet{QStringLiteral("options"), QStringLiteral("Options")};
    static inline const PageSheet alertsSheet{QStringLiteral("alerts"), QStringLiteral("Alerts")};
    static inline const PageSheet fansSheet{QStringLiteral("fans"), QStringLiteral("Fans")};
    static inline const PageSheet detailsSheet{QStringLiteral("details"), QStringLiteral("Details")};
    static inline const PageSheet moreSheet{QStringLiteral("more"), QStringLiteral("Storage & Temperature")};
    static inline const PageSheet historySheet{QStringLiteral("history"), QStringLiteral("Saved History"), true};
    static inline const PageSheet processesSheet{QStringLiteral("processes"), QStringLiteral("All Processes"), true};

    V3Page* page() const { return m_page; }
    void showSection();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillContent();
    // New figures go into the hero in place, so a snapshot never pulls the widgets from under the user.
    void showFigures();
    QWidget* storageAndTemperature() const;
    // The figures and their sheet are the statistics' own views, made only when both are handed in.
    bool showsFigures() const;
    bool showsAlerts() const;
    bool isEnabled() const;

    const PowerPageDependencies m_dependencies;
    Navigation& m_router;
    V3Page* m_page = nullptr;
    QWidget* m_content = nullptr;
    // Kept through redraws of the content, so a redraw never ends a run under way.
    QPointer<QWidget> m_speedTest;
    V2Hero* m_loadHero = nullptr;
    V2Ring* m_loadRing = nullptr;
    // The hero's figures, brought up to date while they can be seen.
    QPointer<InSightRefresh> m_figuresInSight;
    QUuid m_viewer;
    bool m_wasEnabled = false;
};

} // namespace talvorn
