/*
 * Gives the application model the names it needs for pointers, references and function signatures,
 * with no definitions behind them. A source file that creates, calls or destroys one of these
 * objects has to include the real header itself, as the model's feature files do.
 */
#pragma once

// Everything the application model holds behind a pointer, declared and not included, so a change in
// one feature rebuilds only that feature's wiring and not every file that includes the model.
namespace talvorn {

class AppInventoryController;
class AppInsights;
class UninstallController;
class AppsExtrasController;
class ArchiveController;
class ShelfOutputSource;
class ImageToolController;
class PDFToolController;
class VideoQuickConverter;
class VideoToolController;
namespace files {
// These two live in talvorn::files; declared one level up they would be new, unrelated types
// without a definition.
class BatchRenameController;
class FileRuleController;
}
class SoundConverterController;
class FileRecipeRunner;
class ScreenshotController;
class ScreenRecordingController;
class FileOps;
class OCRController;
class TextActionsController;
class SelectionBarController;
class TextActionServices;
class TextServiceKeys;
class FinderRevealDriving;
class FolderFavoritesController;
class ShelfController;
class DropBoxController;
class StorageOverviewController;
class DuplicateController;
class DiskSpaceController;
class FinderRevealService;
class AwakeSystemSampling;
class CaptureCoordinator;
class BatteryReadCoordinator;
class ArrangeHintService;
class HotKeyRefusalNotice;
class CleanPasteController;
class DictationController;
class RadialController;
class InputTweaksController;
class QuitOnCloseWatch;
class MouseScrollController;
class ServiceRegistration;
class MenuBarClock;
class MenuBarManager;
class ClipboardController;
class ClipboardPasteboard;
class ClipboardPickerController;
class LauncherController;
class ColorPickerController;
// Where a member holds such a class in a std::unique_ptr, the deleter needs the complete type, so
// the owner's destructor has to be compiled where the full header is included.
class NotesController;
class TimerController;
class TeleprompterController;
class WallpaperController;
class ModelDataController;
class TodoController;
struct TextRecipeBook;
class EmojiTypingController;
// Returned by value from members such as pdfQuitComponent; an incomplete type is enough to declare
// such a function, but defining or calling it takes the full struct.
struct QuitComponent;
class KeepAwakeTriggerController;
class KeepAwakeTriggerMonitor;
class LidAwakeController;
class HangWatchdog;
class KeepAwakeController;
class CameraController;
class DisplayInventoryController;
class AppVolumeMixer;
class PeerChangeJournal;
class TaskMonitorController;
class TalvornProfileController;
class ProfileAudioEngine;
class TaskCommandController;
class AIUsageController;
class AIServiceKeyStore;
class AIServiceTransport;
class AgentActivityController;
class AudioDeviceController;
class MediaControlsController;
class DisplayInventoryReader;
class DisplayModeSwitcher;
class SoftwareDimmingController;
class SoftwareDimmingRenderer;
class VirtualDisplayController;
class ExternalDisplayController;
class ExtraBrightnessController;
class BatteryController;
class BatterySettingsStore;
class ChargeControlController;
class FanControlController;
class FanServiceClient;
class StatisticsController;
class NativeChargeLimitController;
class SleepDiagnosticsController;
class TrackpadHaptics;
class WindowExtrasController;
class InterfaceSettings;
class SettingsSaveWatch;
class UnsavedWork;
class OnboardingController;
class UpdateController;
class IslandController;
class NavigationRouter;
class ShortcutOwner;
class SnippetLibrary;
class SwitcherShortcutOwner;
class SwitcherHost;
class WindowSwitcherController;
class WindowWorkspaceStore;
struct ShortcutAssignment;
struct WindowConfiguration;

namespace platform {
class DdcBus;
class GlobalInput;
class NotificationSchedulerFile;
class WindowSystem;
struct Platform;
struct RunningApplication;
struct ApplicationChanges;
// An enum class declared without a base has int beneath it, so its size is known and it can be
// passed by value, as in runRadialSystemAction. The definition must not choose another underlying
// type.
enum class SystemAction;
} // namespace platform

// Sized like SystemAction above; its enumerators are unknown here, so code that names one, such as
// performRadialCommand, needs RadialCommand.h.
enum class RadialCommand;

} // namespace talvorn
