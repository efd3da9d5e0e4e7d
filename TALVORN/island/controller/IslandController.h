#pragma once

#include "TALVORN/island/controller/CallWatch.h"
#include "TALVORN/island/controller/IncomingCallWatch.h"
#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/island/controller/IslandDesktop.h"
#include "TALVORN/island/controller/IslandGeometry.h"
#include "TALVORN/island/controller/IslandInputs.h"
#include "TALVORN/island/controller/IslandSurface.h"
#include "TALVORN/island/controller/NotificationCallSource.h"
#include "TALVORN/island/controller/NotchDropTiles.h"
#include "TALVORN/island/sources/IndicatorKeysController.h"
#include "TALVORN/island/sources/IslandCalendar.h"
#include "TALVORN/island/sources/IslandDownloads.h"
#include "TALVORN/island/sources/IslandLevels.h"
#include "TALVORN/island/sources/IslandSystemWatch.h"
#include "TALVORN/island/sources/NotificationWatch.h"
#include "platform/power/ContinuousClock.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn::platform {
class ContinuousClock;
class DragPasteboard;
class MailComposer;
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {

struct BatterySnapshot;

// A saved capture as the island's notices read the capture library.
struct IslandCapture {
    QString path;
    bool video = false;
    QDateTime date;
    friend bool operator==(const IslandCapture&, const IslandCapture&) = default;
};

// Text recognition as the island's notices read it.
struct IslandTextRecognition {
    bool busy = false;
    // Its status line is exactly "Reading text…": text is being recognised now.
    bool readingText = false;
    std::optional<double> progress;
    bool failed = false;
    // How its result is announced ("Text ready · 12 words").
    QString resultTitle;
    friend bool operator==(const IslandTextRecognition&, const IslandTextRecognition&) = default;
};

// A task the task monitor follows, as the island's notices read it.
enum class IslandTaskState { running, waitingForUser, completed, failed, cancelled, unknown };
struct IslandTask {
    QString id;
    QString title;
    // The kind's own title for an agent's task ("Codex", "Claude Code"), which names it instead of its
    // title.
    std::optional<QString> agentKindTitle;
    IslandTaskState state = IslandTaskState::unknown;
    QString detail;
    friend bool operator==(const IslandTask&, const IslandTask&) = default;
};

// "2 h 15 min left" for 135 minutes; none below a minute.
std::optional<QString> timeLeftText(int minutes);

// The short label of an ear control's button.
QString earButtonLabel(IslandEarControl control);

// The label of a drop tile.
QString dropTileTitle(IslandDropTarget target);

// The one object behind the notch island: its published state (what the island's view draws), its
// window, its phases, notices and pointer handling, and every wait of the island, which runs on the
// continuous clock so time asleep counts. It is switched on and off by the notch options and stays
// for the application's life. Main thread only.
//
// The other tools' feeds (levels, calendar, media, calls, shelf, recipes) reach it through the
// inputs gatherer and showNotice(); each is added with its tool.
// How handing items to the Shelf ended: added (with the Shelf's own message and its item count after
// the add), refused by the Shelf, or no Shelf collection to put them in.
struct IslandShelfOutcome {
    enum class Kind { added, refused, unusable };
    Kind kind = Kind::added;
    QString message{};
    int itemCount = 0;
};

// How a file recipe started from a drop ended: saved beside the files (`result` is the output,
// `reveal` shows it), or failed with the tool's problem.
struct IslandRecipeOutcome {
    enum class Kind { saved, failed };
    Kind kind = Kind::failed;
    // The recipe's title ("Make Smaller", "Zip Files").
    QString title;
    QString result;
    std::optional<QString> problem;
    std::function<void()> reveal;
    std::function<void()> showTools;
};

class KdeConnectShare;

class IslandController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        platform::ContinuousClock& clock;
        IslandDesktop& desktop;
        // Makes the island's window, bound to this controller; called when the island is switched on.
        std::function<std::unique_ptr<IslandSurface>(IslandController&)> makeSurface;
        // The other tools' state; none yet gives no activities.
        std::function<IslandInputs()> gatherInputs = {};
        // The session's drag in progress; null: the island never turns into drop tiles.
        platform::DragPasteboard* drags = nullptr;
        // Where the Copy tile puts dropped items; null: copying fails with its notice.
        platform::Pasteboard* pasteboard = nullptr;
        // What the call watch reads and types into; none: no call is ever seen.
        CallWatch::Sources calls = {};
        // Opens a saved capture: a picture in its editor, a recording shown in its folder.
        std::function<void(const IslandCapture&)> openCapture = {};
        // Shows text recognition on the Capture page, the main window in front.
        std::function<void()> showTextRecognition = {};
        // Stops the text recognition under way; none: the reading notice cannot stop it.
        std::function<void()> cancelTextRecognition = {};
        // Pauses or resumes, and stops, the running timer; none: the timer's ear buttons do nothing.
        std::function<void()> toggleTimer = {};
        std::function<void()> stopTimer = {};
        // Stops and saves the screen recording under way; none: its ear button does nothing.
        std::function<void()> stopRecording = {};
        // Plays or pauses, and skips, what plays now; none: the music's ear buttons do nothing.
        std::function<void()> playPause = {};
        std::function<void()> nextTrack = {};
        std::function<void()> previousTrack = {};
        // The audio devices and the media controls are on and something plays; none: never, so no
        // swipe skips.
        std::function<bool()> musicPlaying = {};
        // The default input's mute, while the audio devices are on and know it; none: a call is muted
        // by its application's own key.
        std::function<bool()> canToggleMicrophoneMute = {};
        std::function<void()> toggleMicrophoneMute = {};
        // The tasks module is on; none: it is off, and no task is announced or covered.
        std::function<bool()> tasksEnabled = {};
        // Shows the tasks page, the main window in front.
        std::function<void()> showTasks = {};
        // The task of a followed agent session that waits for the user; none: there is none.
        std::function<std::optional<QUuid>()> waitingAgentTask = {};
        // Brings that session's terminal forward; `found` is false when the session could not be found.
        std::function<void(const QUuid& taskID, std::function<void(bool found)> done)> focusAgentSession = {};
        // Where the Mail tile starts a message; null: the tile is not offered.
        platform::MailComposer* mail = nullptr;
        // Where the KDE Connect tile sends items; null (or no paired device): the tile is not offered.
        // Must outlive the controller.
        KdeConnectShare* kdeConnect = nullptr;
        // Where incoming calls are read and answered; null: none is ever shown.
        std::shared_ptr<IncomingCallSource> incomingCalls = {};
        // Brings forward, or starts, the application with this desktop-file id.
        std::function<void(const QString&)> openApplication = {};
        // What the level notices listen to; none: no volume, brightness or Caps Lock notice.
        IslandLevels::Sources levels = {};
        // The volume and mute keys the island may take; null: the desktop keeps them.
        platform::IndicatorKeys* indicatorKeys = nullptr;
        // The click of a volume key; null: silent.
        platform::FeedbackSound* feedbackSound = nullptr;
        // The external monitors the displays tool reaches over DDC, and how it is asked to look again;
        // null: the brightness keys serve the built-in panel only.
        std::function<QList<std::shared_ptr<MonitorBrightness>>()> monitors = {};
        std::function<void()> lookForMonitors = {};
        // The network connection; null: no network notices.
        platform::NetworkPath* network = nullptr;
        // The user's removable disks; null: no disk notices.
        platform::DiskVolumes* disks = nullptr;
        // Installs the applications a mounted disk image offers; null: no disk image offers one.
        std::shared_ptr<DiskImageInstalling> diskImages = {};
        // Starts a program installed from a disk image; none: the installed notice only tells.
        std::function<void(const QString& program)> openInstalled = {};
        // The desktop's Do Not Disturb; null: no Focus notices.
        platform::DoNotDisturb* focus = nullptr;
        // The user's Download folder; empty: no downloads are followed.
        QString downloadsFolder = {};
        // Puts a finished download on the Shelf; null: its notice only tells.
        std::function<void(const QString& path)> putOnShelf = {};
        // Hands dropped items to the Shelf's first collection (switching the Shelf on), answering when
        // it is done; null: the program has no Shelf and its drop tile is not offered.
        std::function<void(const QList<QUrl>& urls, std::function<void(IslandShelfOutcome)> done)> addToShelf = {};
        // Starts a file recipe on dropped files and answers with the recipe's title, or none when the
        // file tools cannot run it; `done` follows with how it ended. Null: no recipe tile is offered.
        std::function<std::optional<QString>(IslandRecipe recipe, const QStringList& files,
                                             std::function<void(IslandRecipeOutcome)> done)>
            runRecipe = {};
        // Other programs' notifications; null: none is mirrored and no call is told by one.
        platform::NotificationMonitor* notifications = nullptr;
        // The name of the installed application with a desktop-file id; none: it is not installed.
        NotificationWatch::ApplicationName applicationName = {};
        // The user's calendars; null: no meeting is ever offered.
        platform::CalendarStore* calendar = nullptr;
        // Whether the user allowed reading them, kept with the settings; none: never allowed.
        IslandCalendar::Consent calendarConsent = {};
        // Opens a meeting's join link (an https address of a video-call service).
        std::function<void(const QUrl&)> openUrl = {};
    };

    static constexpr QSizeF panelSize{760, 440};
    static constexpr double smallestNotchWidth = 120;
    static constexpr double smallestMenuBarHeight = 24;
    static constexpr std::chrono::milliseconds hoverSettle{70};
    static constexpr std::chrono::milliseconds closeAfterHover{180};
    static constexpr std::chrono::milliseconds closeAfterClick{700};
    static constexpr double keepOpenMargin = 6;
    static constexpr std::chrono::seconds tabMemory{20};
    static constexpr double nearTopDistance = 220;
    static constexpr double dragNoticeDistance = 180;
    // Reads of one drag selection before a source that does not answer is left alone.
    static constexpr int maxDragReads = 3;
    static constexpr std::chrono::milliseconds dropEndAfterLeaving{250};
    static constexpr std::chrono::milliseconds dropEndAfterRelease{450};
    // While the button is down and a drag has taken the drag selection, how often the pointer is
    // looked at: a pointer moved by a program (a warp) makes no device motion for the session's watch.
    static constexpr std::chrono::milliseconds pressedPointerPoll{50};
    // A press held longer stops being looked at; a hand's own motion still reaches the island.
    static constexpr std::chrono::minutes longestPolledPress{2};
    static constexpr std::chrono::seconds clockTick{1};
    static constexpr std::chrono::seconds slowClockTick{30};
    static constexpr std::chrono::seconds leaveConfirmation{3};
    static constexpr std::chrono::milliseconds fullScreenCheckDelay{600};
    static constexpr std::chrono::seconds meetingTickInterval{30};
    // The pause after a scroll step that ends a swipe.
    static constexpr std::chrono::milliseconds swipePause{200};
    // A skip leans the ears this far towards where the fingers went, and lets go after the hold.
    static constexpr double swipeNudge = 9;
    static constexpr std::chrono::milliseconds swipeNudgeHold{170};

    IslandController(Dependencies dependencies, const IslandNotchOptions& options, QObject* parent = nullptr);
    ~IslandController() override;

    IslandPhase phase() const { return m_phase; }
    const QList<IslandActivity>& activities() const { return m_activities; }
    const std::optional<IslandNotice>& notice() const { return m_notice; }
    const std::optional<IslandGeometry>& geometry() const { return m_geometry; }
    bool hovering() const { return m_hovering; }
    bool bubbleHovering() const { return m_bubbleHovering; }
    // The compact ears' sideways lean in points (positive: right); 0 but just after a swipe skipped.
    double nudge() const { return m_nudge; }
    IslandTab tab() const { return m_tab; }
    bool editing() const { return m_editing; }
    double openHeight() const { return m_openHeight; }
    double dropHeight() const { return m_dropHeight; }
    const IslandBehavior& behavior() const { return m_behavior; }
    const IslandDragged& dragged() const { return m_dragged; }
    // An answer or decline of the shown call is under way.
    bool noticeActionBusy() const { return m_noticeActionBusy; }
    bool isRunning() const { return m_surface != nullptr; }
    bool isOpen() const { return m_isOpen; }
    bool isDropping() const { return m_isDropping; }
    // Out of the way of another program's full-screen window.
    bool isHiddenForFullScreen() const { return m_fullScreenHidden; }
    // The island's window while it is on.
    IslandSurface* surface() const { return m_surface.get(); }

    // The size of the island shape in the current phase.
    QSizeF islandSize() const;
    QList<IslandEarControl> earControls() const;
    bool showsBubble() const;
    // The island rectangle for the current phase, grown one point above and below.
    QRectF pointerRect() const;
    // Where the window takes the pointer now.
    QList<QRectF> inputRegion() const;
    // The bottom corners' radius by phase.
    double bottomRadius() const;
    QString accessibilityLabel() const;

    // A new record of the notch options: the behaviour follows and the island is placed, switched on
    // or off.
    void applyOptions(const IslandNotchOptions& options);
    // The displays changed.
    void screenParametersChanged();
    // The other tools' state changed; `announce` pops up a notice for an activity that just began.
    void refreshActivities(bool announce);

    // Every notice goes through here: it replaces the shown one at once, unless that one carries an
    // incoming call, or stands for text recognition that is still reading.
    void showNotice(const IslandNotice& notice, std::function<void()> action = {});
    void dismissNotice();
    void open(bool byHover, std::optional<IslandTab> tab = std::nullopt);
    void close();
    // The agent control: the waiting session's terminal, else the tasks page.
    void openAgentSession();
    void setTab(IslandTab tab);
    void setEditing(bool editing);
    void cyclePrimaryActivity();
    void reportOpenHeight(double height);
    void reportDropHeight(double height);

    // Pointer handling; points are in the island's global space.
    void handleClick(QPointF point);
    void panelResignedKey();
    void handlePointerEvent(IslandDesktop::PointerEvent event, bool fromPanel, quint32 serverTime = 0);
    // A scroll on the island while it is not open: a sideways swipe skips the song that plays. Taken
    // (true) while something plays, whether or not it skipped.
    bool handleScroll(const IslandScroll& scroll);

    // A content drag comes into the drop zone: the island turns into its drop tiles.
    void dragEntered(const IslandDragged& dragged);
    // The drop phase ends.
    void dragEnded();
    // The drop tiles offered now, with where each stands, in the island's global space.
    QList<std::pair<IslandDropTarget, QRectF>> dropTiles() const;
    // What the drop tiles offered for the current drag depend on.
    DropTileOffer dropTileOffer() const;
    static QStringList localFiles(const QList<QUrl>& urls);
    // Items dropped at `point`: the tile there takes them.
    void dropAt(QPointF point, const QList<QUrl>& urls);
    // Items dropped on a tile: the drop phase ends and the target takes them.
    void performDropTile(IslandDropTarget target, const QList<QUrl>& urls);
    // Hands the items to the Shelf with notices; nothing without a Shelf.
    void addToShelf(const QList<QUrl>& urls);
    // Runs a file recipe on the dropped files, with a notice while it works and one when it ends.
    void runRecipe(IslandRecipe recipe, const QList<QUrl>& urls);
    // A drag of these URLs is under way: its source said so (to the island's window or to a request).
    void takeContentDrag(const QList<QUrl>& urls);
    // What a drag of these URLs carries, as the tiles read it.
    static IslandDragged draggedContent(const QList<QUrl>& urls);

    // Notices of what happens elsewhere. Each compares with what it saw last and stays silent on its
    // first look, so switching the island on never pops a burst of notices.
    // Each battery reading: a change of the power source.
    void powerChanged(const std::optional<BatterySnapshot>& snapshot);
    // The library as it stands at set-up: its newest capture, or now when it holds none, is no news.
    void knowCaptures(const QList<IslandCapture>& items);
    // Each list of the capture library: a capture saved just now.
    void capturesChanged(const QList<IslandCapture>& items);
    // Each change of text recognition: its reading notice follows the progress, and its result is
    // announced once it is done.
    void textRecognitionChanged(const IslandTextRecognition& state);

    // The tasks as they stand at set-up: their states are only remembered.
    void knowTasks(const QList<IslandTask>& tasks);
    // Each list of the task monitor: a task that was running and now finished or failed is announced.
    void tasksChanged(const QList<IslandTask>& tasks);
    // Whether the island shows this task notification in place of the desktop's, asked by the task
    // notifications: only when its notice will be seen now, so no failure goes unseen.
    bool coversTaskNotification(IslandTaskState state) const;

    // An ear button was pressed: it acts on the activity shown first, which stays in front.
    void performEarControl(IslandEarControl control);
    // Mute, camera and leave of the call in progress: mute by the default input's mute where the
    // audio devices can toggle it, the rest through the call application's own keys; leaving takes a
    // second press within three seconds.
    void performCallControl(IslandEarControl control);
    // The call watch, running while the island shows calls.
    const CallWatch& calls() const { return *m_calls; }
    // The level watch, running while the island is on and shows levels.
    const IslandLevels& levels() const { return *m_levels; }
    // A new volume, brightness or Caps Lock state, from the level watch or (`fromKeys`) from a key the
    // island took: one level notice, updated in place while it shows. The watch's changes wait while
    // the island is open.
    void handleLevel(const IslandLevels::Change& change, bool fromKeys);
    // The volume and mute keys, taken while the island replaces the desktop's indicator and shows it.
    const IndicatorKeysController& indicatorKeys() const { return *m_indicatorKeys; }
    // The system's events (the network's), watched while the island shows their notices.
    const IslandSystemWatch& system() const { return *m_system; }
    // A network change worth telling: a short notice.
    void handleNetworkEvent(const SystemNotice& notice);
    // Do Not Disturb switched: a short notice.
    void handleFocusEvent(const QString& name, bool on);
    // A disk mounted or ejected: a short notice; a disk image with applications: the offer to install
    // the first.
    void handleDiskEvent(const IslandSystemWatch::DiskEvent& event);
    // The offer's click: installs the application at `app` from the volume at `volume`, with notices
    // before and after.
    void installFromDiskImage(const QString& app, const QString& volume);
    // The installer's answer for the application called `name`.
    void finishDiskImageInstall(const DiskImageInstalling::Outcome& outcome, const QString& name);
    // The downloads in progress, running while the island is on and shows them.
    const IslandDownloads& downloads() const { return *m_downloads; }
    // A download finished: announced with the file's name.
    void handleFinishedDownload(const QString& path);
    // The colour picker copied a colour: `text` as it went on the clipboard.
    void handleColorCopied(const QString& text);

    // The incoming-call watch, running while the island shows calls and notices.
    const IncomingCallWatch& incomingCalls() const { return *m_incomingCalls; }
    // A notice standing for another program's banner may show now: the island is on, visible and
    // closed, nothing is dragged over it and the pointer is not in the panel beside it.
    bool canShowBannerNotice() const;
    // The ringing call (none: it stopped): its notice is shown, or taken down.
    void showIncomingCall(const std::optional<IncomingCall>& call);
    // The shown call's answer or decline button was pressed; one press is under way at most.
    void respondToIncomingCall(IncomingCallAction action);
    // The calendar feed, shared with the Today page; read while the island offers meetings.
    IslandCalendar& calendar() const { return *m_calendar; }
    // The meetings the user dismissed from the ears.
    const QSet<QString>& dismissedMeetings() const { return m_dismissedMeetings; }
    // Other programs' notifications, watched while the island shows them or calls.
    const NotificationWatch& banners() const { return *m_banners; }
    // Another program's notification: shown as a short message when the island may show one now;
    // true when it shows.
    bool handleBanner(const NotificationBanner& banner);
    // A problem of the notification watch: a problem notice.
    void handleBannerIssue(const QString& text);
    // The reading notice's Cancel: stops the text recognition it shows; nothing while no reading shows.
    void cancelTextRecognition();


signals:
    void phaseChanged();
    void activitiesChanged();
    void noticeChanged();
    void geometryChanged();
    void hoveringChanged();
    void bubbleHoveringChanged();
    void nudgeChanged();
    void tabChanged();
    void editingChanged();
    void openHeightChanged();
    void dropHeightChanged();
    void behaviorChanged();
    void draggedChanged();
    void noticeActionBusyChanged();

private:
    using Task = std::unique_ptr<class IslandTaskHandle>;

    std::optional<IslandScreen> chooseScreen() const;
    void placeIsland();
    void turnOff();
    void updatePhase();
    void updateSurface();
    void trackPointer(QPointF point);
    void startHover();
    void endHover();
    bool pointIsInEarControls(QPointF point) const;
    bool takesPointer(QPointF point) const;
    QList<IslandActivity> computeActivities() const;
    void setActivities(QList<IslandActivity> activities);
    void setHovering(bool hovering);
    void setBubbleHovering(bool hovering);
    void pointerMoved();
    void dragMoved(QPointF point);
    void pollPressedPointer();
    void followDragZone(QPointF point);
    void scheduleDropEnd(std::chrono::milliseconds delay);
    // Keeps elapsed and remaining times of running activities current while one shows them.
    void updateClockTask();
    // Looks whether a full-screen window covers the island's screen a moment after an activation.
    void scheduleFullScreenCheck();
    void updateFullScreenHiding();
    bool microphoneMuteAvailable() const;
    // Runs the call watch while calls are shown.
    void updateCallWatch();
    void cancelCallAction();
    // Runs the level watch and the downloads while the island is on and shows them.
    void updateFeeds();
    // Reads the calendar every 30 seconds while the island offers meetings; past midnight it reloads.
    void updateMeetingWatch();
    void meetingTick();
    std::optional<IslandCalendar::Event> nextMeeting() const;
    // Whether the island is on screen in a form that can show a level: the keys are taken only then.
    bool showsLevelsNow() const;
    std::optional<IslandDownload> downloadInput() const;
    // The ear controls' buttons, each with where it stands, in the island's global space.
    QList<std::pair<IslandEarControl, QRectF>> earButtons() const;
    QRectF dropZone() const;
    QPointF pointer() const;
    // Calls `work` after `delay` on the continuous clock unless the returned task is dropped first.
    Task after(std::chrono::milliseconds delay, std::function<void()> work);
    void retire(Task& task);

    Dependencies m_deps;
    IslandNotchOptions m_options;
    IslandBehavior m_behavior;

    IslandPhase m_phase = IslandPhase::closed;
    QList<IslandActivity> m_activities;
    std::optional<IslandNotice> m_notice;
    std::function<void()> m_noticeAction;
    std::optional<IslandGeometry> m_geometry;
    bool m_hovering = false;
    bool m_bubbleHovering = false;
    IslandTab m_tab = IslandTab::now;
    bool m_editing = false;
    IslandDragged m_dragged;
    double m_openHeight = 180;
    double m_dropHeight = 132;

    std::unique_ptr<IslandSurface> m_surface;
    std::unique_ptr<IslandDesktop::Watch> m_pointerWatch;
    bool m_isOpen = false;
    bool m_openedByHover = false;
    bool m_isDropping = false;
    bool m_pointerInMenuBar = false;
    bool m_holdHover = false;
    bool m_pointerNearTop = true;
    bool m_movePending = false;
    bool m_textRecognitionBusy = false;
    std::optional<std::chrono::nanoseconds> m_closedAt;
    std::optional<IslandActivityKind> m_preferredPrimary;
    std::optional<quint32> m_screenID;
    QList<QRectF> m_inputRegion;
    std::optional<IslandOutline> m_outline;

    Task m_hoverTask;
    Task m_closeTask;
    IslandSwipe m_swipe;
    std::optional<platform::ContinuousClock::Instant> m_lastSwipeStep;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_swipeEnd;
    double m_nudge = 0;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_nudgeReset;
    Task m_noticeTask;
    Task m_dropEndTask;
    Task m_clockTask;
    Task m_pressPoll;
    int m_pressPolls = 0;
    std::optional<QPointF> m_polledPointer;
    quint64 m_dragBoardCount = 0;
    bool m_contentDrag = false;
    // The drag selection has a new owner since the press, near the top: perhaps a drag of content.
    bool m_dragCandidate = false;
    QList<QUrl> m_dragURLs;
    bool m_readingDrag = false;
    // Reads of the drag selection since the press: a busy source that did not answer in time is
    // asked again as the pointer moves on, a few times.
    int m_dragReads = 0;
    // Counts presses, so a drag read that answers after its press ended is not taken for the next.
    quint64 m_pressSerial = 0;
    std::vector<Task> m_retired;
    std::shared_ptr<NotificationCallSource> m_notificationCalls;
    std::unique_ptr<CallWatch> m_calls;
    std::unique_ptr<IncomingCallWatch> m_incomingCalls;
    bool m_noticeActionBusy = false;
    // Counts answer and decline presses, so the result of a cancelled one is dropped.
    quint64 m_callActionSerial = 0;
    std::unique_ptr<IslandLevels> m_levels;
    std::unique_ptr<IslandDownloads> m_downloads;
    std::unique_ptr<IndicatorKeysController> m_indicatorKeys;
    std::unique_ptr<IslandSystemWatch> m_system;
    std::unique_ptr<NotificationWatch> m_banners;
    std::unique_ptr<IslandCalendar> m_calendar;
    QSet<QString> m_dismissedMeetings;
    Task m_meetingTask;
    const QUuid m_levelNoticeID = QUuid::createUuid();
    std::optional<bool> m_lastPower;
    bool m_fullScreenHidden = false;
    Task m_fullScreenTask;
    std::unique_ptr<IslandDesktop::Watch> m_activationWatch;
    std::optional<QDateTime> m_newestCapture;
    QHash<QString, IslandTaskState> m_taskStates;
    const QUuid m_ocrNoticeID = QUuid::createUuid();
    bool m_ocrWasReading = false;
    std::chrono::nanoseconds m_leaveArmedUntil = std::chrono::nanoseconds::min();
};

} // namespace talvorn
