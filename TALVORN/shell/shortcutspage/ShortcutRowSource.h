#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/shell/shortcutspage/ShortcutActionID.h"
#include "TALVORN/shell/shortcutspage/ShortcutCatalogEntry.h"
#include "TALVORN/shell/shortcutspage/ShortcutPageError.h"

#include <QList>
#include <QObject>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

class AppModel;

// One owner of global shortcuts as the shortcuts page sees it: the rows it contributes, where a
// change goes, its defaults, and when its published state changed. The page stores no shortcut; the
// owner validates, stores and re-registers. Adding an owner to the page is one more source in
// ShortcutManagerModel::standardSources. Main thread only.
class ShortcutRowSource {
public:
    virtual ~ShortcutRowSource() = default;

    // The owner's actions in catalogue order, with what it publishes now. A registration state the
    // owner does not report reads inactive; `recording` is the page's to fill.
    virtual QList<ShortcutCatalogEntry> entries() const = 0;
    virtual bool owns(const ShortcutActionID& action) const = 0;
    // Hands a change that passed the catalogue's rule to the owner; none clears the action. A sentence
    // when the owner cannot take it (the action is gone).
    virtual std::expected<void, ShortcutPageError> apply(const ShortcutActionID& action,
                                                         const std::optional<KeyboardShortcut>& shortcut) = 0;
    // The action's default shortcut; none when it has none.
    virtual std::optional<KeyboardShortcut> defaultShortcut(const ShortcutActionID& action) const = 0;
    // Calls `changed` after every change the owner publishes to what entries() shows, for as long as
    // `context` lives.
    virtual void observe(QObject* context, std::function<void()> changed) const = 0;

protected:
    // The module is switched on; false when the model holds no state for it.
    static bool isModuleEnabled(const AppModel& model, TalvornModule module);
    // The window modules need the Accessibility permission the model keeps for them; the other
    // modules need none.
    static bool isPermissionGranted(const AppModel& model, TalvornModule module);
};

} // namespace talvorn
