#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"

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
    if (m_onShortcut || m_grabs.empty())
        return;
    QStringList held;
    for (const auto& [action, grab] : m_grabs)
        held.append(action);
    const QStringList released = dropGrabs(held);
    for (auto it = m_states.begin(); it != m_states.end(); ++it)
        it.value() = GlobalHotKeyRegistrationState::inactive;
    reportReleases(released);
}

void GlobalShortcutRegistry::setOnShortcutReleased(ShortcutCallback callback) {
    m_onShortcutReleased = std::move(callback);
}

QMap<QString, GlobalHotKeyRegistrationState>
GlobalShortcutRegistry::applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) {
    m_assignments = assignments;
    QMap<QString, GlobalHotKeyRegistrationState> states;

    // What should be held: every valid action whose combination no other action of the map claims.
    // Every action of a combination claimed twice is a conflict, whatever the labels: grabbing the
    // first would silently leave the other dead.
    const bool grabbing = m_onShortcut && m_hotKeys.isSupported();
    QHash<ShortcutTrigger, int> claims;
    for (const KeyboardShortcut& shortcut : assignments)
        ++claims[shortcut.trigger()];
    QMap<QString, ShortcutTrigger> wanted;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        if (!m_onShortcut) {
            states.insert(it.key(), GlobalHotKeyRegistrationState::inactive);
        } else if (!grabbing || claims.value(it->trigger()) > 1 || !it->isValid()) {
            states.insert(it.key(), GlobalHotKeyRegistrationState::conflict);
        } else {
            wanted.insert(it.key(), it->trigger());
        }
    }

    // Grabs go before any is taken, so a combination that moves from one action to another is free
    // again when the other asks for it.
    QStringList unwanted;
    for (const auto& [action, held] : m_grabs) {
        const auto found = wanted.constFind(action);
        if (found == wanted.cend() || *found != held.trigger)
            unwanted.append(action);
    }
    const QStringList released = dropGrabs(unwanted);

    for (const QString& action : sortedByCodePoint(wanted.keys())) {
        if (m_grabs.contains(action)) {
            states.insert(action, GlobalHotKeyRegistrationState::active);
            continue;
        }
        const ShortcutTrigger trigger = wanted.value(action);
        const quint64 serial = ++m_lastSerial;
        const std::weak_ptr<GlobalShortcutRegistry*> self = m_self;
        auto grab = m_hotKeys.grab(
            platform::HotKeyCombination{trigger.keyCode, static_cast<quint32>(trigger.modifiers.rawValue)},
            [self, action, serial] {
                if (const auto registry = self.lock())
                    (*registry)->handle(action, serial, false);
            },
            [self, action, serial] {
                if (const auto registry = self.lock())
                    (*registry)->handle(action, serial, true);
            });
        if (grab && *grab) {
            m_grabs.emplace(action, HeldGrab{trigger, serial, std::move(*grab)});
            states.insert(action, GlobalHotKeyRegistrationState::active);
        } else {
            states.insert(action, GlobalHotKeyRegistrationState::conflict);
        }
    }
    m_states = states;
    reportReleases(released);
    return m_states;
}

void GlobalShortcutRegistry::unregisterAll() {
    QStringList held;
    for (const auto& [action, grab] : m_grabs)
        held.append(action);
    m_assignments.clear();
    m_states.clear();
    // The keys go before the owner hears of any release: an owner that registers again from its
    // callback must find its new grabs still in place afterwards.
    reportReleases(dropGrabs(held));
}

QStringList GlobalShortcutRegistry::dropGrabs(const QStringList& actions) {
    QStringList released;
    std::vector<std::unique_ptr<platform::HotKeyGrab>> dropped;
    for (const QString& action : actions) {
        const auto found = m_grabs.find(action);
        if (found == m_grabs.end())
            continue;
        dropped.push_back(std::move(found->second.grab));
        m_grabs.erase(found);
        if (m_pressed.remove(action))
            released.append(action);
    }
    dropped.clear();
    std::sort(released.begin(), released.end());
    return released;
}

void GlobalShortcutRegistry::reportReleases(const QStringList& actions) const {
    // Copied, so a callback that replaces the callbacks does not pull the running one away.
    if (const ShortcutCallback released = m_onShortcutReleased) {
        for (const QString& action : actions)
            released(action);
    }
}

void GlobalShortcutRegistry::handle(const QString& action, quint64 serial, bool released) {
    const auto found = m_grabs.find(action);
    if (found == m_grabs.end() || found->second.serial != serial)
        return;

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
