#include "TALVORN/app/shortcuts/GlobalShortcutRegistry.h"

#include "platform/hotkeys/HotKeys.h"

#include <algorithm>
#include <utility>

namespace talvorn {

namespace {

// Identifiers are numbered in plain code-point order; QString's own order compares UTF-16 units,
// which puts characters beyond the basic plane before U+E000…U+FFFF.
QStringList sortedByCodePoint(QStringList identifiers) {
    std::sort(identifiers.begin(), identifiers.end(), [](const QString& left, const QString& right) {
        const QList<uint> a = left.toUcs4();
        const QList<uint> b = right.toUcs4();
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
    return identifiers;
}

} // namespace

GlobalShortcutRegistry::GlobalShortcutRegistry(platform::HotKeys& hotKeys, quint32 signature)
    : m_hotKeys(hotKeys)
    , m_signature(signature)
    , m_self(std::make_shared<GlobalShortcutRegistry*>(this)) {}

GlobalShortcutRegistry::~GlobalShortcutRegistry() {
    unregisterAll();
    m_self.reset();
}

void GlobalShortcutRegistry::setOnShortcut(ShortcutCallback callback) {
    m_onShortcut = std::move(callback);
}

void GlobalShortcutRegistry::setOnShortcutReleased(ShortcutCallback callback) {
    m_onShortcutReleased = std::move(callback);
}

QMap<QString, GlobalHotKeyRegistrationState>
GlobalShortcutRegistry::applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) {
    const bool allActive =
        std::all_of(m_states.cbegin(), m_states.cend(), [](GlobalHotKeyRegistrationState state) {
            return state == GlobalHotKeyRegistrationState::active;
        });
    if (allActive && assignments == m_assignments)
        return m_states;

    unregisterAll();
    m_assignments = assignments;
    if (assignments.isEmpty())
        return m_states;

    if (!m_hotKeys.isSupported()) {
        for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
            m_states.insert(it.key(), GlobalHotKeyRegistrationState::conflict);
        return m_states;
    }

    // Every action of a combination claimed twice is a conflict, whatever the labels: grabbing the
    // first would silently leave the other dead.
    QHash<ShortcutTrigger, int> claims;
    for (const KeyboardShortcut& shortcut : assignments)
        ++claims[shortcut.trigger()];

    const QStringList identifiers = sortedByCodePoint(assignments.keys());
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        const QString& action = identifiers.at(index);
        // Numbered before any check, so an action that fails leaves a gap and the others keep theirs.
        const auto number = static_cast<quint32>(index + 1);
        const KeyboardShortcut& shortcut = assignments[action];

        if (claims.value(shortcut.trigger()) > 1 || !shortcut.isValid()) {
            m_states.insert(action, GlobalHotKeyRegistrationState::conflict);
            continue;
        }

        const std::weak_ptr<GlobalShortcutRegistry*> self = m_self;
        auto grab = m_hotKeys.grab(
            platform::HotKeyCombination{shortcut.keyCode, static_cast<quint32>(shortcut.modifiers.rawValue)},
            [self, number] {
                if (const auto registry = self.lock())
                    (*registry)->handle(number, false);
            },
            [self, number] {
                if (const auto registry = self.lock())
                    (*registry)->handle(number, true);
            });
        if (grab && *grab) {
            m_grabs.push_back(std::move(*grab));
            m_actions.insert(number, action);
            m_states.insert(action, GlobalHotKeyRegistrationState::active);
        } else {
            m_states.insert(action, GlobalHotKeyRegistrationState::conflict);
        }
    }
    return m_states;
}

void GlobalShortcutRegistry::unregisterAll() {
    // Releases first, so an owner that holds something while a key is down (hold to talk) lets go
    // even though the key will never come up through this registry.
    QStringList held = std::exchange(m_pressed, {}).values();
    std::sort(held.begin(), held.end());
    if (const ShortcutCallback released = m_onShortcutReleased) {
        for (const QString& action : std::as_const(held))
            released(action);
    }

    for (auto& grab : m_grabs)
        grab.reset();
    m_grabs.clear();
    m_actions.clear();
    m_assignments.clear();
    m_states.clear();
}

void GlobalShortcutRegistry::handle(quint32 hotKeyNumber, bool released) {
    const auto found = m_actions.constFind(hotKeyNumber);
    if (found == m_actions.cend())
        return;
    const QString action = *found;

    if (released) {
        if (!m_pressed.remove(action))
            return;
        if (const ShortcutCallback callback = m_onShortcutReleased)
            callback(action);
        return;
    }

    if (m_onShortcutReleased) {
        // A second press without a release in between is the same hold.
        if (m_pressed.contains(action))
            return;
        m_pressed.insert(action);
    }
    if (const ShortcutCallback callback = m_onShortcut)
        callback(action);
}

} // namespace talvorn
