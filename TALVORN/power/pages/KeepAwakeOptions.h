#pragma once

#include "TALVORN/power/pages/PowerPageDependencies.h"
#include <QList>
#include <QWidget>

namespace talvorn {

class KeepAwakeController;
class KitStepper;
class LidAwakeStatus;
class ShortcutRecorderButton;
class V3OptionGroup;
class V3OptionRow;

// The Keep Awake Options sheet: the safety limits, the two global shortcuts, and staying awake with
// the lid closed (with its status while that option is on). It reads the controller's preferences
// and writes only through the controller's setters. The controls are made once and follow the
// controller in place: a shortcut being recorded, focus and the sheet's scrolling survive every change
// (starting a recording itself changes the shortcuts' registration states). Main thread only.
class KeepAwakeOptions final : public QWidget {
    Q_OBJECT

public:
    KeepAwakeOptions(const PowerPageDependencies& dependencies, KeepAwakeController& awake, QWidget* parent = nullptr);

    // The recorders of the toggle and end-all shortcuts, in that order.
    QList<ShortcutRecorderButton*> recorders() const { return m_recorders; }

private:
    void build();
    void showPreferences();

    const PowerPageDependencies m_dependencies;
    KeepAwakeController& m_awake;
    V3OptionRow* m_onBattery = nullptr;
    V3OptionRow* m_lowBattery = nullptr;
    V3OptionRow* m_lowMeans = nullptr;
    KitStepper* m_lowPercentage = nullptr;
    QList<ShortcutRecorderButton*> m_recorders;
    V3OptionRow* m_lidClosed = nullptr;
    V3OptionGroup* m_lid = nullptr;
    LidAwakeStatus* m_lidStatus = nullptr;
};

} // namespace talvorn
