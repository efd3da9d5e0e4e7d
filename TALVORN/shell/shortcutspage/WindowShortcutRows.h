#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"

namespace talvorn {

// The 80 window arrangements, in their declaration order, as the application model holds their
// shortcuts and registration states.
class WindowShortcutRows final : public ShortcutRowSource {
public:
    // `model` must outlive the source.
    explicit WindowShortcutRows(AppModel& model);

    QList<ShortcutCatalogEntry> entries() const override;
    bool owns(const ShortcutActionID& action) const override;
    std::expected<void, ShortcutPageError> apply(const ShortcutActionID& action,
                                                 const std::optional<KeyboardShortcut>& shortcut) override;
    // The built-in window shortcuts; none for the arrangements without one.
    std::optional<KeyboardShortcut> defaultShortcut(const ShortcutActionID& action) const override;
    void observe(QObject* context, std::function<void()> changed) const override;

private:
    AppModel& m_model;
};

} // namespace talvorn
