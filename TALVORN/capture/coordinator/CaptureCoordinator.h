#pragma once

#include "TALVORN/capture/coordinator/CapturePanel.h"
#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureKinds.h"
#include "TALVORN/capture/library/CapturePreferences.h"
#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"
#include "TALVORN/output/ScreenshotImage.h"
#include "TALVORN/capture/shooter/CaptureSelection.h"
#include "TALVORN/capture/shooter/FrozenScreen.h"
#include "TALVORN/kit/CaptureExclusion.h"
#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "platform/capture/ScreenCapture.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace talvorn {

class CaptureLibrary;
class CaptureEditors;
struct CaptureImportBatch;
class CaptureMotionEditors;
class CaptureReminders;
class CaptureOverlay;
class CapturePins;
class ScrollingCapture;
class CaptureShooter;
class CaptureCountdownView;
class DesktopCover;
class CaptureFramePulse;
class KeystrokeOverlay;
class CaptureCameraBubble;
class VideoTrimmer;
class ScreenRecordingController;
class OCRController;
class FileOps;
namespace platform {
class Appearance;
class CameraSystem;
class Defaults;
class KeyListener;
class Notifications;
class Pasteboard;
class ScreenCapture;
class Trash;
class WindowSystem;
} // namespace platform

// The one object every capture starts and ends through: the capture bar, area, window and screen
// screenshots, the after-capture card and notices, the countdown and the capture shortcuts. Main
// thread; the pixels are read, encoded and written on the thread pool, and the road resumes here.
// `busy`, not a lock, keeps a second capture out while one runs.
class CaptureCoordinator final : public QObject {
    Q_OBJECT

public:
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;
    using Selector =
        std::function<void(CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done)>;

    static constexpr std::chrono::milliseconds preselectedWait{150};
    static constexpr std::chrono::milliseconds settleWait{120};
    static constexpr std::chrono::milliseconds coveredSettleWait{220};
    // How long a shot waits at most for the server to take our hidden panels off the screen and for what
    // lay beneath them to be drawn again. The wait ends as soon as that is drawn, so the ceiling only
    // counts on a busy machine, where a quarter of a second let a window marked to be left out into
    // the shot before the window beneath had painted over it.
    static constexpr std::chrono::milliseconds offScreenLimit{1000};
    static constexpr std::chrono::milliseconds countdownTick{1000};
    static constexpr std::chrono::milliseconds countdownClearWait{80};
    static inline const QString screenshotBaseName = QStringLiteral("Screenshot");
    static inline const QString websiteBaseName = QStringLiteral("Website");
    static inline const QString permissionMessage = QStringLiteral(
        "TALVORN needs permission to see the screen. Allow it in the desktop's privacy settings.");
    static inline const QString registrySignature = QStringLiteral("TVCP");

    struct Dependencies {
        // Must outlive the coordinator.
        platform::Defaults& defaults;
        platform::ScreenCapture& screen;
        // Null: copying is not offered.
        platform::Pasteboard* pasteboard = nullptr;
        // The capture shortcuts' registry; null: no capture shortcut is ever registered.
        std::unique_ptr<GlobalShortcutRegistering> registry = {};
        // Waits; a single-shot timer when empty.
        Scheduler scheduler = {};
        // Asks the user for a selection; the overlay when empty.
        Selector selector = {};
        // The file calls of the captures folder; the real ones when null.
        std::shared_ptr<FileOps> files = {};
        std::function<QDateTime()> now = {};
        // The capture sound; the desktop's "screen-capture" event sound when empty.
        std::function<void()> playSound = {};
        // Shows a file in the file manager; opens its folder when empty.
        std::function<void(const QString& path)> reveal = {};
        // The desktop's light or dark look, which the bar, card and countdown follow as the main window
        // does (they are windows of their own, so the window's look does not reach them); must outlive
        // the coordinator. Null: they keep the application's palette.
        platform::Appearance* appearance = nullptr;
        // Where capture reminders are shown; null: no reminder is ever shown. Must outlive the coordinator.
        platform::Notifications* notifications = nullptr;
        // Asks the user for the captures folder, starting at `current`; nothing when cancelled. A folder
        // panel when empty.
        std::function<std::optional<QString>(const QString& current)> chooseFolder = {};
        // Where Delete on the card moves a capture; null: the card offers no Delete.
        platform::Trash* trash = nullptr;
        // Opens a capture with the desktop's application (Play, a double-click on the card); the
        // desktop's opener when empty.
        std::function<void(const QString& path)> openFile = {};
        // Keeps the floating panels on every desktop and out of taskbars and pagers; must outlive the
        // coordinator. Null: they are only kept above.
        platform::WindowSystem* windows = nullptr;
        // The typed keys a recording's keystroke display shows; must outlive the coordinator. Null: no
        // keystroke is ever shown.
        platform::KeyListener* keys = nullptr;
        // The cameras the recording's camera bubble shows; must outlive the coordinator. Null: no camera
        // bubble is ever shown, and recordings say so.
        platform::CameraSystem* cameras = nullptr;
    };

    explicit CaptureCoordinator(Dependencies dependencies, QObject* parent = nullptr);
    ~CaptureCoordinator() override;

    // Published state.
    const CapturePreferences& preferences() const { return m_preferences; }
    const std::optional<QString>& message() const { return m_message; }
    bool busy() const { return m_busy; }
    const QMap<CaptureShortcutAction, KeyboardShortcut>& shortcuts() const { return m_shortcuts; }
    const QMap<QString, GlobalHotKeyRegistrationState>& shortcutStates() const { return m_shortcutStates; }
    CaptureLibrary& library() const { return *m_library; }
    static inline const QString copyUnavailableMessage = QStringLiteral("There's no clipboard to copy to.");
    // Puts a capture on the clipboard, the file read and decoded off the main thread; `done` gets nothing
    // or the sentence saying why it is not there. And a capture shown in the file manager.
    void copyCapture(const CaptureItem& item, CaptureLibrary::Copied done);
    void revealCapture(const CaptureItem& item) const;
    CaptureOverlay& overlay() const { return *m_overlay; }
    DesktopCover& desktopCover() const { return *m_desktopCover; }
    KeystrokeOverlay& keystrokes() const { return *m_keystrokes; }
    CaptureFramePulse& framePulse() const { return *m_pulse; }
    CaptureCameraBubble& cameraBubble() const { return *m_bubble; }
    // The camera bubble is on the screen, for a recording started here or by the switch below.
    bool cameraBubbleShown() const { return m_cameraBubbleShown; }
    // The camera bubble switch (the capture bar's, the Camera page's): takes a shown bubble down, else
    // shows the chosen camera on the screen under the pointer, or the camera notice when it can't.
    void toggleCameraBubble();
    static inline const QString cameraUnavailableMessage =
        QStringLiteral("The camera isn't available. Allow TALVORN to use it on the Camera page.");
    // Trim… on a recording's tile and card: the trim window for the recording at `path`; a saved copy
    // shows its card once the library lists it, a problem its notice.
    void trimRecording(const QString& path);
    VideoTrimmer& trimmer() const { return *m_trimmer; }
    // The bar's camera rows: the bubble on, showing `id`, in one change.
    void chooseBubbleCamera(const QString& id);
    // The options' menu: the bubble's camera, an empty one stored as none.
    void setBubbleCamera(const QString& id);
    CapturePins& pins() const { return *m_pins; }
    // Opens the recording in its motion editor, bringing an open one forward; the card goes first.
    void openMotionEditor(const CaptureItem& item);
    CaptureMotionEditors& motionEditors() const { return *m_motionEditors; }
    // The reminders of the library's captures; null without notifications.
    CaptureReminders* reminders() const { return m_reminders.get(); }
    // Opens the screenshot editor on a picture capture, or on the screenshot session's picture without
    // one, bringing an open editor of it forward; the card goes first.
    void openEditor(const std::optional<CaptureItem>& item);
    // A recording in the motion editor, a picture in the screenshot editor.
    void openCapture(const CaptureItem& item);
    CaptureEditors& editors() const { return *m_editors; }
    // False while a motion editor exports or a screenshot editor keeps unsaved changes or work in
    // progress, with that window brought forward.
    bool editorsAllowQuit() const;

    // Wiring set by the application model.
    // Switches a module on.
    std::function<void(TalvornModule)> enable = [](TalvornModule) {};
    // Whether the Screenshots module is on.
    std::function<bool()> screenshotsEnabled = [] { return true; };
    // Called after a capture shortcut was changed and stored.
    std::function<void()> onShortcutConfigurationChanged;
    // Brings the main window forward, where the user can read why capturing is not possible.
    std::function<void()> showMainWindow;
    // Shows the Capture page in the main window and brings it forward.
    std::function<void()> showCapturePage;
    // The screenshot session's current picture, which the editor opens when there is no capture.
    std::function<std::optional<ScreenshotImage>()> sessionPicture = [] { return std::optional<ScreenshotImage>(); };

    // The recording controller, which records in Video mode; null: Video mode does nothing.
    std::function<ScreenRecordingController*()> recording = [] { return nullptr; };

    // Reads the text of an area the user selects into the clipboard (text recognition's capture-text
    // job); when empty, reading text is not offered.
    std::function<void()> readTextOfArea;
    // Text recognition for the editors' "Copy Text", switched on when asked; when empty, editors do not
    // offer it.
    std::function<OCRController*()> textReader;

    // Reading text with `ocr`, whose recognition job has just started (text mode's area): the reading
    // card while it reads, then the text card when the text was copied, else a notice with
    // recognition's message. `busy` holds meanwhile.
    void beginReadingText(OCRController& ocr);
    // Reads a screenshot's text into the clipboard (the card's Text): nothing for a recording, while a
    // capture runs or while text recognition is busy; "Finish the current reading first." when its job
    // cannot start.
    void copyCaptureText(const CaptureItem& item);
    bool readingText() const { return m_readingText; }
    // The card of text that was read and copied; Copy Again copies what recognition holds then.
    void showTextCard(const QString& text);
    // Shows the Capture page on its text recognition (the text card's Edit Text…).
    std::function<void()> showTextRecognition;
    // Keeps a file on the Shelf, switching the Shelf on, and answers later with nothing or why it was not
    // kept; when empty, the card offers no Shelf.
    std::function<void(const QString& path, std::function<void(std::expected<void, QString>)> done)> keepOnShelf;

    // The modes a capture can be started in.
    static QList<CaptureMode> offeredModes() { return {CaptureMode::screenshot, CaptureMode::video, CaptureMode::text}; }

    // Keeps a change when the changed copy is valid and differs; stores it and moves the library when
    // the folder changed.
    void updatePreferences(const std::function<void(CapturePreferences&)>& change);
    void setLastMode(CaptureMode mode);
    // Asks for the captures folder; the default folder is stored as none. Nothing when cancelled.
    void chooseFolder();
    void requestScreenAccess();
    // The X windows of the coordinator's own panels (bar, card, heads-up panel, countdown, scrolling
    // panel), which no capture shows.
    QList<quint32> ownPanelWindowNumbers() const;

    void showCard(const CaptureItem& item);
    // A notice says what went wrong, or (`done`) that a job ended well.
    void showNotice(const QString& text, bool done = false);
    // Keeps `panel` in `slot` until it closes, then lets it go.
    void hold(CapturePanel* panel, QPointer<CapturePanel> CaptureCoordinator::*slot);
    void dismissCard();
    void scheduleCardDismissal();
    // The pointer rests on the card: it stays until the pointer leaves, then the full card time runs.
    void pauseCardDismissal() { ++m_cardTimer; }
    // A card that watches the pointer: entered (true) pauses, left starts the full time again.
    void cardHovered(bool hovering) { hovering ? pauseCardDismissal() : scheduleCardDismissal(); }
    // A card arrives without the keyboard, which stays with the window that was captured; the capture
    // bar's shortcut pressed while it shows gives the card the keyboard, on its first button, and the
    // card stays until the keyboard leaves it. False when no card shows or it has the keyboard already.
    bool giveCardTheKeys();
    // What a reader hears as a card arrives: its title, and the key that gives it the keyboard while
    // that key is held for TALVORN.
    QString cardArrival(const QString& title) const;

    // Opens the capture bar on the screen under the pointer; without a mode, in the last mode.
    void showCaptureBar(std::optional<CaptureMode> mode = std::nullopt);
    void closeBar();
    // Starts a capture unless one runs or a selection waits; in Video mode a running recording is
    // stopped and saved instead. Reading text hands the area to text recognition.
    void beginCapture(CaptureMode mode, CaptureTarget target, std::optional<CaptureSelection> selection = std::nullopt);

    // Stores a web page's picture as a new capture named after its title (or "Website" and the time),
    // records the address it came from, and opens it in the screenshot editor; `done` gets the library's sentence
    // when it could not be stored. The file is written on the thread pool.
    void saveWebCapture(const QByteArray& png, const std::optional<QString>& title, const QUrl& source,
                        std::function<void(std::optional<QString> failure)> done);
    // "Edit an Image File": the picture at `path` (PNG, JPEG, HEIC, TIFF) stored as a new PNG capture named
    // after it, then opened as openCapture does, or given to `opened` instead. A file too large,
    // unreadable or holding no picture ends it silently; `failed` gets the library's sentence when the
    // copy can't be stored. Read and written on the thread pool.
    void editImageFile(const QString& path, std::function<void(const CaptureItem&)> opened = {},
                       std::function<void(const QString&)> failed = {});
    // "Add Images or Recordings" and drops: each file copied into the captures folder off the main
    // thread, one after another in the order given. A failure is told in `message` ("Couldn't import
    // <name>: <reason>") and the next file goes on. Then exactly one capture brought in opens as
    // openCapture does, two or more are told ("Imported N files"); `imported` then gets them in order
    // and the failures' sentences, for a caller that shows them where the files were dropped.
    using Imported = std::function<void(const QList<CaptureItem>& items, const QStringList& failures)>;
    void importFiles(const QStringList& paths, Imported imported = {});
    // Files given to importFiles and not yet copied or refused.
    int importsRunning() const { return m_importsRunning; }

    // Asks for an area, then collects a scrolling screenshot of it under its bar until the user ends it,
    // and saves the joined picture; unless a capture runs or a selection waits.
    void beginScrollingCapture();
    // The running scrolling screenshot; null when none runs.
    ScrollingCapture* scrollingCapture() const;

    // A screen target on a single display is that display at once; otherwise the overlay asks.
    void selectRegion(CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done);
    // Calls `done(true)` after `seconds` one-second ticks, or `done(false)` when the user closed the
    // countdown; fewer than 1 second goes on at once.
    void countdown(int seconds, std::function<void(bool)> done);

    // Recording. The recording controller's source that a selection means: the display of an area or
    // a screen, the window of a window; none when it lists none.
    static std::optional<ScreenshotCaptureTarget> recordingTarget(const QList<ScreenshotCaptureTarget>& targets,
                                                                  const CaptureSelection& selection);
    // The pixels of `display` an area (root pixels) covers, cut to the display, each side even; none
    // when less than 2 points of it lie on the display.
    struct RecordingRegion {
        ScreenshotRegion region;
        qint64 imageWidth = 0;
        qint64 imageHeight = 0;
        friend bool operator==(const RecordingRegion&, const RecordingRegion&) = default;
    };
    static std::optional<RecordingRegion> recordingRegion(const QRect& area, const platform::ScreenCapture::Display& display);
    // The heads-up panel's Stop: flickers the recording marker, then stops and saves.
    void stopRecording();
    // Ends what a recording started here put on the screen once it is over, and shows the saved file's
    // card or the failure; recordings started elsewhere are left alone.
    void recordingPhaseChanged();
    // The heads-up panel of a running recording, at the top of `screen` (the primary one when null).
    void showRecordingHUD(QScreen* screen);
    void closeRecordingHUD();
    static inline const QString recordingBaseName = QStringLiteral("Screen Recording");

    // Capture shortcuts.
    QMap<QString, KeyboardShortcut> shortcutAssignments() const;
    // Which actions a shortcut can run in this build.
    static bool isPerformable(CaptureShortcutAction action);
    void applyShortcuts(bool recording, const QSet<QString>& conflicts, bool enabled);
    void setShortcut(const std::optional<KeyboardShortcut>& shortcut, CaptureShortcutAction action);
    void perform(CaptureShortcutAction action);

    // Ends a waiting selection and closes the bar, the card and a countdown.
    void closeSurfaces();
    // Quitting: closes every surface, gives up every capture key and starts nothing more.
    void shutDown();

    // The panels in their slots, for views and tests; null when empty.
    CapturePanel* barPanel() const { return m_bar; }
    CapturePanel* cardPanel() const { return m_card; }
    CapturePanel* countdownPanel() const { return m_countdownPanel; }
    CapturePanel* scrollingPanel() const { return m_scrollingPanel; }
    CapturePanel* hudPanel() const { return m_hud; }

signals:
    void preferencesChanged();
    void messageChanged();
    void busyChanged();
    void shortcutsChanged();
    void shortcutStatesChanged();
    // A still capture was saved (before the card or the copy).
    void captureSaved(const talvorn::CaptureItem& item);
    void cameraBubbleShownChanged(bool shown);

private:
    // Video mode: the picked display, area or window is recorded into the captures folder with its
    // companions on the screen; its end is handled by recordingPhaseChanged (CaptureCoordinatorRecording.cpp).
    struct RecordingStart;
    void beginRecording(CaptureTarget target, std::optional<CaptureSelection> selection);
    void recordSelection(const std::shared_ptr<RecordingStart>& start);
    void recordToFolder(const std::shared_ptr<RecordingStart>& start);
    void recordAfterCountdown(const std::shared_ptr<RecordingStart>& start);
    // Takes down what a recording start put up: the marker, the keystrokes, a cover it raised.
    void removeRecordingCompanions();
    void recordWithCompanions(const std::shared_ptr<RecordingStart>& start);
    void watchRecording(ScreenRecordingController& controller);
    // Tells a running recording started here the panels to leave out, those made since included; called
    // once a panel is shown, so that the window it is shown as is the one left out.
    void leaveOutOwnPanels();
    QPointer<ScreenRecordingController> m_watchedRecording;
    QMetaObject::Connection m_recordingWatch;
    std::optional<int> m_watchedPhase;
    bool m_recordingStarted = false;
    void showReadingTextCard();
    void finishReadingText();
    QPointer<OCRController> m_reading;
    QMetaObject::Connection m_readingWatch;
    bool m_readingText = false;
    struct Shot;
    void wait(std::chrono::milliseconds delay, std::function<void()> work);
    void setBusy(bool busy);
    void setMessage(const std::optional<QString>& message);
    void importNext(std::shared_ptr<CaptureImportBatch> batch);
    void loadShortcuts();
    void captureStill(CaptureTarget target, std::optional<CaptureSelection> selection);
    void takeShot(CaptureTarget target, const CaptureSelection& selection, std::optional<FrozenScreen> frozen);
    void finishShot(const std::shared_ptr<Shot>& shot);
    // `failure` with what became of the picture whose file could not be written: on the clipboard, or lost.
    QString keptOnClipboard(const QString& failure, const QByteArray& png);
    void endStill();
    void runScrollingCapture(const CaptureSelection& selection);
    void saveScrollingPicture(const QImage& picture);
    void playCaptureSound();
    QList<QPointer<CapturePanel>> hideOwnPanels();
    // Puts back the panels taken off for a shot that are still ours to show.
    void restoreHiddenPanels();
    static QList<quint32> windowNumbers(const QList<QPointer<CapturePanel>>& panels);

    platform::Defaults& m_defaults;
    platform::ScreenCapture& m_screen;
    platform::Pasteboard* m_pasteboard;
    std::unique_ptr<GlobalShortcutRegistering> m_registry;
    Scheduler m_scheduler;
    Selector m_selector;
    std::function<QDateTime()> m_now;
    std::function<void()> m_playSound;
    std::function<void(const QString&)> m_reveal;
    std::function<std::optional<QString>(const QString&)> m_chooseFolder;
    platform::Appearance* m_appearance = nullptr;
    platform::WindowSystem* m_windows = nullptr;
    platform::Trash* m_trash = nullptr;
    std::function<void(const QString&)> m_openFile;

    CapturePreferences m_preferences;
    std::optional<QString> m_message;
    int m_importsRunning = 0;
    bool m_busy = false;
    QMap<CaptureShortcutAction, KeyboardShortcut> m_shortcuts;
    QMap<QString, GlobalHotKeyRegistrationState> m_shortcutStates;

    std::unique_ptr<CaptureLibrary> m_library;
    // Shared with a shot in flight, which may outlive the coordinator at quit.
    std::shared_ptr<CaptureShooter> m_shooter;
    std::unique_ptr<CaptureOverlay> m_overlay;
    std::unique_ptr<DesktopCover> m_desktopCover;
    std::unique_ptr<CapturePins> m_pins;
    std::unique_ptr<CaptureMotionEditors> m_motionEditors;
    std::unique_ptr<CaptureEditors> m_editors;
    std::unique_ptr<CaptureReminders> m_reminders;
    // The cover was raised by a capture of this coordinator, which takes it down at its end.
    bool m_coveredForCapture = false;
    // The selection overlay was on the screen for the shot being taken.
    bool m_selectedOnScreen = false;
    QPointer<CapturePanel> m_bar;
    QPointer<CapturePanel> m_card;
    QPointer<CapturePanel> m_countdownPanel;
    QPointer<CapturePanel> m_scrollingPanel;
    QPointer<CapturePanel> m_hud;
    std::unique_ptr<KeystrokeOverlay> m_keystrokes;
    std::unique_ptr<CaptureFramePulse> m_pulse;
    std::unique_ptr<CaptureCameraBubble> m_bubble;
    bool m_cameraBubbleShown = false;
    void setCameraBubbleShown(bool shown);
    void hideCameraBubble();
    std::unique_ptr<VideoTrimmer> m_trimmer;
    QPointer<ScrollingCapture> m_scrolling;
    quint64 m_cardTimer = 0;
    QList<QPointer<CapturePanel>> m_hiddenForShot;
    std::unique_ptr<CaptureExclusion::Hold> m_excludedForShot;
    // What hideOwnPanels took off, the marked windows of other tools included, watched from before it
    // was hidden.
    platform::OffScreenWatches m_offScreen;
    bool m_shuttingDown = false;
};

} // namespace talvorn
