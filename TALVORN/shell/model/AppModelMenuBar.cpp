/*
 * Creates the menu bar manager on first request and reuses it afterwards, returning null while the
 * platform has no hiding status bar.
 */
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/statistics/menubar/MenuBarManager.h"
#include "platform/Platform.h"

namespace talvorn {

MenuBarManager* AppModel::menuBarManager() {
    if (!m_menuBarManager && m_platform.hidingStatusBar) {
        // The clock comes first because the manager's dependencies refer to it.
        m_menuBarClock = std::make_unique<MenuBarTimerClock>();
        m_menuBarManager = std::make_unique<MenuBarManager>(
            MenuBarManager::Dependencies{*m_settingsStore.defaults(), *m_platform.hidingStatusBar, *m_menuBarClock});
    }
    return m_menuBarManager.get();
}

} // namespace talvorn
