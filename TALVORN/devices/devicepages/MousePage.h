#pragma once

#include "TALVORN/kit/V3Page.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QMenu;

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class InputTweaksController;
struct InputTweaksPreferences;
class MouseScrollController;
class KitText;
class V2Button;
class V2SwitchRow;
class V3OptionRow;
struct MouseScrollPreferences;

// The Mouse page: the mouse wheel's direction and how it works on the page, and two sheets: Keyboard &
// Mouse (the quit and close guards with their exceptions, the side buttons, Caps Lock as hyper) and
// Pointer & Touchpad (acceleration, three-finger middle click). It keeps no settings: every control
// reads the controllers' records and changes them through the controllers.
class MousePage final : public QWidget {
    Q_OBJECT
public:
    // A running application the guards can leave alone: desktop id and name.
    using RunningApp = std::pair<QString, QString>;

    struct Dependencies {
        InputTweaksController& input;
        // Where the page's guide sections remember whether they are shown.
        platform::Defaults& defaults;
        // The running applications with windows, for "Add App".
        std::function<QList<RunningApp>()> runningApplications;
        // An application's name from its desktop id, for the exceptions line.
        std::function<QString(const QString& desktopId)> applicationName;
        // Mouse scrolling; null leaves the wheel's card out.
        MouseScrollController* mouse = nullptr;
        V3PageDestination destination{QStringLiteral("mouse"), QStringLiteral("Mouse"), QStringLiteral("computermouse"),
                                      std::nullopt};
    };

    explicit MousePage(Dependencies dependencies, QWidget* parent = nullptr);

    // The menu "Add App" opens, filled afresh (public for tests).
    QMenu* fillAddMenu();
    V3Page& page() const { return *m_page; }
    // Opens the sheet "keys" (Keyboard & Mouse) or "more" (Pointer & Touchpad).
    void showSheet(const QString& id);

private:
    void refresh();
    QWidget* sheetContent(const PageSheet& sheet);
    QWidget* buildKeys();
    QWidget* buildMore();
    QWidget* buildAccessCard();
    QWidget* buildDirections();
    QWidget* buildTryIt();
    static QString accessCommands();
    void bindSwitch(V2SwitchRow* row, bool InputTweaksPreferences::*field);

    Dependencies m_deps;
    V3Page* m_page = nullptr;
    // The sheets' rows, alive while their sheet shows.
    QPointer<V2SwitchRow> m_quitGuard;
    QPointer<V2SwitchRow> m_closeGuard;
    QPointer<V2SwitchRow> m_sideButtons;
    QPointer<V2SwitchRow> m_hyperKey;
    QPointer<V2SwitchRow> m_linearMouse;
    QPointer<V2SwitchRow> m_middleClick;
    QPointer<KitText> m_exceptions;
    QPointer<V2Button> m_addApp;
    QPointer<V2Button> m_clear;
    QMenu* m_addMenu;
    QPointer<KitText> m_state;
    V2SwitchRow* m_wheel = nullptr;
    QWidget* m_offView = nullptr;
    QWidget* m_accessCard = nullptr;
    KitText* m_accessReason = nullptr;
    QWidget* m_directions = nullptr;
    QList<std::pair<V3OptionRow*, bool MouseScrollPreferences::*>> m_directionRows;
    V3OptionRow* m_touchpadRow = nullptr;
    QPointer<V3OptionRow> m_sideways;
    KitText* m_wheelState = nullptr;
    // Holds the comparison of the two directions while the wheel is turned around.
    QWidget* m_compareHolder = nullptr;
    QWidget* m_compare = nullptr;
    std::optional<std::optional<bool>> m_comparedTouchpad;
};

} // namespace talvorn
