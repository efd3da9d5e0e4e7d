#pragma once

#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/shortcuts/ShortcutTrigger.h"

#include <QHash>
#include <QSet>
#include <map>
#include <memory>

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
    // Gives up every hot key, then tells the owner of held ones, before the callbacks go.
    ~GlobalShortcutRegistry() override;

    GlobalShortcutRegistry(const GlobalShortcutRegistry&) = delete;
    GlobalShortcutRegistry& operator=(const GlobalShortcutRegistry&) = delete;

    quint32 signature() const { return m_signature; }
    // The map last handed to applyAssignments (kept when none of it could be registered) and what
    // that call answered.
    const QMap<QString, KeyboardShortcut>& assignments() const { return m_assignments; }
    const QMap<QString, GlobalHotKeyRegistrationState>& states() const { return m_states; }

    ShortcutCallback onShortcut() const override { return m_onShortcut; }
    // The registry holds keys only while a press callback is installed: removing it gives up every
    // grab (the assignments stay, inactive); installing one grabs nothing until the next
    // applyAssignments.
    void setOnShortcut(ShortcutCallback callback) override;
    ShortcutCallback onShortcutReleased() const override { return m_onShortcutReleased; }
    void setOnShortcutReleased(ShortcutCallback callback) override;

    // Brings the held grabs to the map: a grab whose action and combination are still wanted is kept
    // untouched (a new label alone changes no grab), grabs no longer wanted are given up first, then
    // the missing ones are taken, so a conflict is retried on every call. Duplicated combinations,
    // shortcuts that fail KeyboardShortcut::isValid and grabs the facility refuses are conflicts; a
    // session without hot keys makes every action a conflict; without a press callback every action
    // is inactive and nothing is grabbed.
    QMap<QString, GlobalHotKeyRegistrationState>
    applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) override;
    // Gives up every grab, then reports the release of every held action, so an owner that registers
    // again from its release callback keeps what it registered.
    void unregisterAll() override;

private:
    struct HeldGrab {
        ShortcutTrigger trigger;
        // Tells a late delivery from a grab that was given up apart from one taken since.
        quint64 serial = 0;
        std::unique_ptr<platform::HotKeyGrab> grab;
    };

    void handle(const QString& action, quint64 serial, bool released);
    // Takes `actions` out of the held grabs and the pressed set and destroys their grabs; answers the
    // pressed ones, sorted, whose releases the caller reports once its own state is consistent.
    QStringList dropGrabs(const QStringList& actions);
    void reportReleases(const QStringList& actions) const;

    platform::HotKeys& m_hotKeys;
    const quint32 m_signature;
    ShortcutCallback m_onShortcut;
    ShortcutCallback m_onShortcutReleased;
    QSet<QString> m_pressed;
    std::map<QString, HeldGrab> m_grabs;
    quint64 m_lastSerial = 0;
    QMap<QString, KeyboardShortcut> m_assignments;
    QMap<QString, GlobalHotKeyRegistrationState> m_states;
    // Lets a grab's callback notice that the registry is gone, whatever the backend still delivers.
    std::shared_ptr<GlobalShortcutRegistry*> m_self;
};

} // namespace talvorn
