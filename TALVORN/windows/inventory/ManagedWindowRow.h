#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QMenu;

namespace talvorn {

class KitText;
class ManagedWindowHost;

// One on-screen window of another application in a window module's list: its title and application,
// and the actions that fit the module: every arrangement, the saved regions and restoring for window
// management, bringing it forward for the switcher. It keeps no state: what it shows and enables
// follows the host's window-action state, and every action goes to the host.
class ManagedWindowRow final : public QWidget {
public:
    enum class Module { windows, switcher, other };
    // The module's state as the page read it.
    struct ModuleAccess {
        bool isEnabled = false;
        bool permissionGranted = false;
    };

    ManagedWindowRow(ManagedWindowHost& host, Module module, ModuleAccess access, WindowSnapshot window,
                     QWidget* parent = nullptr);

    // Enabled, granted, and no window action running.
    bool canAct() const;
    QString progressLabel() const;
    // The arrangement menu as it stands now (built anew each time).
    QMenu* arrangementMenu();
    // Rebuilds the control and the menus from the host's state.
    void refresh();

    QAbstractButton* control() const { return m_control; }
    bool showsSpinner() const { return m_spinner != nullptr; }
    QWidget* spinner() const { return m_spinner; }
    KitText* titleText() const { return m_title; }
    // The menu a right click opens.
    QMenu* contextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void addArrangement(QMenu* menu, WindowArrangement arrangement);

    ManagedWindowHost& m_host;
    Module m_module;
    ModuleAccess m_access;
    WindowSnapshot m_window;
    KitText* m_title;
    QWidget* m_controlSlot;
    QAbstractButton* m_control = nullptr;
    QWidget* m_spinner = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace talvorn
