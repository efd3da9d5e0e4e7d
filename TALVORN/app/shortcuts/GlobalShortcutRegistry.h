#pragma once

#include "TALVORN/app/shortcuts/GlobalShortcutRegistering.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

namespace talvorn {

namespace platform {
class HotKeys;
class HotKeyGrab;
} // namespace platform

// One owner's system-wide hot keys. Every tool with global shortcuts owns exactly one, named by a
// four-character signature of its own ("TALV", "TVRG", "AWAK"…). Main thread only: the facility
// delivers presses on the main thread and the callbacks run there, synchronously.
class GlobalShortcutRegistry final : public GlobalShortcutRegistering {
public:
    // The four characters' byte values, the first in the most significant byte.
    static constexpr quint32 signatureFrom(const char (&code)[5]) {
        return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) |
               (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
    }

    // Registers nothing yet. `hotKeys` must outlive the registry.
    GlobalShortcutRegistry(platform::HotKeys& hotKeys, quint32 signature);
    // Gives up every hot key (telling the owner of held ones) before the callbacks go.
    ~GlobalShortcutRegistry() override;

    GlobalShortcutRegistry(const GlobalShortcutRegistry&) = delete;
    GlobalShortcutRegistry& operator=(const GlobalShortcutRegistry&) = delete;

    quint32 signature() const { return m_signature; }
    // The map last handed to applyAssignments (kept when none of it could be registered) and what
    // that call answered.
    const QMap<QString, KeyboardShortcut>& assignments() const { return m_assignments; }
    const QMap<QString, GlobalHotKeyRegistrationState>& states() const { return m_states; }

    ShortcutCallback onShortcut() const override { return m_onShortcut; }
    void setOnShortcut(ShortcutCallback callback) override;
    ShortcutCallback onShortcutReleased() const override { return m_onShortcutReleased; }
    void setOnShortcutReleased(ShortcutCallback callback) override;

    // The same map again while every action is active answers the current states without touching a
    // grab. Anything else gives everything up first and grabs afresh, so a conflict is retried on the
    // next call. Duplicated combinations, shortcuts that fail KeyboardShortcut::isValid and grabs the
    // facility refuses are conflicts; a session without hot keys makes every action a conflict.
    QMap<QString, GlobalHotKeyRegistrationState>
    applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) override;
    // Reports the release of every held action first, then releases the grabs in the order taken.
    void unregisterAll() override;

private:
    void handle(quint32 hotKeyNumber, bool released);

    platform::HotKeys& m_hotKeys;
    const quint32 m_signature;
    ShortcutCallback m_onShortcut;
    ShortcutCallback m_onShortcutReleased;
    QSet<QString> m_pressed;
    // One grab per registered hot key, in the order taken; `m_actions` maps each one's number (its
    // position among the sorted identifiers, from 1) back to the owner's action.
    std::vector<std::unique_ptr<platform::HotKeyGrab>> m_grabs;
    QHash<quint32, QString> m_actions;
    QMap<QString, KeyboardShortcut> m_assignments;
    QMap<QString, GlobalHotKeyRegistrationState> m_states;
    // Lets a grab's callback notice that the registry is gone, whatever the backend still delivers.
    std::shared_ptr<GlobalShortcutRegistry*> m_self;
};

} // namespace talvorn
