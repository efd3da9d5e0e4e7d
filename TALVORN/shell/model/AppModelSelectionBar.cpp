// The bar over selected text in the application model: one controller for the life of the program,
// given its three hooks; it watches only while its own switch is on. Beside it, the text services
// under the user's keys, which take part in the model's pass while Text Actions is on.
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/launcher/search/LauncherQuicklinks.h"
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/Platform.h"

#include <QPointer>

namespace talvorn {

namespace {

// Puts the text service keys into the shared shortcut pass and builds the selection bar that
// stands beside them. The pass asks the owner for its claims and hands back a context, which goes
// on to the keys object. A changed assignment schedules a new pass, so the two sides stay in step.
// The bar is made first and does not depend on Text Actions; the keys are made only when Text
// Actions exists.
class TextServiceShortcutOwner final : public ShortcutOwner {
public:
    TextServiceShortcutOwner(TextServiceKeys& keys, std::function<bool()> included)
        : m_keys(keys)
        , m_included(std::move(included)) {}

    QString identifierPrefix() const override { return QStringLiteral("textService"); }
    bool isIncluded() const override { return m_included(); }
    QList<ShortcutClaim> claims() const override { return ShortcutClaim::fromAssignments(m_keys.shortcutAssignments()); }
    // The whole set of conflicting keys is passed on, because several services can each have a
    // shortcut; the radial menu's owner needs only one flag.
    void applyContext(const ShortcutOwnerContext& context) override {
        m_keys.applyShortcuts(context.recording, context.conflictingKeys, context.isIncluded);
    }
    // The list follows the order of the service table, and services without an assigned shortcut
    // are left out.
    QList<ShortcutAssignment> titledShortcuts() const override {
        QList<ShortcutAssignment> shortcuts;
        for (const TextServiceEntry& entry : textServiceEntries()) {
            const auto it = m_keys.shortcutAssignments().constFind(QLatin1String(entry.word));
            if (it != m_keys.shortcutAssignments().cend())
                shortcuts.append({QStringLiteral("Text Actions: ") + QString::fromUtf8(entry.title), it.value(), false});
        }
        return shortcuts;
    }

private:
    TextServiceKeys& m_keys;
    // Asked anew at each isIncluded call, so switching the module needs no new owner.
    std::function<bool()> m_included;
};

} // namespace

// Runs once: a later call returns at the guard, which keeps the owner from being listed twice.
// Text Actions must therefore exist before the first call, or its keys are not set up.
void AppModel::startSelectionBar() {
    if (m_selectionBar)
        return;
    platform::Platform& system = platform();
    m_selectionBar = std::make_unique<SelectionBarController>(SelectionBarController::Dependencies{
        *m_settingsStore.defaults(), system.globalInput.get(), system.selectionReader, system.windowSystem.get(),
        system.applicationIdentity.get(), system.pasteboard.get(), system.fileManager.get(), {}, {}, {}});
    QPointer<AppModel> self(this);
    // Each hook answers false or nothing once the model is gone.
    m_selectionBar->addTodo = [self](const QString& text) { return self && self->todo().add(text).has_value(); };
    m_selectionBar->saveSnippet = [self](const QString& text) {
        if (!self)
            return false;
        // Each save gets a fresh id, so saving the same text twice yields two different ids.
        const TextSnippet snippet{QUuid::createUuid(), selection::snippetTitle(text), QString(), text, std::nullopt};
        return self->snippetLibrary().save(snippet, std::nullopt).has_value();
    };
    m_selectionBar->searchURL = [self](const QString& text) -> std::optional<QUrl> {
        if (!self)
            return std::nullopt;
        return expandLauncherTemplate(self->launcher().preferences().searchTemplate, text);
    };
    // The hooks are set before monitoring can begin. In safe mode the bar and its hooks exist, but
    // monitoring is not started here.
    if (!m_safeMode)
        m_selectionBar->refreshMonitoring();

    if (!m_textActions)
        return;
    m_textServices = std::make_unique<TextActionServices>(*m_textActions, system.pasteboard.get());
    std::unique_ptr<GlobalShortcutRegistering> registry;
    // Without a hot key facility the registry stays null and the keys object is still made.
    if (system.hotKeys)
        registry = std::make_unique<GlobalShortcutRegistry>(*system.hotKeys, GlobalShortcutRegistry::signatureFrom("TVTS"));
    m_textServiceKeys = std::make_unique<TextServiceKeys>(TextServiceKeys::Dependencies{
        *m_settingsStore.defaults(), std::move(registry), system.selectionReader, *m_textServices,
        system.windowSystem.get(), system.keySender.get(), system.pasteboard.get()});
    m_textServiceKeys->onAssignmentsChanged = [self] {
        if (self)
            self->scheduleGlobalShortcutPass();
    };
    m_textServiceOwner = std::make_shared<TextServiceShortcutOwner>(
        *m_textServiceKeys, [self] { return self && self->isModuleOn(TalvornModule::textActions); });
    // The list holds a bare pointer; the shared pointer member keeps the owner alive. It is added
    // before the pass is requested, so that pass can include it.
    m_shortcutOwners.push_back(m_textServiceOwner.get());
    scheduleGlobalShortcutPass();
}

} // namespace talvorn
