/*
 * Maps categories to their raw names and colours, and page identifiers to categories. Two constant
 * tables hold the data: one row per category, reached by the enum value, and one row per page,
 * searched from the top. The colour sets are built from the first table on first use and then
 * shared by reference for the rest of the program.
 */
#include "TALVORN/kit/DSCategory.h"

#include "TALVORN/kit/V3Palette.h"

namespace talvorn {

namespace {

struct Family {
    const char* rawValue;
    quint32 base;
    quint32 bright;
    quint32 deep;
};

// Indexed by DSCategory::Case with no bounds check, so the rows must follow the enum's order:
// files has the value 3 and must find its row fourth. Swapped rows would still compile, but would
// exchange names and colours.
constexpr std::array<Family, 5> families{{
    {"power", 0xD46F00, 0xFF9F0A, 0xB45E00},
    {"work", 0x7357E8, 0x9D88FF, 0x5E43D6},
    {"devices", 0x0E8C80, 0x2CC7B6, 0x0A7369},
    {"files", 0x2F7FEA, 0x4BA3FF, 0x1F68CC},
    {"automation", 0xE23E78, 0xFF6B9A, 0xC42A62},
}};

struct PageCategory {
    const char* page;
    DSCategory::Case category;
};

// Searched in order, so the first row for an identifier wins. A page without a row here has no
// category.
constexpr PageCategory pageCategories[] = {
    {"keepAwake", DSCategory::power},     {"battery", DSCategory::power},
    {"system", DSCategory::power},        {"windows", DSCategory::work},
    {"radial", DSCategory::work},         {"launcher", DSCategory::work},
    {"todo", DSCategory::work},           {"notes", DSCategory::work},
    {"timer", DSCategory::work},          {"teleprompter", DSCategory::work},
    {"clipboard", DSCategory::work},      {"cleanPaste", DSCategory::work},
    {"text", DSCategory::work},           {"dictation", DSCategory::work},
    {"capture", DSCategory::work},        {"screenshots", DSCategory::work},
    {"sound", DSCategory::devices},
    {"camera", DSCategory::devices},      {"displays", DSCategory::devices},
    {"notch", DSCategory::devices},       {"menuBar", DSCategory::devices},
    {"mouse", DSCategory::devices},       {"wallpapers", DSCategory::devices},
    {"shelf", DSCategory::files},         {"fileTools", DSCategory::files},
    {"storage", DSCategory::files},       {"apps", DSCategory::files},
    {"profiles", DSCategory::automation}, {"rules", DSCategory::automation},
    {"tasks", DSCategory::automation},    {"aiUsage", DSCategory::automation},
};

} // namespace

std::optional<DSCategory> DSCategory::fromRawValue(QStringView rawValue) {
    // The name is compared through the same table rawValue() reads, so the two conversions stay
    // each other's inverse.
    for (const DSCategory category : allCases()) {
        if (rawValue == QLatin1String(families[category.value()].rawValue))
            return category;
    }
    return std::nullopt;
}

const std::array<DSCategory, 5>& DSCategory::allCases() {
    // Listed by hand: a new case must be added here as well as to the families table, and the
    // array sizes must grow with it.
    static constexpr std::array<DSCategory, 5> cases{power, work, devices, files, automation};
    return cases;
}

std::optional<DSCategory> DSCategory::forPage(QStringView pageIdentifier) {
    for (const PageCategory& entry : pageCategories) {
        if (pageIdentifier == QLatin1String(entry.page))
            return DSCategory(entry.category);
    }
    return std::nullopt;
}

QString DSCategory::rawValue() const {
    return QString::fromLatin1(families[m_case].rawValue);
}

const AdaptiveColor& DSCategory::tint() const {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::array<AdaptiveColor, 5> tints = [] {
        std::array<AdaptiveColor, 5> colors;
        for (std::size_t i = 0; i < families.size(); ++i) {
            const Family& family = families[i];
            // The arguments are the colours for light, dark, light with increased contrast and
            // dark with increased contrast, in that order.
            colors[i] = V3Palette::adaptive(family.base, family.bright, family.deep, family.bright);
        }
        return colors;
    }();
    return tints[m_case];
}

const AdaptiveColor& DSCategory::solid() const {
    static const std::array<AdaptiveColor, 5> solids = [] {
        std::array<AdaptiveColor, 5> colors;
        for (std::size_t i = 0; i < families.size(); ++i) {
            const Family& family = families[i];
            // Dark uses base rather than bright, and both increased contrast variants use deep,
            // because white content sits on this fill.
            colors[i] = V3Palette::adaptive(family.base, family.base, family.deep, family.deep);
        }
        return colors;
    }();
    return solids[m_case];
}

} // namespace talvorn
