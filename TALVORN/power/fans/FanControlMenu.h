#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;

namespace talvorn {

class FanControlController;

// The "Fans" submenu of the Actions menu: a line with the fan state, the way to the fan page, and the
// three actions that need no page: refresh, return the fans to Automatic, and start a saved profile.
// Its items follow the controller at once. Lives as a child of its menu; main thread only.
class FanControlMenu final : public QObject {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Fans");

    // Fills `menu`; `openPage` shows the fan section of the main window.
    FanControlMenu(QMenu& menu, FanControlController& controller, std::function<void()> openPage);

    QAction* statusItem() const { return m_status; }
    QAction* refreshItem() const { return m_refresh; }
    QAction* automaticItem() const { return m_automatic; }
    // Null while there is no saved profile to start.
    QMenu* profilesMenu() const { return m_profiles; }

private:
    void update();

    QMenu& m_menu;
    FanControlController& m_controller;
    QAction* m_status = nullptr;
    QAction* m_open = nullptr;
    QAction* m_refresh = nullptr;
    QAction* m_automatic = nullptr;
    QPointer<QMenu> m_profiles;
};

} // namespace talvorn
