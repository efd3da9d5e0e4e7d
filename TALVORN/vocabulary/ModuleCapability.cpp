/*
 * Converts module capabilities to and from their raw names and lists them all. One table of value
 * and name pairs feeds everything: the lookup by value indexes it, the lookup by name scans it,
 * and the plain list is built from it at compile time.
 */
#include "TALVORN/vocabulary/ModuleCapability.h"

#include <array>
#include <utility>

namespace talvorn {

namespace {

using enum ModuleCapability;

// Rows must stand in the enumeration's order, because `toString` uses the enum value as the row
// index: `textSnippets` is 1 and reads row 1. A row moved out of place would give wrong names
// without a compile error.
constexpr std::array<std::pair<ModuleCapability, const char*>, 29> capabilityNames{{
    {fanControl, "fanControl"},
    {textSnippets, "textSnippets"},
    {appInventory, "appInventory"},
    {appUninstall, "appUninstall"},
    {fileRules, "fileRules"},
    {folderFavorites, "folderFavorites"},
    {shelfItems, "shelfItems"},
    {batchRename, "batchRename"},
    {textTransformations, "textTransformations"},
    {displayInventory, "displayInventory"},
    {taskMonitoring, "taskMonitoring"},
    {audioDeviceRouting, "audioDeviceRouting"},
    {pdfTools, "pdfTools"},
    {imageTools, "imageTools"},
    {videoTools, "videoTools"},
    {screenshotEditing, "screenshotEditing"},
    {clipboardHistory, "clipboardHistory"},
    {cameraPreview, "cameraPreview"},
    {screenRecording, "screenRecording"},
    {zipArchives, "zipArchives"},
    {modelDataInventory, "modelDataInventory"},
    {opticalCharacterRecognition, "opticalCharacterRecognition"},
    {duplicateFinder, "duplicateFinder"},
    {diskSpaceAnalysis, "diskSpaceAnalysis"},
    {readOnlyBatteryData, "readOnlyBatteryData"},
    {keepAwakeSession, "keepAwakeSession"},
    {windowSwitching, "windowSwitching"},
    {windowManagement, "windowManagement"},
    {systemMetrics, "systemMetrics"},
}};

// Copied from the table rather than written out again, so the two cannot differ in content or
// order.
constexpr std::array<ModuleCapability, capabilityNames.size()> capabilityList = [] {
    std::array<ModuleCapability, capabilityNames.size()> list{};
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = capabilityNames[i].first;
    return list;
}();

} // namespace

QString toString(ModuleCapability capability) {
    return QString::fromLatin1(capabilityNames[static_cast<std::size_t>(capability)].second);
}

// Unknown, empty or differently cased text matches no row and gives none.
std::optional<ModuleCapability> capabilityFromString(const QString& rawValue) {
    for (const auto& [capability, name] : capabilityNames) {
        if (rawValue == QLatin1String(name))
            return capability;
    }
    return std::nullopt;
}

std::span<const ModuleCapability> allModuleCapabilities() {
    return capabilityList;
}

} // namespace talvorn
