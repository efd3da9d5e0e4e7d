#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"

namespace talvorn {

// The launcher's two actions, opening it and picking an emoji, as the launcher holds them and the
// states of its hot keys. A change goes to the launcher, which stores it and asks the model for a new
// registration pass.
class LauncherShortcutRows final : public ShortcutRowSource {
public:
    // `model` must outlive the source.
    explicit LauncherShortcutRows(AppModel& model);

    QList<ShortcutCatalogEntry> entries() const override;
    bool owns(const ShortcutActionID& action) const override;
    std::expected<void, ShortcutPageError> apply(const ShortcutActionID& action,
                                                 const std::optional<KeyboardShortcut>& shortcut) override;
    // Opening has Alt+Space, as onboarding offers it; picking an emoji has none.
    std::optional<KeyboardShortcut> defaultShortcut(const ShortcutActionID& action) const override;
    void observe(QObject* context, std::function<void()> changed) const override;

private:
    AppModel& m_model;
};

} // namespace talvorn
