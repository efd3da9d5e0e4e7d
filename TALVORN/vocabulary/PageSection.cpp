/*
 * Answers three questions about page sections from constant tables: a section's name, its module
 * and the sections a page shows. Name and module are found by using the enumeration value as a row
 * index, so row order has to match declaration order. The page lists are separate arrays, so a new
 * section needs both a row and a place in its page's list.
 */
#include "TALVORN/vocabulary/PageSection.h"

#include <array>

namespace talvorn {

namespace {

using S = PageSection;
using M = TalvornModule;

struct SectionRow {
    PageSection section;
    const char* name;
    TalvornModule module;
};

// One row per section in declaration order; a page's sections are its rows, in row order.
constexpr std::array<SectionRow, 15> rows{{
    {S::awakeSessions, "awakeSessions", M::awake},
    {S::awakeRules, "awakeRules", M::awake},
    {S::awakeSleep, "awakeSleep", M::awake},
    {S::awakeOptions, "awakeOptions", M::awake},
    {S::batteryStatus, "batteryStatus", M::battery},
    {S::batteryCharging, "batteryCharging", M::battery},
    {S::batteryHistory, "batteryHistory", M::battery},
    {S::batteryAlerts, "batteryAlerts", M::battery},
    {S::batteryOptions, "batteryOptions", M::battery},
    {S::systemOverview, "systemOverview", M::statistics},
    {S::systemProcesses, "systemProcesses", M::statistics},
    {S::systemHistory, "systemHistory", M::statistics},
    {S::systemAlerts, "systemAlerts", M::statistics},
    {S::systemFans, "systemFans", M::fans},
    {S::systemOptions, "systemOptions", M::statistics},
}};

// Runs at compile time, so a row out of order stops the build instead of giving a section its
// neighbour's name and module.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<size_t>(rows[i].section) != i)
            return false;
    }
    return true;
}
static_assert(rowsInOrder(), "the section rows follow the enumeration");

constexpr std::array<S, 4> awakeSections{S::awakeSessions, S::awakeRules, S::awakeSleep, S::awakeOptions};
constexpr std::array<S, 5> batterySections{S::batteryStatus, S::batteryCharging, S::batteryHistory,
                                           S::batteryAlerts, S::batteryOptions};
// The page list cannot be derived from the module: systemFans is shown on the System page but
// belongs to the fans module.
constexpr std::array<S, 6> systemSections{S::systemOverview, S::systemProcesses, S::systemHistory,
                                          S::systemAlerts,   S::systemFans,      S::systemOptions};

} // namespace

QString pageSectionName(PageSection section) {
    return QString::fromLatin1(rows[static_cast<size_t>(section)].name);
}

// The spans point to constants that live for the whole run, so callers may keep them.
std::span<const PageSection> pageSections(TalvornDestination destination) {
    switch (destination) {
    case TalvornDestination::keepAwake:
        return awakeSections;
    case TalvornDestination::battery:
        return batterySections;
    case TalvornDestination::system:
        return systemSections;
    default:
        return {};
    }
}

TalvornModule pageSectionModule(PageSection section) {
    return rows[static_cast<size_t>(section)].module;
}

} // namespace talvorn
