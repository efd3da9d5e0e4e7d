/*
 * Turns the custom window regions in the model's window preferences into catalogue entries and
 * writes a changed shortcut back. Nothing is cached here: each listing reads the model afresh, an
 * edit goes back through the model, and the model's signals tell an observer to look again.
 */
#include "TALVORN/shell/shortcutspage/RegionShortcutRows.h"

#include "TALVORN/shell/model/AppModel.h"

#include <algorithm>

namespace talvorn {

namespace {

// The model keys region states by the identifier's canonical upper-case text.
QString stateKey(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

RegionShortcutRows::RegionShortcutRows(AppModel& model)
    : m_model(model) {}

QList<ShortcutCatalogEntry> RegionShortcutRows::entries() const {
    // Every region belongs to the same module, so both conditions are read once and shared by all
    // entries.
    const bool enabled = isModuleEnabled(m_model, TalvornModule::windows);
    const bool granted = isPermissionGranted(m_model, TalvornModule::windows);
    const QMap<QString, GlobalHotKeyRegistrationState>& states = m_model.regionShortcutStates();
    QList<ShortcutCatalogEntry> entries;
    for (const SavedWindowRegion& region : m_model.windowBehavior().regions) {
        const ShortcutActionID action = ShortcutActionID::region(region.id);
        // A region without an entry in the state map counts as inactive.
        entries.append({
            .id = action,
            .title = action.title(region.name),
            .shortcut = region.shortcut,
            .registration = states.value(stateKey(region.id), GlobalHotKeyRegistrationState::inactive),
            .moduleEnabled = enabled,
            .permissionGranted = granted,
            .recording = false,
        });
    }
    return entries;
}

bool RegionShortcutRows::owns(const ShortcutActionID& action) const {
    return action.kind() == ShortcutActionID::Kind::region;
}

std::expected<void, ShortcutPageError>
RegionShortcutRows::apply(const ShortcutActionID& action, const std::optional<KeyboardShortcut>& shortcut) {
    // An action of another kind carries no region id, so the search matches nothing and ends in
    // the same error as a deleted region. An empty shortcut is written as it is and clears the
    // region's keys.
    const std::optional<QUuid> id = action.regionID();
    WindowManagementPreferences behavior = m_model.windowBehavior();
    const auto region =
        std::find_if(behavior.regions.begin(), behavior.regions.end(),
                     [&](const SavedWindowRegion& candidate) { return id && candidate.id == *id; });
    if (region == behavior.regions.end())
        return std::unexpected(ShortcutPageError{regionGoneMessage});
    region->shortcut = shortcut;
    m_model.updateWindowBehavior(behavior);
    return {};
}

std::optional<KeyboardShortcut> RegionShortcutRows::defaultShortcut(const ShortcutActionID&) const {
    return std::nullopt;
}

// Qt drops these connections when `context` is destroyed, and each one holds its own copy of the
// callback.
void RegionShortcutRows::observe(QObject* context, std::function<void()> changed) const {
    QObject::connect(&m_model, &AppModel::windowBehaviorChanged, context, changed);
    QObject::connect(&m_model, &AppModel::regionShortcutStatesChanged, context, changed);
    QObject::connect(&m_model, &AppModel::moduleStatesChanged, context, changed);
}

} // namespace talvorn
