#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"

namespace talvorn {

// The six text services, none assigned at first, as the text service keys hold them and the states
// of their hot keys. A change goes to the keys, which store it and ask the model for a new pass.
class TextServiceShortcutRows final : public ShortcutRowSource {
public:
    // `model` must outlive the source.
    explicit TextServiceShortcutRows(AppModel& model);

    QList<ShortcutCatalogEntry> entries() const override;
    bool owns(const ShortcutActionID& action) const override;
    std::expected<void, ShortcutPageError> apply(const ShortcutActionID& action,
                                                 const std::optional<KeyboardShortcut>& shortcut) override;
    std::optional<KeyboardShortcut> defaultShortcut(const ShortcutActionID& action) const override;
    void observe(QObject* context, std::function<void()> changed) const override;

private:
    AppModel& m_model;
};

} // namespace talvorn
