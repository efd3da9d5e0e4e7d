#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"

#include <functional>

namespace talvorn {

// The custom window regions, in the order of the window preferences, as the application model holds
// them and the states of their hot keys. A change is written into a copy of the window preferences,
// which goes to the model's `updateWindowBehavior`: it publishes, saves and registers the regions' keys
// again, and drops preferences beyond the window-management limits (the row keeps its old keys).
class RegionShortcutRows final : public ShortcutRowSource {
public:
    static inline const QString regionGoneMessage =
        QStringLiteral("This custom region no longer exists. Choose another action.");

    // `model` must outlive the source.
    explicit RegionShortcutRows(AppModel& model);

    QList<ShortcutCatalogEntry> entries() const override;
    bool owns(const ShortcutActionID& action) const override;
    // Writes the shortcut into a copy of the window preferences and hands the copy to the model when
    // it keeps within the window-management limits. A region deleted meanwhile is an error.
    std::expected<void, ShortcutPageError> apply(const ShortcutActionID& action,
                                                 const std::optional<KeyboardShortcut>& shortcut) override;
    // Regions have no default shortcut.
    std::optional<KeyboardShortcut> defaultShortcut(const ShortcutActionID& action) const override;
    void observe(QObject* context, std::function<void()> changed) const override;

private:
    AppModel& m_model;
};

} // namespace talvorn
