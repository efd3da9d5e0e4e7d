#pragma once

#include "TALVORN/power/pages/PowerPageDependencies.h"
#include <QWidget>

namespace talvorn {

class KeepAwakeController;

// The Keep Awake Options sheet: the safety limits, the two global shortcuts, and staying awake with
// the lid closed (with its status while that option is on). It reads the controller's preferences
// and writes only through the controller's setters. Main thread only.
class KeepAwakeOptions final : public QWidget {
    Q_OBJECT

public:
    KeepAwakeOptions(const PowerPageDependencies& dependencies, KeepAwakeController& awake, QWidget* parent = nullptr);

private:
    void rebuild();

    const PowerPageDependencies m_dependencies;
    KeepAwakeController& m_awake;
};

} // namespace talvorn
