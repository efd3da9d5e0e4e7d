#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QString>
#include <span>

namespace talvorn {

// The sections of the Keep Awake, Battery and System pages, in declaration order.
enum class PageSection {
    awakeSessions,
    awakeRules,
    awakeSleep,
    awakeOptions,
    batteryStatus,
    batteryCharging,
    batteryHistory,
    batteryAlerts,
    batteryOptions,
    systemOverview,
    systemProcesses,
    systemHistory,
    systemAlerts,
    systemFans,
    systemOptions,
};

// The case name.
QString pageSectionName(PageSection section);
// The sections a page offers, in order; empty for every page but Keep Awake, Battery and System.
std::span<const PageSection> pageSections(TalvornDestination destination);
// The module a section belongs to.
TalvornModule pageSectionModule(PageSection section);

} // namespace talvorn
