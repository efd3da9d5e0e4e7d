/*
 * Answers questions about the main window's pages from one compile-time table and maps modules to
 * the pages that host them. A page's enumeration value is its index in the table, a rule checked
 * at build time, so lookups by page need no search, while lookups by stored name or by module scan
 * the rows in order. Navigation titles combine both directions: the hosting page is found first,
 * and the number of modules it hosts decides whether a short title follows.
 */
#include "TALVORN/vocabulary/TalvornDestination.h"

#include "TALVORN/kit/DSCategory.h"

#include <array>
#include <initializer_list>

namespace talvorn {

namespace {

using D = TalvornDestination;
using M = TalvornModule;

// The name is the stored text and also picks the page's category, so changing it affects saved
// choices; the title is display text. The modules member is a view, not a copy, so the array
// behind it must live as long as the table.
struct DestinationRow {
    TalvornDestination destination;
    const char* name;
    const char* title;
    const char* symbol;
    std::span<const TalvornModule> modules;
};

// These arrays stand at namespace scope because the rows keep spans into them; temporary lists
// would leave those spans dangling. The order within an array is the order destinationModules
// hands out. Each of the 29 modules appears in exactly one array, so destinationForModule has a
// single answer for it.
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
constexpr std::array<DestinationRow, 32> rows{{
    {D::home, "home", "Home", "house", {}},
    {D::keepAwake, "keepAwake", "Keep Awake", "moon", awakeModules},
    {D::battery, "battery", "Battery", "battery.75percent", batteryModules},
    {D::system, "system", "System", "gauge.with.dots.needle.50percent", systemModules},
    {D::windows, "windows", "Windows", "macwindow.on.rectangle", windowModules},
    {D::radial, "radial", "Radial Menu", "circle.circle", {}},
    {D::launcher, "launcher", "Launcher", "magnifyingglass", {}},
    {D::todo, "todo", "To-Do", "checkmark.circle", {}},
    {D::notes, "notes", "Notes", "note.text", {}},
    {D::timer, "timer", "Timer", "timer", {}},
    {D::teleprompter, "teleprompter", "Teleprompter", "text.aligncenter", {}},
    {D::clipboard, "clipboard", "Clipboard", "doc.on.clipboard", clipboardModules},
    {D::cleanPaste, "cleanPaste", "Clean Paste", "wand.and.sparkles", {}},
    {D::text, "text", "Text", "textformat", textModules},
    {D::dictation, "dictation", "Dictation", "mic", {}},
    {D::capture, "capture", "Capture", "camera.viewfinder", captureModules},
    // The Screenshots session's own page; its module stays the Capture page's, whose requests (a
    // recording, text recognition) are answered there.
    {D::screenshots, "screenshots", "Screenshots", "crop", {}},
    {D::sound, "sound", "Sound", "speaker.wave.2", soundModules},
    {D::camera, "camera", "Camera", "video", cameraModules},
    {D::displays, "displays", "Displays", "display", displayModules},
    {D::notch, "notch", "Island", "rectangle.topthird.inset.filled", {}},
    {D::menuBar, "menuBar", "Tray", "menubar.rectangle", {}},
    {D::mouse, "mouse", "Mouse", "computermouse", {}},
    {D::wallpapers, "wallpapers", "Wallpapers", "photo.artframe", {}},
    {D::shelf, "shelf", "Shelf", "tray.full", shelfModules},
    {D::fileTools, "fileTools", "File Tools", "arrow.left.arrow.right", fileToolModules},
    {D::storage, "storage", "Storage", "internaldrive", storageModules},
    {D::apps, "apps", "Apps", "square.grid.2x2", appModules},
    {D::profiles, "profiles", "Profiles", "rectangle.stack", {}},
    {D::rules, "rules", "Rules", "slider.horizontal.3", ruleModules},
    {D::tasks, "tasks", "Tasks", "checklist", taskModules},
    {D::aiUsage, "aiUsage", "AI Usage", "gauge.with.needle", {}},
}};

// Compares each row's enumeration value with its index: battery, for example, must stand at index
// 2. A row left out of the initializer is caught too, because the unused tail of the array is
// zero-filled and reads as home, which is right at index 0 alone.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<size_t>(rows[i].destination) != i)
            return false;
    }
    return true;
}
// Two swapped rows would otherwise give each page the other's title and modules. The check covers
// the rows that exist, not the number of cases in the enumeration: a page appended there needs a
// row here and both array sizes of 32 raised.
static_assert(rowsInOrder(), "the page rows follow the enumeration");

// The page values alone, copied out of the rows because allDestinations returns a span of adjacent
// values, which a table of larger structs cannot supply. With more rows than slots here, the
// out-of-range write would not be a constant expression and the build would stop.
constexpr std::array<D, 32> orderedDestinations = [] {
    std::array<D, 32> all{};
    for (size_t i = 0; i < rows.size(); ++i)
        all[i] = rows[i].destination;
    return all;
}();

// The index is not checked, so the argument must be a declared case, 0 to 31; another number cast
// to the enumeration would read outside the table.
const DestinationRow& rowOf(TalvornDestination destination) {
    return rows[static_cast<size_t>(destination)];
}

} // namespace

QString destinationName(TalvornDestination destination) {
    return QString::fromLatin1(rowOf(destination).name);
}

// An empty name, or one no longer in the table, reaches the end of the scan and yields nothing,
// which leaves the choice of a fallback page to the caller.
std::optional<TalvornDestination> destinationFromName(const QString& name) {
    for (const DestinationRow& row : rows) {
        if (name == QLatin1StringView(row.name))
            return row.destination;
    }
    return std::nullopt;
}

QString destinationTitle(TalvornDestination destination) {
    return QString::fromUtf8(rowOf(destination).title);
}

QString destinationSymbol(TalvornDestination destination) {
    return QString::fromLatin1(rowOf(destination).symbol);
}

// The lookup goes by the stored name rather than the enumeration value, so renaming a page in the
// table also changes what forPage is asked.
std::optional<DSCategory> destinationCategory(TalvornDestination destination) {
    return DSCategory::forPage(destinationName(destination));
}

// The span refers to static arrays, so it stays valid for the whole run.
std::span<const TalvornModule> destinationModules(TalvornDestination destination) {
    return rowOf(destination).modules;
}

// For ocr, rows 0 to 14 do not list it and row 15, capture, has it third, so capture is returned.
// The module screenshots also leads to capture, because the page of the same name lists no
// modules.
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

QString moduleShortTitle(TalvornModule module) {
    // There is no default label, so a compiler that warns about unhandled enumeration cases can
    // point out a new module here.
    switch (module) {
    case M::switcher:
        return QStringLiteral("Switcher");
    case M::windows:
        return QStringLiteral("Arrange");
    case M::statistics:
        return QStringLiteral("Overview");
    case M::fans:
        return QStringLiteral("Fans");
    case M::snippets:
        return QStringLiteral("Snippets");
    case M::apps:
        return QStringLiteral("Installed");
    case M::uninstaller:
        return QStringLiteral("Uninstall");
    case M::favorites:
        return QStringLiteral("Folders");
    case M::shelf:
        return QStringLiteral("Collections");
    case M::rename:
        return QStringLiteral("Rename");
    case M::textActions:
        return QStringLiteral("Transform");
    case M::diskSpace:
        return QStringLiteral("Largest Items");
    case M::duplicates:
        return QStringLiteral("Duplicates");
    case M::ocr:
        return QStringLiteral("Text from Screen");
    case M::modelData:
        return QStringLiteral("Model Data");
    case M::pdf:
        return QStringLiteral("PDF");
    case M::images:
        return QStringLiteral("Images");
    case M::videos:
        return QStringLiteral("Videos");
    case M::screenshots:
        return QStringLiteral("Screenshot");
    case M::screenRecording:
        return QStringLiteral("Record");
    case M::archives:
        return QStringLiteral("Archive");
    // Each of these eight is the sole module of its page, so moduleNavigationTitle never appends a
    // label for them; a direct caller gets the module's full title.
    case M::battery:
    case M::awake:
    case M::fileRules:
    case M::displays:
    case M::tasks:
    case M::audioDevices:
    case M::clipboard:
    case M::camera:
        break;
    }
    return moduleTitle(module);
}

QString moduleNavigationTitle(TalvornModule module) {
    const TalvornDestination page = destinationForModule(module);
    // Counts below two cover a page with one module and also home, the fallback, with none. Camera
    // hosts one, so its module reads "Camera"; File Tools hosts five, so pdf reads "File Tools ›
    // PDF".
    if (destinationModules(page).size() < 2)
        return destinationTitle(page);
    return destinationTitle(page) + QStringLiteral(" › ") + moduleShortTitle(module);
}

} // namespace talvorn
