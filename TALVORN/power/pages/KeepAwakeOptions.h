#pragma once

#include <QWidget>

namespace talvorn {

class AppModel;
class KeepAwakeController;

// The Keep Awake Options sheet: the safety limits, the two global shortcuts, and staying awake with
// the lid closed (with its status while that option is on). It reads the controller's preferences
// and writes only through the controller's setters. Main thread only.
class KeepAwakeOptions final : public QWidget {
    Q_OBJECT

public:
    KeepAwakeOptions(AppModel& model, KeepAwakeController& awake, QWidget* parent = nullptr);

private:
    void rebuild();

    AppModel& m_model;
    KeepAwakeController& m_awake;
};

} // namespace talvorn
