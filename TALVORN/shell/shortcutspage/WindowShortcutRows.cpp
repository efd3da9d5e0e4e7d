/*
 * Presents the window arrangements as shortcut rows, read and written through the application
 * model. entries() makes one row for each arrangement, assigned or not, while apply() and
 * defaultShortcut() go back from the action's id to its arrangement. The source keeps only a
 * reference to the model, so each call reads the current state, and the signals connected in
 * observe() tell the listener when to read again.
 */
#include "TALVORN/shell/shortcutspage/WindowShortcutRows.h"

#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"

namespace talvorn {

WindowShortcutRows::WindowShortcutRows(AppModel& model)
    : m_model(model) {}

QList<ShortcutCatalogEntry> WindowShortcutRows::entries() const {
    // Both values belong to the module and not to an arrangement, so they are read once and shared
    // by all rows.
    const bool enabled = isModuleEnabled(m_model, TalvornModule::windows);
    const bool granted = isPermissionGranted(m_model, TalvornModule::windows);
    QList<ShortcutCatalogEntry> entries;
    entries.reserve(qsizetype(allWindowArrangements().size()));
    for (const WindowArrangement arrangement : allWindowArrangements()) {
        const ShortcutActionID action = ShortcutActionID::window(arrangement);
        entries.append({
            .id = action,
            .title = action.title(),
            .shortcut = m_model.windowShortcut(arrangement),
            .registration = m_model.windowShortcutState(arrangement),
            .moduleEnabled = enabled,
            .permissionGranted = granted,
            .recording = false,
        });
    }
    return entries;
}

bool WindowShortcutRows::owns(const ShortcutActionID& action) const {
    return action.kind() == ShortcutActionID::Kind::window;
}

std::expected<void, ShortcutPageError>
WindowShortcutRows::apply(const ShortcutActionID& action, const std::optional<KeyboardShortcut>& shortcut) {
    // An action without an arrangement changes nothing and still returns success, so owns() is the
    // test to make first.
    if (const std::optional<WindowArrangement> arrangement = action.arrangement())
        m_model.setWindowShortcut(*arrangement, shortcut);
    return {};
}

std::optional<KeyboardShortcut> WindowShortcutRows::defaultShortcut(const ShortcutActionID& action) const {
    const std::optional<WindowArrangement> arrangement = action.arrangement();
    if (!arrangement)
        return std::nullopt;
    const QMap<WindowArrangement, KeyboardShortcut>& defaults = defaultWindowShortcuts();
    // An arrangement missing from the built-in table has no default, which is an ordinary answer
    // and not an error.
    const auto found = defaults.constFind(*arrangement);
    if (found == defaults.cend())
        return std::nullopt;
    return found.value();
}

void WindowShortcutRows::observe(QObject* context, std::function<void()> changed) const {
    QObject::connect(&m_model, &AppModel::windowShortcutsChanged, context, changed);
    QObject::connect(&m_model, &AppModel::windowShortcutRegistrationStatesChanged, context, changed);
    // The module states feed both the enabled and the permission fields, so this one signal covers
    // the two.
    QObject::connect(&m_model, &AppModel::moduleStatesChanged, context, changed);
}

} // namespace talvorn
