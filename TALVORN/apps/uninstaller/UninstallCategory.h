#pragma once

#include <QString>
#include <array>
#include <optional>

namespace talvorn {

// What kind of data one location holds; its raw value is also its title.
enum class UninstallCategory { application, preferences, cache, logs, state, userData, container, shared, helper };

inline constexpr std::array<UninstallCategory, 9> allUninstallCategories{
    UninstallCategory::application, UninstallCategory::preferences, UninstallCategory::cache,
    UninstallCategory::logs,        UninstallCategory::state,       UninstallCategory::userData,
    UninstallCategory::container,   UninstallCategory::shared,      UninstallCategory::helper};

QString uninstallCategoryRawValue(UninstallCategory category);
// Exact, case-sensitive.
std::optional<UninstallCategory> uninstallCategoryFromRawValue(const QString& raw);
// Shared data and helpers are shown for manual review only.
bool uninstallCategoryMayBeSelected(UninstallCategory category);
// Categories that can hold the user's own work, so a move of them needs the data-reviewed statement.
bool uninstallCategoryNeedsDataReview(UninstallCategory category);
// The symbol of the row, from the kit's symbol table.
QString uninstallCategorySymbol(UninstallCategory category);

} // namespace talvorn
