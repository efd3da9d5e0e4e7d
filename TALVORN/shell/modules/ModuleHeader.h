#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/vocabulary/ModuleState.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace talvorn {

class AppModel;
class DSIconBadge;
class KitSwitch;
class KitText;
class SymbolTile;

// The header of a module page: the module's emblem, title and summary, its live status line and, for
// the four modules the user switches himself (Battery, the window switcher, window management and
// Statistics), an on/off switch. It follows every change of the model's module states; the switch
// asks the model to switch the module and then shows whatever state the model publishes.
class ModuleHeader final : public QWidget {
public:
    // How long a change to or from the blocked colour takes, unless reduce motion is on.
    static constexpr int statusColorChangeMs = 160;

    ModuleHeader(AppModel& model, TalvornModule module, QWidget* parent = nullptr);

    TalvornModule module() const { return m_module; }

    // Whether the module's header carries the on/off switch.
    static bool hasSwitch(TalvornModule module);
    // The state shown: the model's, or for a module it holds no state for, the module's initial
    // support and permission, off, with no monitoring state.
    static ModuleState shownState(const AppModel& model, TalvornModule module);
    // Orange while the module is blocked, the secondary colour otherwise.
    static AdaptiveColor statusColor(const ModuleState& state);

    // The parts, for tests.
    const KitText& title() const { return *m_title; }
    const KitText& summary() const { return *m_summary; }
    const KitText& statusText() const { return *m_statusText; }
    const SymbolTile& statusSymbol() const { return *m_statusSymbol; }
    // Null for modules without a switch.
    KitSwitch* enableSwitch() const { return m_switch; }
    const QVariantAnimation& statusColorAnimation() const { return m_colorAnimation; }

private:
    void refresh();
    void moveStatusColor(const AdaptiveColor& target);
    void applyStatusColor(const AdaptiveColor& color);

    QPointer<AppModel> m_model;
    TalvornModule m_module;

    DSIconBadge* m_emblem = nullptr;
    KitText* m_title = nullptr;
    KitText* m_summary = nullptr;
    SymbolTile* m_statusSymbol = nullptr;
    KitText* m_statusText = nullptr;
    KitSwitch* m_switch = nullptr;

    AdaptiveColor m_statusColor;
    AdaptiveColor m_colorFrom;
    AdaptiveColor m_colorTo;
    QVariantAnimation m_colorAnimation;
};

} // namespace talvorn
