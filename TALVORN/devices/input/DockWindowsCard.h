#pragma once

#include <QWidget>

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QMenu;

namespace talvorn {

class InputTweaksController;
class KitPicker;
class KitText;
class V2Button;
class V3OptionRow;

// The Taskbar & Windows sheet of the Mouse page: window previews over the dock or taskbar, what a click
// on the icon of the application in front does, and the applications that quit once their last window
// closes. It keeps no settings: each control hands the controller a copy of its record with one field
// changed.
class DockWindowsCard final : public QWidget {
    Q_OBJECT
public:
    // A running application: desktop id and name.
    using RunningApp = std::pair<QString, QString>;

    struct Dependencies {
        InputTweaksController& input;
        std::function<QList<RunningApp>()> runningApplications;
        std::function<QString(const QString& desktopId)> applicationName;
        // Why the dock can't be followed here; nothing when it can.
        std::function<std::optional<QString>()> dockProblem;
        // TALVORN's own desktop id and the file manager's, never offered for quitting.
        QStringList neverQuit{QStringLiteral("talvorn"), QStringLiteral("org.gnome.Nautilus"),
                              QStringLiteral("thunar"), QStringLiteral("pcmanfm"), QStringLiteral("nemo"),
                              QStringLiteral("org.kde.dolphin"), QStringLiteral("caja")};
    };

    explicit DockWindowsCard(Dependencies dependencies, QWidget* parent = nullptr);

    // The menu "Add App" opens, filled afresh (public for tests).
    QMenu* fillAddMenu();
    // The notice under the rows: shown while a dock setting is chosen that this desktop can't follow.
    KitText* notice() const { return m_notice; }

private:
    void refresh();

    Dependencies m_deps;
    V3OptionRow* m_previews;
    KitPicker* m_click;
    KitText* m_quitList;
    V2Button* m_addApp;
    V2Button* m_clear;
    KitText* m_notice;
    QMenu* m_addMenu;
};

} // namespace talvorn
