/*
 * Offers the launcher's own key and its emoji key as two rows, read from the launcher's
 * preferences and registration states at each call. Edits go back through the launcher, whose
 * signals then prompt the page to read the rows again. Unlike the capture rows, nothing here has
 * to allow for a missing owner, as the model hands out the launcher by reference.
 */
#include "TALVORN/shell/shortcutspage/LauncherShortcutRows.h"

#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

LauncherShortcutRows::LauncherShortcutRows(AppModel& model)
    : m_model(model) {}

QList<ShortcutCatalogEntry> LauncherShortcutRows::entries() const {
    const LauncherController& launcher = m_model.launcher();
    const LauncherPreferences& preferences = launcher.preferences();
    // Both rows are listed whatever the preferences hold: an unbound key gives a row without a
    // shortcut, and emoji rows being off shows as moduleEnabled false.
    return {
        {.id = ShortcutActionID::launcher(),
         .title = ShortcutActionID::launcher().title(),
         .shortcut = preferences.shortcut,
         .registration = launcher.shortcutState(),
         .moduleEnabled = true,
         .permissionGranted = true,
         .recording = false},
        {.id = ShortcutActionID::launcherEmoji(),
         .title = ShortcutActionID::launcherEmoji().title(),
         .shortcut = preferences.emojiShortcut,
         .registration = launcher.emojiShortcutState(),
         // The emoji key is live only while emoji rows are on.
         .moduleEnabled = preferences.emoji,
         .permissionGranted = true,
         .recording = false},
    };
}

bool LauncherShortcutRows::owns(const ShortcutActionID& action) const {
    return action.kind() == ShortcutActionID::Kind::launcher || action.kind() == ShortcutActionID::Kind::launcherEmoji;
}

// Call it only for an action that owns() accepts: any kind other than launcher is taken as the
// emoji action and would overwrite its key.
std::expected<void, ShortcutPageError>
LauncherShortcutRows::apply(const ShortcutActionID& action, const std::optional<KeyboardShortcut>& shortcut) {
    LauncherController& launcher = m_model.launcher();
    if (action.kind() == ShortcutActionID::Kind::launcher) {
        launcher.setShortcut(shortcut);
    } else {
        // Giving the emoji action a key also turns emoji rows on, or the key would do nothing.
        launcher.updatePreferences([&shortcut](LauncherPreferences& preferences) {
            // Clearing the key leaves the emoji setting as it was: with emoji rows on, an empty
            // shortcut removes the key and the rows stay on.
            preferences.emojiShortcut = shortcut;
            if (shortcut)
                preferences.emoji = true;
        });
    }
    return {};
}

// Only the launcher's own key has a default, Space with the option modifier; the emoji action
// starts with none.
std::optional<KeyboardShortcut> LauncherShortcutRows::defaultShortcut(const ShortcutActionID& action) const {
    if (action.kind() != ShortcutActionID::Kind::launcher)
        return std::nullopt;
    return KeyboardShortcut{49, QStringLiteral("Space"), ShortcutModifiers(ShortcutModifiers::option)};
}

void LauncherShortcutRows::observe(QObject* context, std::function<void()> changed) const {
    LauncherController& launcher = m_model.launcher();
    // Covers the two keys and the emoji switch, which are preferences; the registration states
    // have their own signal below.
    QObject::connect(&launcher, &LauncherController::preferencesChanged, context, changed);
    QObject::connect(&launcher, &LauncherController::shortcutStatesChanged, context, changed);
}

} // namespace talvorn
