#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QMenu;

namespace talvorn {

class InputTweaksController;
class MouseScrollController;
class KitText;
class V2Button;
class V2SwitchRow;

// The Mouse page: the keyboard and mouse tweaks (the quit and close guards, Caps Lock as hyper) and the
// pointer and touchpad ones (acceleration, three-finger middle click), and the mouse wheel's direction.
class MousePage final : public QWidget {
    Q_OBJECT
public:
    // A running application the guards can leave alone: desktop id and name.
    using RunningApp = std::pair<QString, QString>;

    struct Dependencies {
        InputTweaksController& input;
        // The running applications with windows, for "Add App".
        std::function<QList<RunningApp>()> runningApplications;
        // An application's name from its desktop id, for the exceptions line.
        std::function<QString(const QString& desktopId)> applicationName;
        // Mouse scrolling; null leaves the wheel's card out.
        MouseScrollController* mouse = nullptr;
    };

    explicit MousePage(Dependencies dependencies, QWidget* parent = nullptr);

    // The menu "Add App" opens, filled afresh (public for tests).
    QMenu* fillAddMenu();

private:
    void refresh();

    Dependencies m_deps;
    V2SwitchRow* m_quitGuard;
    V2SwitchRow* m_closeGuard;
    V2SwitchRow* m_sideButtons;
    V2SwitchRow* m_hyperKey;
    V2SwitchRow* m_linearMouse;
    V2SwitchRow* m_middleClick;
    KitText* m_exceptions;
    V2Button* m_addApp;
    V2Button* m_clear;
    QMenu* m_addMenu;
    KitText* m_state;
    V2SwitchRow* m_wheel = nullptr;
    V2SwitchRow* m_wheelBoth = nullptr;
    KitText* m_wheelState = nullptr;
    // Holds the comparison of the two directions while the wheel is turned around.
    QWidget* m_compareHolder = nullptr;
    QWidget* m_compare = nullptr;
    std::optional<std::optional<bool>> m_comparedTouchpad;
};

} // namespace talvorn
