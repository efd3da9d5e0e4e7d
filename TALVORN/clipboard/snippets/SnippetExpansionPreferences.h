#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

enum class SnippetExpansionTrigger {
    // Expand as soon as the abbreviation is typed.
    immediately,
    // Expand when a space follows the abbreviation.
    afterSpace,
};

QString snippetExpansionTriggerName(SnippetExpansionTrigger trigger);
std::optional<SnippetExpansionTrigger> snippetExpansionTriggerFromName(const QString& name);

// The user's typing-shortcut settings, stored as JSON {"enabled", "trigger"} under
// "talvorn.snippets.expansion.v1"; both keys are required when decoding.
struct SnippetExpansionPreferences {
    static constexpr const char* key = "talvorn.snippets.expansion.v1";

    bool enabled = false;
    SnippetExpansionTrigger trigger = SnippetExpansionTrigger::immediately;

    bool operator==(const SnippetExpansionPreferences&) const = default;

    QByteArray toJson() const;
    static std::optional<SnippetExpansionPreferences> fromJson(const QByteArray& bytes);
};

} // namespace talvorn
