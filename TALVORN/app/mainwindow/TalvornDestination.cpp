/*
 * Holds the fixed table that ties a destination to its stored name and the modules it hosts, and
 * answers lookups in both directions. Going from a destination, the enumeration value is used
 * directly as the row index, which a compile-time check of the row order makes possible. Going
 * from a name or a module, the rows are scanned and the first match wins. Everything is constant
 * data, so the returned spans stay valid throughout the run.
 */
#include "TALVORN/app/mainwindow/TalvornDestination.h"

#include <array>
#include <initializer_list>

namespace talvorn {

namespace {

using D = TalvornDestination;
using M = TalvornModule;

// The span only refers to its modules and does not own them, which is why the lists below are
// named constants with static lifetime.
struct DestinationRow {
    TalvornDestination destination;
    const char* name;
    std::span<const TalvornModule> modules;
};

constexpr std::array<M, 1> awakeModules{M::awake};
constexpr std::array<M, 1> batteryModules{M::battery};
constexpr std::array<M, 2> systemModules{M::statistics, M::fans};
constexpr std::array<M, 2> windowModules{M::windows, M::switcher};
constexpr std::array<M, 1> clipboardModules{M::clipboard};
constexpr std::array<M, 2> textModules{M::snippets, M::textActions};
constexpr std::array<M, 3> captureModules{M::screenshots, M::screenRecording, M::ocr};
constexpr std::array<M, 1> soundModules{M::audioDevices};
constexpr std::array<M, 1> cameraModules{M::camera};
constexpr std::array<M, 1> displayModules{M::displays};
constexpr std::array<M, 2> shelfModules{M::shelf, M::favorites};
constexpr std::array<M, 5> fileToolModules{M::images, M::videos, M::pdf, M::archives, M::rename};
constexpr std::array<M, 3> storageModules{M::diskSpace, M::duplicates, M::modelData};
constexpr std::array<M, 2> appModules{M::apps, M::uninstaller};
constexpr std::array<M, 1> ruleModules{M::fileRules};
constexpr std::array<M, 1> taskModules{M::tasks};

// One row per page in declaration order; the row index equals the enumeration value.
constexpr std::array<DestinationRow, 31> rows{{
    {D::home, "home", {}},
    {D::keepAwake, "keepAwake", awakeModules},
    {D::battery, "battery", batteryModules},
    {D::system, "system", systemModules},
    {D::windows, "windows", windowModules},
    {D::radial, "radial", {}},
    {D::launcher, "launcher", {}},
    {D::todo, "todo", {}},
    {D::notes, "notes", {}},
    {D::timer, "timer", {}},
    {D::teleprompter, "teleprompter", {}},
    {D::clipboard, "clipboard", clipboardModules},
    {D::cleanPaste, "cleanPaste", {}},
    {D::text, "text", textModules},
    {D::dictation, "dictation", {}},
    {D::capture, "capture", captureModules},
    {D::sound, "sound", soundModules},
    {D::camera, "camera", cameraModules},
    {D::displays, "displays", displayModules},
    {D::notch, "notch", {}},
    {D::menuBar, "menuBar", {}},
    {D::mouse, "mouse", {}},
    {D::wallpapers, "wallpapers", {}},
    {D::shelf, "shelf", shelfModules},
    {D::fileTools, "fileTools", fileToolModules},
    {D::storage, "storage", storageModules},
    {D::apps, "apps", appModules},
    {D::profiles, "profiles", {}},
    {D::rules, "rules", ruleModules},
    {D::tasks, "tasks", taskModules},
    {D::aiUsage, "aiUsage", {}},
}};

// Swapping the radial and launcher rows, for example, would put value 6 at index 5 and stop the
// build. If the array size is raised without adding the row, the empty last row has value 0 and
// fails as well.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<size_t>(rows[i].destination) != i)
            return false;
    }
    return true;
}
static_assert(rowsInOrder(), "the page rows follow the enumeration");

constexpr std::array<D, 31> orderedDestinations = [] {
    std::array<D, 31> all{};
    for (size_t i = 0; i < rows.size(); ++i)
        all[i] = rows[i].destination;
    return all;
}();

// Does no range check: the value must be one of the enumeration's that has a row.
const DestinationRow& rowOf(TalvornDestination destination) {
    return rows[static_cast<size_t>(destination)];
}

} // namespace

QString destinationName(TalvornDestination destination) {
    return QString::fromLatin1(rowOf(destination).name);
}

// The match is exact and case-sensitive: "keepAwake" is found, "keepawake" gives nullopt.
std::optional<TalvornDestination> destinationFromName(const QString& name) {
    for (const DestinationRow& row : rows) {
        if (name == QLatin1StringView(row.name))
            return row.destination;
    }
    return std::nullopt;
}

std::span<const TalvornModule> destinationModules(TalvornDestination destination) {
    return rowOf(destination).modules;
}

// For example, ocr is found in the capture row's list and gives capture. A module that no row
// lists leads to home, so callers always get a destination. A module should be listed in one row
// only, since a later one is never reached.
TalvornDestination destinationForModule(TalvornModule module) {
    for (const DestinationRow& row : rows) {
        for (TalvornModule hosted : row.modules) {
            if (hosted == module)
                return row.destination;
        }
    }
    return D::home;
}

std::span<const TalvornDestination> allDestinations() {
    return orderedDestinations;
}

} // namespace talvorn
