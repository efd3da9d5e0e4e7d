/*
 * Gives each category its title, symbol and two policies, and finds a category again from its
 * title. The titles serve both display and lookup, so rewording one means that text holding the
 * old title no longer matches.
 */
#include "TALVORN/apps/uninstaller/UninstallCategory.h"

namespace talvorn {

QString uninstallCategoryRawValue(UninstallCategory category) {
    using C = UninstallCategory;
    // There is no default case, so a compiler can warn when a new category lacks a title. The
    // empty string after the switch covers only a value outside the enum.
    switch (category) {
    case C::application: return QStringLiteral("Application");
    case C::preferences: return QStringLiteral("Preferences");
    case C::cache: return QStringLiteral("Cache");
    case C::logs: return QStringLiteral("Logs");
    case C::state: return QStringLiteral("Saved State");
    case C::userData: return QStringLiteral("User Data");
    case C::container: return QStringLiteral("Container");
    case C::shared: return QStringLiteral("Shared Data");
    case C::helper: return QStringLiteral("Helper / Service");
    }
    return {};
}

std::optional<UninstallCategory> uninstallCategoryFromRawValue(const QString& raw) {
    // Searches the fixed list, so a new category must be added there to be found: "Saved State"
    // gives state, "saved state" gives nothing.
    for (UninstallCategory category : allUninstallCategories)
        if (uninstallCategoryRawValue(category) == raw)
            return category;
    return std::nullopt;
}

bool uninstallCategoryMayBeSelected(UninstallCategory category) {
    return category != UninstallCategory::shared && category != UninstallCategory::helper;
}

bool uninstallCategoryNeedsDataReview(UninstallCategory category) {
    using C = UninstallCategory;
    // Shared data is included here although it cannot be selected.
    return category == C::preferences || category == C::state || category == C::userData
        || category == C::container || category == C::shared;
}

QString uninstallCategorySymbol(UninstallCategory category) {
    using C = UninstallCategory;
    switch (category) {
    case C::application: return QStringLiteral("app");
    case C::preferences: return QStringLiteral("slider.horizontal.3");
    case C::cache: return QStringLiteral("archivebox");
    case C::logs: return QStringLiteral("doc.text");
    case C::state: return QStringLiteral("macwindow");
    case C::userData: return QStringLiteral("folder");
    case C::container: return QStringLiteral("shippingbox");
    case C::shared: return QStringLiteral("person.2");
    case C::helper: return QStringLiteral("gearshape.2");
    }
    return {};
}

} // namespace talvorn
