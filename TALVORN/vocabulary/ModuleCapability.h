#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// What a module can do. Each module has exactly one and no two modules share one. The order is
// its own (it is not the module order); the raw value is the case name.
enum class ModuleCapability {
    fanControl,
    textSnippets,
    appInventory,
    appUninstall,
    fileRules,
    folderFavorites,
    shelfItems,
    batchRename,
    textTransformations,
    displayInventory,
    taskMonitoring,
    audioDeviceRouting,
    pdfTools,
    imageTools,
    videoTools,
    screenshotEditing,
    clipboardHistory,
    cameraPreview,
    screenRecording,
    zipArchives,
    modelDataInventory,
    opticalCharacterRecognition,
    duplicateFinder,
    diskSpaceAnalysis,
    readOnlyBatteryData,
    keepAwakeSession,
    windowSwitching,
    windowManagement,
    systemMetrics,
};

QString toString(ModuleCapability capability);
// Exact, case-sensitive match of a raw value.
std::optional<ModuleCapability> capabilityFromString(const QString& rawValue);
std::span<const ModuleCapability> allModuleCapabilities();

inline size_t qHash(ModuleCapability capability, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(capability), seed);
}

} // namespace talvorn
