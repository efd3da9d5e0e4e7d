#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace talvorn {

// What the window switcher needs of the application model: the Window Switcher module's switch and
// permission, the open shortcut recorders, and the registration pass that finds where the switcher's
// keys collide with the application's other global shortcuts. The model implements it through an
// adapter. Main thread.
class SwitcherHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks the session again whether other windows may be managed, and records the answer for the
    // window modules.
    virtual void refreshWindowPermission() = 0;
    // The Window Switcher module is on.
    virtual bool isSwitcherModuleEnabled() const = 0;
    // On, and permitted to manage windows.
    virtual bool isSwitcherModuleUsable() const = 0;
    virtual void setSwitcherModuleEnabled(bool enabled) = 0;
    // Shortcut recorders capturing keys now anywhere in the application.
    virtual int activeShortcutRecorders() const = 0;
    virtual void setShortcutRecording(bool recording) = 0;
    // The switcher's keys for the registration pass, which runs on the next turn of the event loop.
    virtual void setSwitcherShortcuts(const std::optional<KeyboardShortcut>& primary,
                                      const std::optional<KeyboardShortcut>& currentApp) = 0;
    // Of "primary" and "currentApp", the keys that collide with another global shortcut.
    virtual QSet<QString> switcherShortcutConflicts() const = 0;
    // Asks for a registration pass of every global shortcut.
    virtual void registerGlobalShortcuts() = 0;

Q_SIGNALS:
    void moduleStatesChanged();
    void activeShortcutRecordersChanged();
    void windowShortcutsChanged();
    void switcherShortcutConflictsChanged();
    // Another window manager took over: keys the last one held may be free, and the new one may hold
    // others.
    void windowManagerChanged();
};

} // namespace talvorn
