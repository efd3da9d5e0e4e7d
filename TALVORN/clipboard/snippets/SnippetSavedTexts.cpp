/*
 * Presents the snippet library through the SavedTexts interface. Calls go straight to the library
 * and its change signals are passed on as the interface's own, so no list or setting is cached
 * here that could go stale. Only a text that needs no typed-in values can be copied directly; the
 * others are flagged in the list.
 */
#include "TALVORN/clipboard/snippets/SnippetSavedTexts.h"

#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetTemplate.h"

#include <QDateTime>
#include <QTimeZone>

namespace talvorn {

SnippetSavedTexts::SnippetSavedTexts(SnippetLibrary& library, platform::Pasteboard& pasteboard, QObject* parent)
    : SavedTexts(parent), m_library(library), m_pasteboard(pasteboard) {
    connect(&m_library, &SnippetLibrary::snippetsChanged, this, &SavedTexts::textsChanged);
    // Settings and running status share one signal, because the typing getters below answer from
    // both.
    connect(&m_library, &SnippetLibrary::expansionChanged, this, &SavedTexts::typingChanged);
    connect(&m_library, &SnippetLibrary::expansionStatusChanged, this, &SavedTexts::typingChanged);
}

QList<SavedTexts::Text> SnippetSavedTexts::texts() const {
    QList<Text> texts;
    texts.reserve(m_library.snippets().size());
    for (const TextSnippet& snippet : m_library.snippets()) {
        const auto names = SnippetTemplate::inputNames(snippet.text);
        // The last field is true when the text asks for inputs or does not parse, the same test by
        // which copy refuses it: "Hi {{input:Name}}" gives true, "{{date}}" gives false.
        texts.append(Text{snippet.id, snippet.title, snippet.text, !names || !names->isEmpty()});
    }
    return texts;
}

bool SnippetSavedTexts::copy(const Text& text) {
    const auto names = SnippetTemplate::inputNames(text.text);
    if (!names || !names->isEmpty())
        return false;
    // The input map can be empty because texts with inputs have already returned. Date and time
    // are those of the moment of copying, not of saving.
    const auto rendered = SnippetTemplate::render(text.text, {}, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
    return rendered && m_library.copy(*rendered, m_pasteboard);
}

void SnippetSavedTexts::request(const QUuid& id) {
    m_library.requestSnippet(id);
}

bool SnippetSavedTexts::typingShortcutsOn() const {
    return m_library.expansion().enabled;
}

bool SnippetSavedTexts::typesAfterSpace() const {
    return m_library.expansion().trigger == SnippetExpansionTrigger::afterSpace;
}

SavedTexts::TypingStatus SnippetSavedTexts::typingStatus() const {
    switch (m_library.expansionStatus()) {
    case SnippetExpander::Status::off:
        return TypingStatus::off;
    case SnippetExpander::Status::running:
        return TypingStatus::running;
    case SnippetExpander::Status::needsInputMonitoring:
        return TypingStatus::needsInputMonitoring;
    case SnippetExpander::Status::needsAccessibility:
        return TypingStatus::needsAccessibility;
    case SnippetExpander::Status::noAbbreviations:
        return TypingStatus::noAbbreviations;
    }
    // Reached only by a value outside the cases above. The switch has no default, so compilers can
    // warn when a new status is not mapped.
    return TypingStatus::off;
}

void SnippetSavedTexts::setTypingShortcutsOn(bool on) {
    // Changes a copy of the current settings, so the trigger keeps its value when only the switch
    // is flipped.
    SnippetExpansionPreferences preferences = m_library.expansion();
    preferences.enabled = on;
    m_library.setExpansion(preferences);
}

void SnippetSavedTexts::setTypesAfterSpace(bool afterSpace) {
    // Likewise keeps the enabled flag, so choosing a trigger does not turn the shortcuts on or
    // off.
    SnippetExpansionPreferences preferences = m_library.expansion();
    preferences.trigger = afterSpace ? SnippetExpansionTrigger::afterSpace : SnippetExpansionTrigger::immediately;
    m_library.setExpansion(preferences);
}

void SnippetSavedTexts::checkTypingAgain() {
    m_library.updateExpansion();
}

} // namespace talvorn
