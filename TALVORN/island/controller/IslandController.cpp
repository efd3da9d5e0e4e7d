/*
 * Decides what the island shows and keeps its on-screen surface in step. Watches for calls,
 * levels, downloads, system events, banners and the calendar report through callbacks; these end
 * in refreshActivities or a notice, updatePhase then picks one phase from the shared flags, and
 * updateSurface turns it into an outline and an input region. applyOptions is the way in for
 * settings: placeIsland creates the surface or turnOff tears it down, and only then are the feeds
 * started or stopped. Coordinates grow upwards, so a rectangle's y is its lower edge. Timed work
 * sits in Task members, where an empty one means nothing is waiting.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/KdeConnectShare.h"
#include "TALVORN/island/controller/IslandTaskHandle.h"
#include "platform/power/ContinuousClock.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

using Phase = IslandPhase;

} // namespace

// Goes by the connector name, since that tells an internal panel: `eDP-1` counts as built in,
// `HDMI-A-1` does not.
bool IslandScreen::isBuiltIn() const {
    for (const char* prefix : {"eDP", "LVDS", "DSI"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

IslandController::IslandController(Dependencies dependencies, const IslandNotchOptions& options, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_options(options)
    , m_behavior(IslandBehavior::from(options))
    , m_notificationCalls(std::make_shared<NotificationCallSource>(m_deps.incomingCalls, m_deps.openApplication))
    , m_calls(std::make_unique<CallWatch>(m_deps.clock, m_deps.calls))
    , m_incomingCalls(std::make_unique<IncomingCallWatch>(m_deps.clock, m_notificationCalls))
    , m_levels(std::make_unique<IslandLevels>(m_deps.clock, m_deps.levels))
    , m_downloads(std::make_unique<IslandDownloads>(m_deps.clock, m_deps.downloadsFolder))
    , m_indicatorKeys(std::make_unique<IndicatorKeysController>(
          m_deps.clock, m_deps.levels.audio, m_deps.indicatorKeys, m_deps.levels.backlight,
          IndicatorKeysController::Displays{
              [this] {
                  QList<IndicatorKeysController::Screen> screens;
                  for (const IslandScreen& screen : m_deps.desktop.screens())
                      screens.append({screen.name, screen.isBuiltIn()});
                  return screens;
              },
              [this]() -> std::optional<QString> {
                  const QPointF pointer = m_deps.desktop.pointerLocation();
                  for (const IslandScreen& screen : m_deps.desktop.screens())
                      if (screen.frame.contains(pointer))
                          return screen.name;
                  return std::nullopt;
              },
              m_deps.monitors, m_deps.lookForMonitors}))
    , m_system(std::make_unique<IslandSystemWatch>(m_deps.clock, m_deps.network, m_deps.disks, m_deps.focus, m_deps.diskImages.get()))
    , m_banners(std::make_unique<NotificationWatch>(m_deps.clock, m_deps.notifications, m_deps.applicationName))
    , m_calendar(std::make_unique<IslandCalendar>(m_deps.clock, m_deps.calendar, m_deps.calendarConsent)) {
    connect(m_calendar.get(), &IslandCalendar::changed, this, [this] { refreshActivities(false); });
    // A device paired or gone while the tiles show adds or takes away its tile.
    if (m_deps.kdeConnect)
        connect(m_deps.kdeConnect, &KdeConnectShare::deviceReadyChanged, this, [this] {
            if (m_isDropping)
                updateSurface();
        });
    // A change of the ongoing call may be announced with a notice, hence true; calendar and
    // download changes only refresh the list.
    m_calls->onChange = [this](const std::optional<IslandCall>&) { refreshActivities(true); };
    m_incomingCalls->onChange = [this](const std::optional<IncomingCall>& call) { showIncomingCall(call); };
    // Both level sources end in handleLevel; the flag tells a change seen by the levels watch
    // (false) from one made through the indicator keys (true).
    m_levels->onChange = [this](const IslandLevels::Change& change) { handleLevel(change, false); };
    m_downloads->onChange = [this](const QList<IslandDownloads::Item>&) { refreshActivities(false); };
    m_downloads->onFinished = [this](const QString& path) { handleFinishedDownload(path); };
    m_indicatorKeys->setFeedbackSound(m_deps.feedbackSound);
    m_indicatorKeys->onChange = [this](const IslandLevels::Change& change) { handleLevel(change, true); };
    m_system->onNetworkEvent = [this](const SystemNotice& notice) { handleNetworkEvent(notice); };
    m_system->onDiskEvent = [this](const IslandSystemWatch::DiskEvent& event) { handleDiskEvent(event); };
    m_system->onFocusEvent = [this](const QString& name, bool on) { handleFocusEvent(name, on); };
    m_banners->onBanner = [this](const NotificationBanner& banner) { return handleBanner(banner); };
    m_banners->onIssue = [this](const QString& text) { handleBannerIssue(text); };
    m_banners->onCall = [this](const std::optional<RingingCall>& call) {
        if (!call) {
            m_notificationCalls->setRinging(std::nullopt);
            return;
        }
        // The prefix marks the id as coming from a notification: id 42 becomes `notification:42`.
        // The incoming-call watch compares this whole id before it lets a press through.
        m_notificationCalls->setRinging(IncomingCall{QStringLiteral("notification:") + call->id, call->desktopEntry,
                                                     call->caller, call->app});
    };
    // As a published value reaches its subscriber on the next turn of the loop, the island is switched
    // on then rather than in the middle of start-up.
    QTimer::singleShot(0, this, [this] { applyOptions(m_options); });
}

IslandController::~IslandController() = default;

// The returned task owns the wait, so resetting it calls the wait off. The work is skipped if the
// controller is gone when the clock calls back.
IslandController::Task IslandController::after(std::chrono::milliseconds delay, std::function<void()> work) {
    auto wakeup = m_deps.clock.wakeAt(m_deps.clock.continuousNow() + delay,
                                      [self = QPointer(this), work = std::move(work)] {
                                          if (self)
                                              work();
                                      });
    return std::make_unique<IslandTaskHandle>(std::move(wakeup));
}

// Moving the task out leaves its slot empty, so the callback can put its next wait there at once.
void IslandController::retire(Task& task) {
    // The wait that is calling back is dropped after its call, not from within it.
    m_retired.push_back(std::move(task));
    QTimer::singleShot(0, this, [this] { m_retired.clear(); });
}

QPointF IslandController::pointer() const { return m_deps.desktop.pointerLocation(); }

// The order matters: the behavior is replaced first because the later steps read it, and
// placeIsland comes before the watches because it decides whether the island is running at all.
void IslandController::applyOptions(const IslandNotchOptions& options) {
    m_options = options;
    const IslandBehavior behavior = IslandBehavior::from(options);
    const bool changed = behavior != m_behavior;
    if (changed) {
        m_behavior = behavior;
        emit behaviorChanged();
    }
    // The current tab may just have been hidden or switched off; `now` cannot be, so it is the one
    // to fall back to.
    if (!m_behavior.visibleTabs().contains(m_tab)) {
        m_tab = IslandTab::now;
        emit tabChanged();
    }
    placeIsland();
    updateCallWatch();
    updateFeeds();
    if (changed && isRunning())
        refreshActivities(false);
}

// The two watches have different conditions: an ongoing call is an activity and needs activities
// shown, while a ringing one is a notice and needs notices shown. Either can run without the
// other.
void IslandController::updateCallWatch() {
    if (isRunning() && m_behavior.showsCalls && m_behavior.showsActivities &&
        !m_behavior.hiddenActivities.contains(IslandActivityKind::call))
        m_calls->start();
    else
        m_calls->stop();
    if (isRunning() && m_behavior.showsCalls && m_behavior.showsNotices) {
        m_incomingCalls->start();
    } else {
        m_incomingCalls->stop();
        cancelCallAction();
    }
}

// Called after each refresh of the activities, so it must be cheap to repeat: while a tick is
// pending it leaves the calendar alone, and it drops the tick once the calendar is off or access
// is missing.
void IslandController::updateMeetingWatch() {
    if (!isRunning() || !m_behavior.calendar || m_calendar->access() != IslandCalendar::Access::granted) {
        m_meetingTask.reset();
        return;
    }
    if (m_meetingTask)
        return;
    m_calendar->refresh(m_deps.clock.wallNow());
    m_meetingTask = after(meetingTickInterval, [this] { meetingTick(); });
}

void IslandController::meetingTick() {
    // This runs inside the task's own callback, so the task is retired rather than overwritten,
    // which would destroy the wait while it is still calling.
    retire(m_meetingTask);
    m_meetingTask = after(meetingTickInterval, [this] { meetingTick(); });
    // Past midnight the events of the new today and tomorrow are read; before, the minutes move on.
    const QDateTime now = m_deps.clock.wallNow();
    if (m_calendar->loadedDay() != now.toLocalTime().date())
        m_calendar->refresh(now);
    refreshActivities(false);
}

// The serial moves on even when no action is busy, while the signal is sent only if the busy flag
// was really set.
void IslandController::cancelCallAction() {
    ++m_callActionSerial;
    if (std::exchange(m_noticeActionBusy, false))
        emit noticeActionBusyChanged();
}

void IslandController::screenParametersChanged() { placeIsland(); }

// No result means the island is turned off. Otherwise the wanted screen is looked up, and the
// first one stands in when there is no built-in panel or the pointer lies on no screen.
std::optional<IslandScreen> IslandController::chooseScreen() const {
    const QList<IslandScreen> screens = m_deps.desktop.screens();
    if (screens.isEmpty())
        return std::nullopt;
    // No Linux display has a notch, so every screen goes by the option for displays without one.
    if (!m_options.onDisplaysWithoutNotch)
        return std::nullopt;
    using Screen = IslandNotchOptions::Screen;
    switch (m_options.screen.value_or(Screen::builtIn)) {
    case Screen::menuBar:
        return screens.first();
    case Screen::pointer: {
        const QPointF at = pointer();
        for (const IslandScreen& screen : screens) {
            if (containsPoint(screen.frame, at))
                return screen;
        }
        return screens.first();
    }
    case Screen::builtIn:
        for (const IslandScreen& screen : screens) {
            if (screen.isBuiltIn())
                return screen;
        }
        return screens.first();
    }
    return screens.first();
}

// Can be repeated at will, as on each change of options or screens: the surface and the two
// desktop watches are made only when absent, and the rest just moves the island to its new place.
void IslandController::placeIsland() {
    const std::optional<IslandScreen> screen = m_options.enabled ? chooseScreen() : std::nullopt;
    if (!screen) {
        turnOff();
        return;
    }
    const double frameTop = IslandGeometry::top(screen->frame);
    const double visibleTop = IslandGeometry::top(screen->visibleFrame);
    // The bar's height is the gap between the two top edges: a frame top of 1080 and a visible top
    // of 1048 give 32, unless smallestMenuBarHeight is larger.
    const IslandGeometry geometry{screen->frame, std::nullopt,
                                  std::max(smallestMenuBarHeight, frameTop - visibleTop)};
    if (geometry != m_geometry) {
        m_geometry = geometry;
        emit geometryChanged();
    }
    m_screenID = screen->id;
    const bool switchingOn = !m_surface;
    if (switchingOn) {
        m_surface = m_deps.makeSurface(*this);
        // The surface's callbacks hold a guarded pointer, so one that arrives after the controller
        // is destroyed does nothing.
        m_surface->onEscape = [self = QPointer(this)] {
            if (self)
                self->close();
        };
        m_surface->onMouseDown = [self = QPointer(this)] {
            if (self)
                self->handleClick(self->pointer());
        };
        m_surface->onResignKey = [self = QPointer(this)] {
            if (self)
                self->panelResignedKey();
        };
        m_surface->onPointerMoved = [self = QPointer(this)] {
            if (self)
                self->handlePointerEvent(IslandDesktop::PointerEvent::mouseMoved, true);
        };
        m_surface->onDrop = [self = QPointer(this)](QPointF point, const QList<QUrl>& urls) {
            if (self)
                self->dropAt(point, urls);
        };
        m_surface->onDragEnter = [self = QPointer(this)](const QList<QUrl>& urls) {
            if (self)
                self->takeContentDrag(urls);
        };
        m_surface->onScroll = [self = QPointer(this)](const IslandScroll& scroll) { return self && self->handleScroll(scroll); };
    }
    const QRectF notch = geometry.notchArea();
    // Centred on the notch area and rounded to a whole coordinate. With y growing upwards,
    // subtracting the panel's height from the frame's top makes the panel hang from the top edge.
    const double x = std::round(notch.center().x() - panelSize.width() / 2);
    m_surface->place(QRectF(x, frameTop - panelSize.height(), panelSize.width(), panelSize.height()));
    // An island hidden for a full-screen application stays hidden when it is placed again;
    // updateFullScreenHiding brings it back.
    if (!m_surface->isVisible() && !m_fullScreenHidden)
        m_surface->orderFront();
    if (!m_activationWatch) {
        m_activationWatch = m_deps.desktop.watchActivation([self = QPointer(this)] {
            if (self)
                self->scheduleFullScreenCheck();
        });
    }
    if (!m_pointerWatch) {
        m_pointerWatch = m_deps.desktop.watchPointer(
            [self = QPointer(this)](IslandDesktop::PointerEvent event, quint32 serverTime) {
                if (self)
                    self->handlePointerEvent(event, false, serverTime);
            });
    }
    // A new surface starts with the empty list turnOff left or the controller began with, so the
    // activities are gathered before the phase is chosen.
    if (switchingOn)
        refreshActivities(false);
    updatePhase();
}

// Stops the feeds before clearing what they fill, then puts the state back to closed and drops the
// surface. It also runs when the island is already off, so the notice, phase and geometry signals
// are sent only if there was something to clear.
void IslandController::turnOff() {
    m_calls->stop();
    m_incomingCalls->stop();
    cancelCallAction();
    m_levels->stop();
    m_downloads->stop();
    m_indicatorKeys->stop();
    m_system->startNetworkWatch(false);
    m_system->startVolumeObservers(false);
    m_system->setPolling(false);
    m_banners->update(false, false);
    m_meetingTask.reset();
    m_leaveArmedUntil = std::chrono::nanoseconds::min();
    m_lastPower.reset();
    m_taskStates.clear();
    m_fullScreenTask.reset();
    m_activationWatch.reset();
    m_fullScreenHidden = false;
    m_hoverTask.reset();
    m_closeTask.reset();
    m_noticeTask.reset();
    m_dropEndTask.reset();
    m_clockTask.reset();
    m_pressPoll.reset();
    m_contentDrag = m_dragCandidate = false;
    m_pointerWatch.reset();
    m_preferredPrimary.reset();
    m_isOpen = m_isDropping = m_openedByHover = m_pointerInMenuBar = false;
    setHovering(false);
    setBubbleHovering(false);
    if (m_notice) {
        m_notice.reset();
        emit noticeChanged();
    }
    m_noticeAction = nullptr;
    setActivities({});
    // Set directly rather than through updatePhase, which would also redraw a surface about to be
    // dropped.
    if (m_phase != Phase::closed) {
        m_phase = Phase::closed;
        emit phaseChanged();
    }
    if (m_surface) {
        // Keyboard focus is given up while the surface still exists, then it is taken off the
        // screen and destroyed.
        if (m_surface->isKey())
            m_surface->resignKey();
        m_surface->orderOut();
        m_surface.reset();
    }
    m_inputRegion.clear();
    m_outline.reset();
    // Without a geometry the size, the pointer rectangle and the input region all come out empty,
    // so nothing takes the pointer any more.
    if (m_geometry) {
        m_geometry.reset();
        emit geometryChanged();
    }
}

// Builds the list afresh from the gathered inputs plus the call, download and meeting this
// controller follows itself. It changes no state, so the caller decides whether to publish the
// result.
QList<IslandActivity> IslandController::computeActivities() const {
    IslandInputs inputs = m_deps.gatherInputs ? m_deps.gatherInputs() : IslandInputs{};
    if (const std::optional<IslandCall>& call = m_calls->call()) {
        inputs.callName = call->name;
        // Kept at zero or above, in case the call's start lies later than the clock's present
        // reading.
        inputs.callSeconds =
            std::max(0.0, std::chrono::duration<double>(m_deps.clock.continuousNow() - call->since).count());
    }
    inputs.download = downloadInput();
    if (const std::optional<IslandCalendar::Event> meeting = nextMeeting()) {
        const qint64 seconds = m_deps.clock.wallNow().secsTo(meeting->start);
        // Minutes before the start are rounded up, so 61 seconds away reads 2 and 60 reads 1.
        // After the start the division cuts towards zero: 30 seconds in reads 0, 90 seconds in
        // reads -1.
        inputs.meeting = IslandMeeting{meeting->title, int(seconds > 0 ? (seconds + 59) / 60 : seconds / 60)};
    }
    std::set<IslandActivityKind> hidden = m_behavior.hiddenActivities;
    if (!m_behavior.showsCalls)
        hidden.insert(IslandActivityKind::call);
    return arrangeActivities(inputs.activities(), hidden, m_preferredPrimary);
}

void IslandController::setActivities(QList<IslandActivity> activities) {
    if (activities == m_activities)
        return;
    m_activities = std::move(activities);
    emit activitiesChanged();
}

// The old list is kept for comparison, since only an activity missing from it is announced. An
// open island announces nothing, and neither does new playback.
void IslandController::refreshActivities(bool announce) {
    if (!isRunning())
        return;
    const QList<IslandActivity> before = m_activities;
    setActivities(computeActivities());
    if (announce && !m_isOpen) {
        if (const std::optional<IslandActivity> fresh = firstNewActivity(before, m_activities);
            fresh && fresh->kind != IslandActivityKind::nowPlaying) {
            IslandNotice notice;
            notice.kind = IslandNoticeKind::activity;
            notice.symbol = fresh->symbol;
            notice.title = fresh->title;
            notice.shortText = fresh->shortText;
            notice.seconds = 2.2;
            showNotice(notice);
        }
    }
    updateMeetingWatch();
    updateClockTask();
    updatePhase();
    updateFullScreenHiding();
}

// Dropping the earlier wait restarts the delay, so a run of quick activations leads to one check
// after the last of them.
void IslandController::scheduleFullScreenCheck() {
    m_fullScreenTask.reset();
    m_fullScreenTask = after(fullScreenCheckDelay, [this] {
        retire(m_fullScreenTask);
        updateFullScreenHiding();
    });
}

// Hides the island when the front application covers its own screen, other screens not counting. A
// running agent activity overrides this and keeps the island in view, which is why
// refreshActivities calls here as well.
void IslandController::updateFullScreenHiding() {
    if (!m_surface)
        return;
    bool hide = false;
    if (m_behavior.hidesInFullScreen && m_screenID) {
        const bool agentShown = std::ranges::any_of(
            m_activities, [](const IslandActivity& a) { return a.kind == IslandActivityKind::agent; });
        if (!agentShown) {
            for (const IslandScreen& screen : m_deps.desktop.screens()) {
                if (screen.id == *m_screenID)
                    hide = m_deps.desktop.frontApplicationCovers(screen);
            }
        }
    }
    if (hide == m_fullScreenHidden)
        return;
    m_fullScreenHidden = hide;
    if (hide) {
        // Closed before it is taken off screen, so it comes back in a small phase and without
        // keyboard focus.
        if (m_isOpen)
            close();
        m_surface->orderOut();
    } else if (!m_surface->isVisible()) {
        m_surface->orderFront();
        // A call that rang while the island was hidden is shown now.
        showIncomingCall(m_incomingCalls->call());
    }
    m_indicatorKeys->setShowing(showsLevelsNow());
}

// Ticks only while some shown text depends on time: recordings, calls and running timers need the
// quick tick, an awake activity with a time limit the slow one. An awake text of `On` does not
// change and needs none.
void IslandController::updateClockTask() {
    using K = IslandActivityKind;
    bool needed = false;
    bool everySecond = false;
    for (const IslandActivity& activity : m_activities) {
        const bool ticking = activity.kind == K::recording || activity.kind == K::call ||
                             (activity.kind == K::timer && !activity.paused);
        everySecond = everySecond || ticking;
        needed = needed || ticking || (activity.kind == K::awake && activity.shortText != QLatin1String("On"));
    }
    if (!needed) {
        m_clockTask.reset();
        return;
    }
    // A wait already pending is kept as it is; the rate is chosen anew each time one fires.
    if (m_clockTask)
        return;
    m_clockTask = after(everySecond ? std::chrono::milliseconds(clockTick) : std::chrono::milliseconds(slowClockTick),
                        [this] {
                            retire(m_clockTask);
                            setActivities(computeActivities());
                            updatePhase();
                            updateClockTask();
                        });
}

// With a notch area 200 wide and 32 high, the compact island at rest is 288 by 32. A notice is 340
// wide, as 288 falls short of that minimum, and 78 high, or 122 when it shows an incoming call and
// needs room for its controls.
QSizeF IslandController::islandSize() const {
    if (!m_geometry)
        return {0, 0};
    const QRectF n = m_geometry->notchArea();
    const double ears = m_hovering && !earControls().isEmpty() ? 28 : 10;
    switch (m_phase) {
    case Phase::closed:
        // placeIsland sets no notch, so its geometry takes the other return: closed, the island
        // has a width but no height.
        if (m_geometry->notch)
            return {n.width() + (m_hovering ? 16 : 0), n.height() + (m_hovering ? 5 : 0)};
        return {IslandGeometry::virtualNotchWidth, 0};
    case Phase::compact:
        return {n.width() + 88 + (m_hovering ? ears : 0), n.height() + (m_hovering ? 3 : 0)};
    case Phase::notice:
        return {std::max(340.0, n.width() + 88),
                n.height() + 46 + (m_notice && m_notice->incomingCall ? 44 : 0)};
    case Phase::open:
        return {600, m_openHeight + n.height()};
    case Phase::drop:
        return {560, m_dropHeight + n.height()};
    }
    return {0, 0};
}

bool IslandController::showsBubble() const { return m_phase == Phase::compact && m_activities.size() > 1; }

QRectF IslandController::pointerRect() const {
    if (!m_geometry)
        return {};
    const QSizeF size = islandSize();
    // Grown by 1 in height, because the closed island is 0 high and would otherwise give the
    // pointer nothing to land on.
    return grown(m_geometry->islandRect(size.width(), size.height()), 0, 1);
}

double IslandController::bottomRadius() const {
    switch (m_phase) {
    case Phase::closed:
        return m_hovering ? 12 : 9;
    case Phase::compact:
        return 12;
    case Phase::notice:
        return 20;
    case Phase::open:
    case Phase::drop:
        return 28;
    }
    return 9;
}

// A closed or compact island is described by its first two activities; the other phases have a
// text of their own.
QString IslandController::accessibilityLabel() const {
    switch (m_phase) {
    case Phase::notice:
        return m_notice ? m_notice->title : QStringLiteral("TALVORN island");
    case Phase::open:
        return QStringLiteral("TALVORN island, open");
    case Phase::drop:
        return QStringLiteral("TALVORN island, drop files on a tile");
    case Phase::closed:
    case Phase::compact:
        break;
    }
    if (m_activities.isEmpty())
        return QStringLiteral("TALVORN island");
    QStringList titles;
    for (const IslandActivity& activity : m_activities.mid(0, 2))
        titles.push_back(activity.title);
    return QStringLiteral("TALVORN island, ") + titles.join(QStringLiteral(", "));
}

// The parts of the panel that take the pointer. updateSurface hands them to the surface, so any
// state read here must be followed by an updateSurface when it changes.
QList<QRectF> IslandController::inputRegion() const {
    if (!m_geometry)
        return {};
    QList<QRectF> region;
    if (m_isDropping) {
        // While a drop is under way the whole drop view takes the pointer, with room around it.
        region.push_back(dropZone());
        return region;
    }
    region.push_back(pointerRect());
    if (showsBubble())
        region.push_back(m_geometry->bubbleFrame(islandSize().width()));
    if (m_contentDrag || m_dragCandidate) {
        // The zone a drag is caught in before the island has turned into its drop tiles.
        region.push_back(dropZone());
    }
    return region;
}

// Works from a freshly computed region, not from the one last given to the surface.
bool IslandController::takesPointer(QPointF point) const {
    for (const QRectF& rect : inputRegion()) {
        if (containsPoint(rect, point))
            return true;
    }
    return false;
}

// The first condition that holds wins: a drop beats an open island, which beats a pointer in the
// menu bar. That pointer holds back notices and activities but does not shut an open island.
void IslandController::updatePhase() {
    if (!m_geometry)
        return;
    Phase target = Phase::closed;
    if (m_isDropping)
        target = Phase::drop;
    else if (m_isOpen)
        target = Phase::open;
    else if (m_pointerInMenuBar)
        target = Phase::closed;
    else if (m_notice)
        target = Phase::notice;
    else if (m_behavior.showsActivities && !m_activities.isEmpty())
        target = Phase::compact;
    if (target != m_phase) {
        m_phase = target;
        emit phaseChanged();
    }
    if (m_bubbleHovering && !showsBubble())
        setBubbleHovering(false);
    // Runs even when the phase stays the same, as hovering, a new notice or other activities can
    // change the size and texts within one phase.
    updateSurface();
    m_indicatorKeys->setShowing(showsLevelsNow());
}

// Region and outline are each compared with the last ones sent, so calling this often costs the
// surface nothing when nothing has changed.
void IslandController::updateSurface() {
    if (!m_surface || !m_geometry)
        return;
    const QList<QRectF> region = inputRegion();
    if (region != m_inputRegion) {
        m_inputRegion = region;
        m_surface->setInputRegion(region);
    }
    const QSizeF size = islandSize();
    IslandOutline outline{m_phase, m_geometry->islandRect(size.width(), size.height()), std::nullopt, bottomRadius(), {}, {}};
    if (showsBubble())
        outline.bubble = m_geometry->bubbleFrame(size.width());
    if (m_phase == Phase::drop) {
        for (const auto& [target, rect] : dropTiles())
            outline.tiles.push_back({dropTileTitle(target), rect, target});
    }
    for (const auto& [control, rect] : earButtons())
        outline.tiles.push_back({earButtonLabel(control), rect, control});
    const QRectF island = outline.island;
    const double notchHeight = m_geometry->notchArea().height();
    if (m_phase == Phase::notice && m_notice) {
        // Below the notch: the title, then the detail.
        const QRectF body(island.x() + 16, island.y() + 6, island.width() - 32, island.height() - notchHeight - 6);
        const QString title = m_notice->shortText ? m_notice->title + QStringLiteral("  ") + *m_notice->shortText
                                                  : m_notice->title;
        if (m_notice->detail) {
            // The title takes the upper half, since y grows upwards. For a plain notice 78 high
            // over a notch of 32 the body is 78 - 32 - 6 = 40, so each line gets 20.
            outline.texts.push_back({title, QRectF(body.x(), body.y() + body.height() / 2, body.width(), body.height() / 2)});
            outline.texts.push_back({*m_notice->detail, QRectF(body.x(), body.y(), body.width(), body.height() / 2)});
        } else {
            outline.texts.push_back({title, body});
        }
    } else if (m_phase == Phase::compact && !m_activities.isEmpty()) {
        // Either side of the notch: the activity's first word and its short text.
        const IslandActivity& shown = m_activities.first();
        const QRectF notch = m_geometry->notchArea();
        // Half of what the island has beyond the notch: 88 extra gives 44 on each side.
        const double earWidth = (island.width() - notch.width()) / 2;
        outline.texts.push_back({firstWordLabel(islandActivityKindTitle(shown.kind)),
                                 QRectF(island.x(), island.y(), earWidth, island.height())});
        // The short text gives way while there are ear buttons.
        if (earButtons().isEmpty())
            outline.texts.push_back(
                {shown.shortText, QRectF(island.x() + island.width() - earWidth, island.y(), earWidth, island.height())});
    }
    if (outline != m_outline) {
        m_outline = outline;
        m_surface->setOutline(outline);
    }
}

// A call with a tab switches to it even if the island is open; without one, an open island is left
// as it is. Either way a pending close is called off.
void IslandController::open(bool byHover, std::optional<IslandTab> tab) {
    m_closeTask.reset();
    if (tab) {
        setTab(*tab);
        if (m_isOpen)
            return;
    } else {
        if (m_isOpen)
            return;
        // The last tab is remembered for tabMemory after closing; later than that, or on the first
        // opening, the island starts on `now`.
        if (!m_closedAt || m_deps.clock.continuousNow() - *m_closedAt > tabMemory)
            setTab(IslandTab::now);
    }
    m_isOpen = true;
    m_openedByHover = byHover;
    dismissNotice();
    updatePhase();
    // Only a deliberate opening takes the keyboard; one by hovering leaves it with the application
    // in use.
    if (!byHover && m_surface)
        m_surface->makeKey();
}

void IslandController::close() {
    m_closeTask.reset();
    if (!m_isOpen && !m_isDropping)
        return;
    // Held closed only under a pointer still on the island (a click or Escape closed it): once the
    // pointer has left, its next arrival opens it, even in one jump with no move on the way.
    m_holdHover = m_geometry && containsPoint(pointerRect(), pointer());
    // Cleared only after the hover test above, which has to measure the open or drop shape rather
    // than the smaller closed one.
    m_isOpen = m_isDropping = m_openedByHover = false;
    setEditing(false);
    setHovering(false);
    // open() measures from this moment whether the tab is still remembered.
    m_closedAt = m_deps.clock.continuousNow();
    updatePhase();
    if (m_surface && m_surface->isKey())
        m_surface->resignKey();
    // Opening took the banner of a call that still rings: it comes back with the island closed.
    if (!m_notice)
        showIncomingCall(m_incomingCalls->call());
}

void IslandController::setTab(IslandTab tab) {
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void IslandController::setEditing(bool editing) {
    if (editing == m_editing)
        return;
    m_editing = editing;
    emit editingChanged();
}

// Prefers the kind in second place, the one behind the bubble, and has the list arranged again
// around it. The preference outlasts later refreshes, until the next cycle or turnOff.
void IslandController::cyclePrimaryActivity() {
    if (m_activities.size() < 2)
        return;
    m_preferredPrimary = m_activities.at(1).kind;
    setActivities(computeActivities());
    // The pointer was on the bubble of the old arrangement, so its hover state does not carry
    // over.
    setBubbleHovering(false);
    updatePhase();
}

namespace {

// Heights the views measure, kept between 60 and 380 and raised to whole points.
double reportedHeight(double height) { return height <= 60 ? 60 : std::ceil(std::min(height, 380.0)); }

} // namespace

// The height excludes the notch, which islandSize adds. 250.2 is kept as 251, 420 as 380 and 40 as
// 60; a report that rounds to the present value stops here, so a view measured again after a
// resize does not set off another one.
void IslandController::reportOpenHeight(double height) {
    const double value = reportedHeight(height);
    if (std::abs(value - m_openHeight) <= 0.5)
        return;
    m_openHeight = value;
    emit openHeightChanged();
    updateSurface();
}

// Follows the same limits as the open height; islandSize uses it only in the drop phase.
void IslandController::reportDropHeight(double height) {
    const double value = reportedHeight(height);
    if (std::abs(value - m_dropHeight) <= 0.5)
        return;
    m_dropHeight = value;
    emit dropHeightChanged();
    updateSurface();
}

} // namespace talvorn
