// The model's wiring of clean paste, saved texts, typing shortcuts and emoji typing.
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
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

void AppModel::startSnippets(bool enabled) {
    if (!m_snippetLibrary) {
        m_snippetLibrary = std::make_unique<SnippetLibrary>(
            *m_settingsStore.defaults(),
            SnippetExpander::Dependencies{*m_platform.keyListener, *m_platform.keySender, *m_platform.pasteboard});
        QPointer<AppModel> self(this);
        m_snippetLibrary->setOnStateChanged([self] {
            if (self && self->m_snippetLibrary)
                self->setModuleRuntime(self->m_snippetLibrary->runtimeState(), TalvornModule::snippets);
        });
        m_moduleControllers.push_back(ModuleControllerRow{
            TalvornModule::snippets,
            [this](bool on) { m_snippetLibrary->setEnabled(on); },
            [this] { return m_snippetLibrary->runtimeState(); },
        });
    }
    m_snippetLibrary->setEnabled(enabled);
    setModuleRuntime(m_snippetLibrary->runtimeState(), TalvornModule::snippets);
}

EmojiTypingController& AppModel::emojiTyping() {
    if (!m_emojiTyping)
        m_emojiTyping = std::make_unique<EmojiTypingController>(EmojiTypingController::Dependencies{
            *m_settingsStore.defaults(), *m_platform.keyListener, *m_platform.keySender, *m_platform.pasteboard,
            *m_platform.caretLocator, [windows = m_platform.windowSystem.get()]() -> std::optional<QRect> {
                const auto active = windows ? windows->activeWindow() : std::nullopt;
                const auto window = active ? windows->window(*active) : std::nullopt;
                return window ? std::optional(window->frame) : std::nullopt;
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

void AppModel::startCleanPaste(bool enabled) {
    CleanPasteController& cleaner = cleanPaste();
    cleaner.setEnabled(enabled);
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
    // The text actions' catalogue fills the book where this build has it; without it the Text page
    // offers its workspace, saved texts and typing shortcuts, and no recipes.
    if (!m_textRecipes)
        m_textRecipes = std::make_unique<TextRecipeBook>();
    return *m_textRecipes;
}

void AppModel::startEmojiTyping() {
    if (!m_safeMode)
        emojiTyping();
}

} // namespace talvorn
