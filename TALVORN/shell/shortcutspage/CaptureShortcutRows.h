#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"

namespace talvorn {

// The capture actions a shortcut can run in this build, as the capture coordinator holds them and the
// states of its hot keys. A change goes to the coordinator's `setShortcut`, which stores the whole map
// and asks the model for a new registration pass. No rows while the coordinator is not made yet.
class CaptureShortcutRows final : public ShortcutRowSource {
public:
    static inline const QString captureMissingMessage =
        QStringLiteral("Screen capture hasn't started yet. Try again in a moment.");

    // `model` must outlive the source.
    explicit CaptureShortcutRows(AppModel& model);

    QList<ShortcutCatalogEntry> entries() const override;
    bool owns(const ShortcutActionID& action) const override;
    std::expected<void, ShortcutPageError> apply(const ShortcutActionID& action,
                                                 const std::optional<KeyboardShortcut>& shortcut) override;
    // What a first launch binds (the bar on Super+Alt+Shift+5); none for the other actions.
    std::optional<KeyboardShortcut> defaultShortcut(const ShortcutActionID& action) const override;
    void observe(QObject* context, std::function<void()> changed) const override;

private:
    AppModel& m_model;
};

} // namespace talvorn
