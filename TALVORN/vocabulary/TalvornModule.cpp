/*
 * Holds the fixed identity of every module in one compile-time table: code, title, symbol, summary
 * and capability. The accessors index it directly by enumeration value, which a build-time check
 * makes valid, while turning a code back into a module is a linear search. The starting state of a
 * module combines its capability from the table with two rules of its own, one for fans and one
 * for window access. No state is kept between calls.
 */
#include "TALVORN/vocabulary/TalvornModule.h"

#include <array>

namespace talvorn {

namespace {

// The text members point to string literals, so the table owns no memory and can be built at
// compile time; the accessors turn them into QString on each call.
struct ModuleIdentity {
    TalvornModule module;
    const char* code;
    const char* title;
    const char* symbol;
    const char* summary;
    ModuleCapability capability;
};

using M = TalvornModule;
using C = ModuleCapability;

// Row order must match the enumeration. Codes are what gets stored, so an existing one has to keep
// its spelling, and each must be unique, because moduleFromCode stops at the first match. A code
// need not resemble its case: snippets is "TEXT", textActions is "TEXTTOOLS" and favorites is
// "FINDER". The build-time check compares positions, not codes, so a duplicate code would compile.
constexpr std::array<ModuleIdentity, 29> identities{{
    {M::battery, "BAT", "Battery", "battery.100",
     "Follow charge, power flow, and the health of your battery.", C::readOnlyBatteryData},
    {M::awake, "AWAKE", "Keep Awake", "moon.zzz", "Prevent idle system sleep with a session you control.",
     C::keepAwakeSession},
    {M::switcher, "SWITCH", "Window Switcher", "rectangle.3.group",
     "Switch between individual windows across apps.", C::windowSwitching},
    {M::windows, "WIN", "Window Management", "rectangle.split.2x1",
     "Move, resize, and restore windows across your displays.", C::windowManagement},
    {M::statistics, "STAT", "Statistics", "chart.xyaxis.line",
     "Follow CPU, memory, storage, and network activity at a glance.", C::systemMetrics},
    {M::fans, "FAN", "Fan Control", "fan",
     "Choose fan speeds and temperature profiles, with a return to Automatic.", C::fanControl},
    {M::snippets, "TEXT", "Text Snippets", "text.quote",
     "Keep reusable text, fill in the details, and copy it into your work.", C::textSnippets},
    {M::apps, "APPS", "Installed Apps", "app.badge",
     "Find installed applications, their versions, and available source information.", C::appInventory},
    {M::uninstaller, "UNINSTALL", "App Uninstaller", "trash",
     "Inspect an application and related data, then review what to move to Trash.", C::appUninstall},
    {M::fileRules, "FILERULES", "File Rules", "folder.badge.gearshape",
     "Simulate file actions, review their results, and watch a folder when you choose.", C::fileRules},
    {M::favorites, "FINDER", "Folder Favorites", "folder",
     "Keep working folders and projects close at hand. Open them quickly in the file manager.",
     C::folderFavorites},
    {M::shelf, "SHELF", "Shelf", "tray.full",
     "Gather files, text, and links into collections for the work at hand.", C::shelfItems},
    {M::rename, "RENAME", "Batch Rename", "character.cursor.ibeam",
     "Preview new names, resolve collisions, and rename a batch of files.", C::batchRename},
    {M::textActions, "TEXTTOOLS", "Text Actions", "textformat",
     "Transform selected text, review the result, and keep what you need.", C::textTransformations},
    {M::diskSpace, "DISKSPACE", "Disk Space", "internaldrive",
     "Analyze a folder or disk and find its largest files and folders.", C::diskSpaceAnalysis},
    {M::duplicates, "DUPLICATES", "Duplicate Finder", "doc.on.doc",
     "Compare file contents and choose which copies to keep.", C::duplicateFinder},
    {M::displays, "DISPLAYS", "Display Inventory", "display",
     "Inspect connected displays and their modes, and apply visual software dimming.", C::displayInventory},
    {M::ocr, "OCR", "OCR", "text.viewfinder",
     "Recognize text in images and screen areas, then review and use it.", C::opticalCharacterRecognition},
    {M::modelData, "MODELDATA", "Model Data", "externaldrive",
     "Locate local model stores, inspect their size, and review probable ownership.", C::modelDataInventory},
    {M::tasks, "TASKS", "Task Monitor", "checklist",
     "Track explicitly reported work and its independent Keep Awake sessions.", C::taskMonitoring},
    {M::audioDevices, "AUDIO", "Audio Devices", "speaker.wave.2",
     "Choose audio inputs and outputs, and prefer devices when they connect.", C::audioDeviceRouting},
    {M::pdf, "PDF", "PDF Tools", "doc.richtext",
     "Arrange PDF pages, optimize image quality, and fit an output size.", C::pdfTools},
    {M::images, "IMAGES", "Image Tools", "photo.on.rectangle",
     "Resize, compress, and convert images with a preview of the result.", C::imageTools},
    {M::videos, "VIDEOS", "Video Tools", "film",
     "Convert local videos, preserve their audio, and review actual output sizes.", C::videoTools},
    {M::screenshots, "SHOTS", "Screenshots", "camera.viewfinder",
     "Capture, crop, annotate, and redact images before sharing.", C::screenshotEditing},
    {M::clipboard, "CLIP", "Clipboard", "clipboard",
     "Keep selected copies, organize favorites, and copy items in sequence.", C::clipboardHistory},
    {M::camera, "CAMERA", "Camera Preview", "camera",
     "Preview a camera, mirror its image, and save a snapshot when you choose.", C::cameraPreview},
    {M::screenRecording, "RECORD", "Screen Recording", "record.circle",
     "Record a display or window with the sound you choose, then save an MP4.", C::screenRecording},
    {M::archives, "ZIP", "Archives", "archivebox",
     "Preview files, create a ZIP, and extract archives into a new folder.", C::zipArchives},
}};

// A contiguous array of the module values alone, which allModules needs for its span. Its size
// comes from the identity table, so it grows with a new row without a second number to update.
constexpr std::array<TalvornModule, identities.size()> moduleList = [] {
    std::array<TalvornModule, identities.size()> list{};
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = identities[i].module;
    return list;
}();

// Checks that every row sits at the index equal to its module's value; snippets, for instance,
// must be at 6. If the initializer holds fewer rows than the array size, the remaining ones are
// zero-filled and read as battery, which fails at any index but 0.
constexpr bool identitiesFollowCaseOrder() {
    for (std::size_t i = 0; i < identities.size(); ++i) {
        if (static_cast<std::size_t>(identities[i].module) != i)
            return false;
    }
    return true;
}
// Without this, a row inserted in the wrong place would shift codes and titles onto other modules,
// and stored codes would then switch the wrong ones. A case added at the end of the enumeration
// still needs its own row and a larger array, since the check looks at existing rows alone.
static_assert(identitiesFollowCaseOrder(), "the identity table is indexed by the module's case");

// Plain indexing with no range check: the module must be a declared case, 0 to 28. Text from
// outside should come in through moduleFromCode, which yields table values or nothing.
const ModuleIdentity& identity(TalvornModule module) {
    return identities[static_cast<std::size_t>(module)];
}

} // namespace

QString moduleCode(TalvornModule module) {
    return QString::fromLatin1(identity(module).code);
}

// The reverse of moduleCode: "ZIP" runs through all 29 rows and gives archives, while "zip" or an
// empty text gives nothing, so the caller must handle a missing result.
std::optional<TalvornModule> moduleFromCode(const QString& code) {
    for (const ModuleIdentity& entry : identities) {
        if (code == QLatin1String(entry.code))
            return entry.module;
    }
    return std::nullopt;
}

// Titles and summaries are read as UTF-8, so they may hold characters beyond ASCII; codes and
// symbols are read as Latin-1 and should stay plain ASCII.
QString moduleTitle(TalvornModule module) {
    return QString::fromUtf8(identity(module).title);
}

QString moduleSymbol(TalvornModule module) {
    return QString::fromLatin1(identity(module).symbol);
}

QString moduleSummary(TalvornModule module) {
    return QString::fromUtf8(identity(module).summary);
}

ModuleCapability moduleCapability(TalvornModule module) {
    return identity(module).capability;
}

// The span covers a static array, so callers may hold on to it without copying.
std::span<const TalvornModule> allModules() {
    return moduleList;
}

// The result depends on the two arguments alone. For fans with false it is fanControl,
// unsupported, notRequired; for windows with either flag it is windowManagement,
// pendingValidation, required.
ModuleTemplate initialState(TalvornModule module, bool fansControllable) {
    // Support starts as pending for every module, and the fans test below is the one thing that
    // changes it; the flag has no effect on other modules.
    ModuleSupportState support = ModuleSupportState::pendingValidation;
    // Screen recording has no minimum system version here: whether a capture backend works on this
    // desktop is the recording controller's own run-time report, so its template stays pending.
    if (module == TalvornModule::fans && !fansControllable)
        support = ModuleSupportState::unsupported;

    // Moving or switching windows acts on other applications' windows, so these two start with
    // permission required. Every other module starts with notRequired, including screenshots and
    // screenRecording.
    const bool needsWindowAccess = module == TalvornModule::switcher || module == TalvornModule::windows;
    // Designated initializers must follow the order in which ModuleTemplate declares its members,
    // so reordering the struct means reordering these lines.
    return ModuleTemplate{
        .capability = moduleCapability(module),
        .support = support,
        .permission =
            needsWindowAccess ? ModulePermissionState::required : ModulePermissionState::notRequired,
    };
}

} // namespace talvorn
