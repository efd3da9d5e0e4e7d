/*
 * Answers id lookups by scanning the book's lists from the front; an unknown id is no error.
 */
#include "TALVORN/launcher/textpage/TextRecipeBook.h"

#include <algorithm>

namespace talvorn {

const TextRecipeEntry* TextRecipeBook::find(const QString& id) const {
    const auto found = std::find_if(recipes.begin(), recipes.end(), [&id](const TextRecipeEntry& recipe) { return recipe.id == id; });
    // The result points into `recipes`, so it must not outlive a change of that list.
    return found == recipes.end() ? nullptr : &*found;
}

QString TextRecipeBook::groupTitle(const QString& group) const {
    const auto found = std::find_if(groups.begin(), groups.end(), [&group](const TextRecipeGroupEntry& entry) { return entry.id == group; });
    return found == groups.end() ? group : found->title;
}

} // namespace talvorn
