// The model's wiring of clean paste, saved texts, typing shortcuts and emoji typing.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/launcher/search/EmojiCatalog.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/launcher/textactions/TextRecipe.h"
#include "TALVORN/launcher/textpage/TextRecipeBook.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/input/CaretLocator.h"
#include "platform/input/KeyListener.h"
#include "platform/windows/WindowSystem.h"
#include "platform/input/KeySender.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QPointer>

namespace talvorn {

// Builds the text tools on demand and ties them to the settings store, the platform's input
// services and the module switches. Snippets and clean paste add rows to the shared list of module
// controllers, through which later switching reaches them. Emoji typing and the recipe book are
// cached at the first request and returned by reference afterwards. startSnippets may be called
// again: it creates the library and its row once, then only applies the new enabled state.
void AppModel::startSnippets(bool enabled) {
    if (!m_snippetLibrary) {
        m_snippetLibrary = std::make_unique<SnippetLibrary>(
            *m_settingsStore.defaults(),
            SnippetExpander::Dependencies{*m_platform.keyListener, *m_platform.keySender, *m_platform.pasteboard});
        // A text saved while the disk refused it is said to be unsaved until the store catches up.
        if (m_settingsSaves)
            connect(m_settingsSaves.get(), &SettingsSaveWatch::failureChanged, m_snippetLibrary.get(),
                    &SnippetLibrary::settingsSaveChanged);
        QPointer<AppModel> self(this);
        // Set before the library is first enabled, so state changes during that call are reported
        // too. The guarded pointer makes a late callback do nothing once the model is gone.
        m_snippetLibrary->setOnStateChanged([self] {
            if (self && self->m_snippetLibrary)
                self->setModuleRuntime(self->m_snippetLibrary->runtimeState(), TalvornModule::snippets, failureOf(*self->m_snippetLibrary));
        });
        // Added inside the creation block, so repeated starts do not leave a second row for the
        // same module.
        m_moduleControllers.push_back(ModuleControllerRow{
            TalvornModule::snippets,
            [this](bool on) { m_snippetLibrary->setEnabled(on); },
            [this] { return m_snippetLibrary->runtimeState(); },
            [this] { return failureOf(*m_snippetLibrary); },
        });
    }
    m_snippetLibrary->setEnabled(enabled);
    // Reported here directly as well, so the model has the state even if enabling fired no
    // callback.
    setModuleRuntime(m_snippetLibrary->runtimeState(), TalvornModule::snippets, failureOf(*m_snippetLibrary));
}

EmojiTypingController& AppModel::emojiTyping() {
    if (!m_emojiTyping)
        m_emojiTyping = std::make_unique<EmojiTypingController>(EmojiTypingController::Dependencies{
            *m_settingsStore.defaults(), *m_platform.keyListener, *m_platform.keySender, *m_platform.pasteboard,
            *m_platform.caretLocator, [windows = m_platform.windowSystem.get()]() -> std::optional<QRect> {
                // Each step may come up empty: no window system, no active window, or a window
                // that is no longer found. All three give no frame.
                const auto active = windows ? windows->activeWindow() : std::nullopt;
                const auto window = active ? windows->window(*active) : std::nullopt;
                return window ? std::optional(window->frame) : std::nullopt;
            },
            [](const QString& query, int limit) {
                QList<EmojiTypingModel::Match> matches;
                for (const EmojiCatalog::Entry& entry : EmojiCatalog::search(query, limit))
                    matches.append({entry.emoji, entry.name});
                return matches;
            }});
    return *m_emojiTyping;
}

CleanPasteController& AppModel::cleanPaste() {
    if (!m_cleanPaste)
        m_cleanPaste = std::make_unique<CleanPasteController>(CleanPasteController::Dependencies{
            *m_settingsStore.defaults(), *m_platform.pasteboard, *m_platform.keySender,
            m_platform.applicationIdentity.get()});
    return *m_cleanPaste;
}

// Call it once, since every call appends another row. The row carries only the switch; unlike the
// snippets row it has no reader for the runtime state.
void AppModel::startCleanPaste(bool enabled) {
    CleanPasteController& cleaner = cleanPaste();
    cleaner.setEnabled(enabled);
    // The watcher is restarted after the enabled state is set, here and in the row below, so that
    // it starts from the new setting.
    cleaner.restartWatcher();
    // The clipboard history's row comes first: the module switches the history, then clean paste.
    m_moduleControllers.push_back(ModuleControllerRow{
        TalvornModule::clipboard,
        [this](bool on) {
            cleanPaste().setEnabled(on);
            cleanPaste().restartWatcher();
        },
        {},
    });
}

const TextRecipeBook& AppModel::textRecipes() {
    if (m_textRecipes)
        return *m_textRecipes;
    // The page reads the text actions' one catalogue through the book and runs recipes only through
    // its limits, so the rules stay in one place.
    auto book = std::make_unique<TextRecipeBook>();
    // Recipes are listed whatever their group, while the loop below leaves the smart group out. A
    // recipe in that group would therefore appear in the recipes without a matching entry in the
    // groups.
    for (const TextRecipe& recipe : TextRecipe::all())
        book->recipes.append({recipe.id, recipe.title, recipe.symbol, rawValue(recipe.group), recipe.keywords});
    for (const TextRecipeGroup group : allTextRecipeGroups())
        if (group != TextRecipeGroup::smart)
            book->groups.append({rawValue(group), title(group)});
    book->standardSet = TextRecipe::defaultPinnedIDs();
    // The page holds only ids, so the recipe is looked up on each call and an unknown id becomes a
    // readable error. Typed failures are turned into text here as well.
    book->checkInput = [](const QString& id, const QString& input) -> std::expected<QString, QString> {
        const TextRecipe* recipe = TextRecipe::lookup(id);
        if (!recipe)
            return std::unexpected(QStringLiteral("This recipe is not available."));
        auto result = TextActions::checkInput(*recipe, input);
        if (!result)
            return std::unexpected(failureMessage(result.error()));
        return std::move(*result);
    };
    // Captures the model and reads the pasteboard at the time of the call, so the book must not be
    // used after the model is gone.
    book->writeClipboard = [this](const QString& text) -> std::expected<void, QString> {
        auto written = TextActionsController::copyPlainText(text, m_platform.pasteboard.get());
        if (!written)
            return std::unexpected(errorMessage(written.error()));
        return {};
    };
    book->detectedTransforms = [](const QString& text) { return detectedTransforms(text); };
    book->matches = [](const QString& id, const QString& query) {
        const TextRecipe* recipe = TextRecipe::lookup(id);
        // An unknown id matches no query.
        return recipe && recipe->matches(query);
    };
    // Stored only when complete, so a set pointer means every list and callback is in place.
    m_textRecipes = std::move(book);
    return *m_textRecipes;
}

void AppModel::startEmojiTyping() {
    // Safe mode skips only this early creation; emojiTyping() does not check the mode and still
    // builds the controller when asked.
    if (!m_safeMode)
        emojiTyping();
}

} // namespace talvorn
