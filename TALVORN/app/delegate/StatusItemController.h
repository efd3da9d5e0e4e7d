#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace talvorn {

class AppModel;
class SceneBridge;

// The application's item in the desktop's tray: tooltip "TALVORN"; a left click brings the main window
// forward, a right click opens its menu. Where the desktop has no tray it shows nothing and the main
// window stays the way in.
//
// Exactly one per process, built by start-up with the model and the scene bridge (both must outlive
// it) and kept alive by the application delegate. Never fails. Main thread only.
class StatusItemController final : public QObject {
    Q_OBJECT

public:
    StatusItemController(AppModel& model, SceneBridge& bridge, QObject* parent = nullptr);
    ~StatusItemController() override;

    // Whether a tray shows the item.
    bool isShown() const;
    // The menu a right click opens.
    QMenu& menu() const { return *m_menu; }

    // What a left click on the item does.
    void activate();

private:
    // One item of the menu; a tool's item adds a row to menuItems().
    struct MenuItem {
        QString title;
        QKeySequence shortcut;
        std::function<void()> perform;
        bool separatorBefore = false;
    };
    std::vector<MenuItem> menuItems();

    AppModel& m_model;
    SceneBridge& m_bridge;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_trayIcon = nullptr;
};

} // namespace talvorn
