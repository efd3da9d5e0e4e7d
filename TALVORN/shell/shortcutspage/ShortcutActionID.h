#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "TALVORN/clipboard/controller/ClipboardShortcutAction.h"
#include "TALVORN/devices/audio/MicrophoneAction.h"
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <variant>

namespace talvorn {

// One action of the application that a global shortcut can trigger, whichever tool owns it. Equal
// when the case and its payload are equal.
class ShortcutActionID final {
public:
    enum class Kind {
        window,
        region,
        awakeToggle,
        awakeEndAll,
        switcher,
        currentApp,
        microphone,
        capture,
        clipboard,
        launcher,
        launcherEmoji,
        radial,
        // One of the six text services, by its word ("uppercase", "edit").
        textService,
    };

    static ShortcutActionID window(WindowArrangement arrangement);
    // A custom window region, by the region's identifier.
    static ShortcutActionID region(const QUuid& regionID);
    static ShortcutActionID awakeToggle() { return ShortcutActionID(Kind::awakeToggle); }
    static ShortcutActionID awakeEndAll() { return ShortcutActionID(Kind::awakeEndAll); }
    static ShortcutActionID switcher() { return ShortcutActionID(Kind::switcher); }
    static ShortcutActionID currentApp() { return ShortcutActionID(Kind::currentApp); }
    static ShortcutActionID microphone(MicrophoneAction action);
    static ShortcutActionID capture(CaptureShortcutAction action);
    static ShortcutActionID clipboard(ClipboardShortcutAction action);
    static ShortcutActionID launcher() { return ShortcutActionID(Kind::launcher); }
    static ShortcutActionID launcherEmoji() { return ShortcutActionID(Kind::launcherEmoji); }
    static ShortcutActionID radial() { return ShortcutActionID(Kind::radial); }
    static ShortcutActionID textService(const QString& word);

    Kind kind() const { return m_kind; }
    // The payload of the cases that carry one; none for every other case.
    std::optional<WindowArrangement> arrangement() const;
    std::optional<QUuid> regionID() const;
    std::optional<MicrophoneAction> microphoneAction() const;
    std::optional<CaptureShortcutAction> captureAction() const;
    std::optional<ClipboardShortcutAction> clipboardAction() const;
    std::optional<QString> textServiceWord() const;

    // The module that owns the action; none for the launcher's two actions and the radial menu.
    std::optional<TalvornModule> module() const;
    // The title of the action's group on the shortcuts page: its module's title, "Launcher" or
    // "Radial Menu".
    QString groupTitle() const;
    // Every group title, in the order the page lists its groups.
    static const QStringList& groupOrder();
    // The action's title in the catalogue. A region's title is "Region: " and the region's name, which
    // only its owner knows; every other action ignores `regionName`.
    QString title(const QString& regionName = {}) const;

    // Why the combination may not be recorded for this action; none when it may. Clearing (no
    // combination) is always allowed.
    std::optional<QString> validationMessage(const std::optional<KeyboardShortcut>& shortcut) const;
    // The window switcher's actions also answer to their keys with Shift added (stepping backward).
    bool includesReverse() const { return m_kind == Kind::switcher || m_kind == Kind::currentApp; }

    // A text naming this action and no other ("window.leftHalf", "region.<UUID>", "awakeToggle"); the
    // owner label of its conflict claims. Nothing stores it.
    QString label() const;

    friend bool operator==(const ShortcutActionID&, const ShortcutActionID&) = default;

private:
    using Payload = std::variant<std::monostate, WindowArrangement, QUuid, MicrophoneAction,
                                 CaptureShortcutAction, ClipboardShortcutAction, QString>;

    explicit ShortcutActionID(Kind kind, Payload payload = {})
        : m_kind(kind)
        , m_payload(payload) {}

    Kind m_kind;
    Payload m_payload;
};

inline size_t qHash(const ShortcutActionID& action, size_t seed = 0) noexcept {
    return qHash(action.label(), seed);
}

} // namespace talvorn
