/*
 * Lists the text services as shortcut rows and hands changes to the model's text service keys.
 * entries() joins the catalogue of services with the assignments and states the keys hold, looked
 * up by each service's word, and apply() takes that word back out of the action's id. The keys
 * object may be absent: then there are no rows and apply() returns an error.
 */
#include "TALVORN/shell/shortcutspage/TextServiceShortcutRows.h"

#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

TextServiceShortcutRows::TextServiceShortcutRows(AppModel& model)
    : m_model(model) {}

QList<ShortcutCatalogEntry> TextServiceShortcutRows::entries() const {
    const TextServiceKeys* keys = m_model.textServiceKeys();
    if (!keys)
        return {};
    const bool enabled = isModuleEnabled(m_model, TalvornModule::textActions);
    QList<ShortcutCatalogEntry> entries;
    for (const TextServiceEntry& entry : textServiceEntries()) {
        const QString word = QLatin1String(entry.word);
        const ShortcutActionID id = ShortcutActionID::textService(word);
        // A service without an assignment still gets its row, with no shortcut in it.
        const auto shortcut = keys->shortcutAssignments().constFind(word);
        // The permission is simply true, since text actions are not among the modules
        // isPermissionGranted() checks.
        entries.append({.id = id,
                        .title = id.title(),
                        .shortcut = shortcut == keys->shortcutAssignments().cend()
                                        ? std::nullopt
                                        : std::optional<KeyboardShortcut>(shortcut.value()),
                        .registration = keys->state(word),
                        .moduleEnabled = enabled,
                        .permissionGranted = true,
                        .recording = false});
    }
    return entries;
}

bool TextServiceShortcutRows::owns(const ShortcutActionID& action) const {
    return action.kind() == ShortcutActionID::Kind::textService;
}

std::expected<void, ShortcutPageError> TextServiceShortcutRows::apply(const ShortcutActionID& action,
                                                                      const std::optional<KeyboardShortcut>& shortcut) {
    TextServiceKeys* keys = m_model.textServiceKeys();
    const auto word = action.textServiceWord();
    // The order matters: the word is dereferenced only once it is known to exist. A word the
    // catalogue does not hold is refused before it reaches the keys.
    if (!keys || !word || !textServiceEntry(*word))
        return std::unexpected(ShortcutPageError{QStringLiteral("This text service is no longer available.")});
    keys->setShortcut(*word, shortcut);
    return {};
}

std::optional<KeyboardShortcut> TextServiceShortcutRows::defaultShortcut(const ShortcutActionID&) const {
    // Keys of the user's own only: any default would take a combination applications already use.
    return std::nullopt;
}

void TextServiceShortcutRows::observe(QObject* context, std::function<void()> changed) const {
    if (const TextServiceKeys* keys = m_model.textServiceKeys())
        QObject::connect(keys, &TextServiceKeys::changed, context, changed);
    // Each entry carries the module's switch, so turning text actions on or off changes the rows
    // even when no key does.
    QObject::connect(&m_model, &ModuleDirectory::moduleStatesChanged, context, changed);
}

} // namespace talvorn
