#pragma once

#include "TALVORN/launcher/textactions/TextActionError.h"

#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace talvorn {

// A recipe's own failure; `reason` is the sentence the user reads.
struct TextRecipeError {
    QString reason;
};

// The groups of the recipe catalogue, in display order. Stored by raw value (the case name).
enum class TextRecipeGroup { smart, casing, clean, lines, encode, format, numbers, hash };

std::span<const TextRecipeGroup> allTextRecipeGroups();
QString rawValue(TextRecipeGroup group);
std::optional<TextRecipeGroup> textRecipeGroupFromRawValue(const QString& raw);
QString title(TextRecipeGroup group);

using TextRecipeResult = std::expected<QString, TextRecipeError>;

// A named one-step conversion of a whole plain text. `run` keeps no state and may run on any thread.
struct TextRecipe {
    QString id;
    QString title;
    QString symbol;
    TextRecipeGroup group = TextRecipeGroup::casing;
    QStringList keywords;
    std::function<TextRecipeResult(const QString&)> run;

    // The fixed catalogue, built once (thread-safe) and never changed.
    static const std::vector<TextRecipe>& all();
    // The first recipe whose id equals `id` exactly, or null.
    static const TextRecipe* lookup(const QString& id);
    static const QStringList& defaultPinnedIDs();

    // Every space-separated piece of the query occurs in the title, group title and keywords.
    bool matches(const QString& query) const;
};

using TextRecipeFailure = std::variant<TextActionError, TextRecipeError>;
QString failureMessage(const TextRecipeFailure& failure);

namespace TextActions {
// Runs `recipe` within the text actions' limits: an empty text or one over 262,144 UTF-8 bytes is refused
// before the recipe runs, and a result over 1,048,576 bytes is refused after.
std::expected<QString, TextRecipeFailure> checkInput(const TextRecipe& recipe, const QString& text);
} // namespace TextActions

// The ids of the recipes that most likely fit `text`, at most six, in the order of the tests that found
// them. Pure; never runs a recipe.
QStringList detectedTransforms(const QString& text);

namespace textrecipe {
// The conversions shared between recipes and with the suggestions.
bool isHiddenScalar(char32_t scalar);
QString decodeEntities(const QString& text);
} // namespace textrecipe

} // namespace talvorn
