#include "TALVORN/island/controller/IslandController.h"

#include "TALVORN/island/controller/NotchDropTiles.h"
#include "platform/files/MailComposer.h"
#include "platform/pasteboard/DragPasteboard.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/power/ContinuousClock.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace talvorn {

// A pending wait; dropping it cancels the wait.
class IslandTaskHandle {
public:
    explicit IslandTaskHandle(std::unique_ptr<platform::ContinuousClock::Wakeup> wakeup)
        : m_wakeup(std::move(wakeup)) {}

private:
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_wakeup;
};

namespace {

using Phase = IslandPhase;

QRectF grown(const QRectF& rect, double dx, double dy) { return rect.adjusted(-dx, -dy, dx, dy); }

// Contains with the edges included, as the island's hit tests count a pointer on the top row.
bool containsPoint(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= rect.top() &&
           point.y() <= rect.bottom();
}

} // namespace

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
    , m_system(std::make_unique<IslandSystemWatch>(m_deps.clock, m_deps.network, m_deps.disks, m_deps.focus))
    , m_banners(std::make_unique<NotificationWatch>(m_deps.clock, m_deps.notifications, m_deps.applicationName))
    , m_calendar(std::make_unique<IslandCalendar>(m_deps.clock, m_deps.calendar, m_deps.calendarConsent)) {
    connect(m_calendar.get(), &IslandCalendar::changed, this, [this] { refreshActivities(false); });
    m_calls->onChange = [this](const std::optional<IslandCall>&) { refreshActivities(true); };
    m_incomingCalls->onChange = [this](const std::optional<IncomingCall>& call) { showIncomingCall(call); };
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
        m_notificationCalls->setRinging(IncomingCall{QStringLiteral("notification:") + call->id, call->desktopEntry,
                                                     call->caller, call->app});
    };
    // As a published value reaches its subscriber on the next turn of the loop, the island is switched
    // on then rather than in the middle of start-up.
    QTimer::singleShot(0, this, [this] { applyOptions(m_options); });
}

IslandController::~IslandController() = default;

IslandController::Task IslandController::after(std::chrono::milliseconds delay, std::function<void()> work) {
    auto wakeup = m_deps.clock.wakeAt(m_deps.clock.continuousNow() + delay,
                                      [self = QPointer(this), work = std::move(work)] {
                                          if (self)
                                              work();
                                      });
    return std::make_unique<IslandTaskHandle>(std::move(wakeup));
}

void IslandController::retire(Task& task) {
    // The wait that is calling back is dropped after its call, not from within it.
    m_retired.push_back(std::move(task));
    QTimer::singleShot(0, this, [this] { m_retired.clear(); });
}

QPointF IslandController::pointer() const { return m_deps.desktop.pointerLocation(); }

void IslandController::applyOptions(const IslandNotchOptions& options) {
    m_options = options;
    const IslandBehavior behavior = IslandBehavior::from(options);
    const bool changed = behavior != m_behavior;
    if (changed) {
        m_behavior = behavior;
        emit behaviorChanged();
    }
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
    retire(m_meetingTask);
    m_meetingTask = after(meetingTickInterval, [this] { meetingTick(); });
    // Past midnight the events of the new today and tomorrow are read; before, the minutes move on.
    const QDateTime now = m_deps.clock.wallNow();
    if (m_calendar->loadedDay() != now.toLocalTime().date())
        m_calendar->refresh(now);
    refreshActivities(false);
}

void IslandController::cancelCallAction() {
    ++m_callActionSerial;
    if (std::exchange(m_noticeActionBusy, false))
        emit noticeActionBusyChanged();
}

void IslandController::screenParametersChanged() { placeIsland(); }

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

void IslandController::placeIsland() {
    const std::optional<IslandScreen> screen = m_options.enabled ? chooseScreen() : std::nullopt;
    if (!screen) {
        turnOff();
        return;
    }
    const double frameTop = IslandGeometry::top(screen->frame);
    const double visibleTop = IslandGeometry::top(screen->visibleFrame);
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
    const double x = std::round(notch.center().x() - panelSize.width() / 2);
    m_surface->place(QRectF(x, frameTop - panelSize.height(), panelSize.width(), panelSize.height()));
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
    if (switchingOn)
        refreshActivities(false);
    updatePhase();
}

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
    if (m_phase != Phase::closed) {
        m_phase = Phase::closed;
        emit phaseChanged();
    }
    if (m_surface) {
        if (m_surface->isKey())
            m_surface->resignKey();
        m_surface->orderOut();
        m_surface.reset();
    }
    m_inputRegion.clear();
    m_outline.reset();
    if (m_geometry) {
        m_geometry.reset();
        emit geometryChanged();
    }
}

QList<IslandActivity> IslandController::computeActivities() const {
    IslandInputs inputs = m_deps.gatherInputs ? m_deps.gatherInputs() : IslandInputs{};
    if (const std::optional<IslandCall>& call = m_calls->call()) {
        inputs.callName = call->name;
        inputs.callSeconds =
            std::max(0.0, std::chrono::duration<double>(m_deps.clock.continuousNow() - call->since).count());
    }
    inputs.download = downloadInput();
    if (const std::optional<IslandCalendar::Event> meeting = nextMeeting()) {
        const qint64 seconds = m_deps.clock.wallNow().secsTo(meeting->start);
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

void IslandController::scheduleFullScreenCheck() {
    m_fullScreenTask.reset();
    m_fullScreenTask = after(fullScreenCheckDelay, [this] {
        retire(m_fullScreenTask);
        updateFullScreenHiding();
    });
}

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

QSizeF IslandController::islandSize() const {
    if (!m_geometry)
        return {0, 0};
    const QRectF n = m_geometry->notchArea();
    const double ears = m_hovering && !earControls().isEmpty() ? 28 : 10;
    switch (m_phase) {
    case Phase::closed:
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

QList<IslandEarControl> IslandController::earControls() const {
    using C = IslandEarControl;
    if (m_phase != Phase::compact || m_activities.isEmpty())
        return {};
    switch (m_activities.first().kind) {
    case IslandActivityKind::recording:
        return {C::stopRecording};
    case IslandActivityKind::agent:
        return {C::openSession};
    case IslandActivityKind::call: {
        // A control is offered only where the call's client binds a key for it; leaving is always
        // offered, as it at least brings the call forward to hang up there.
        QList<IslandEarControl> controls;
        const std::optional<IslandCall>& call = m_calls->call();
        const auto app = call ? CallApp::known().constFind(call->bundleID) : CallApp::known().cend();
        if ((app != CallApp::known().cend() && app->mute) || microphoneMuteAvailable())
            controls.push_back(C::callMute);
        if (app != CallApp::known().cend() && app->camera)
            controls.push_back(C::callCamera);
        controls.push_back(C::callLeave);
        return controls;
    }
    case IslandActivityKind::meeting:
        return {C::joinMeeting, C::dismissMeeting};
    case IslandActivityKind::timer:
        return {C::pauseTimer, C::stopTimer};
    case IslandActivityKind::nowPlaying:
        return {C::playPause, C::next};
    default:
        return {};
    }
}

bool IslandController::showsBubble() const { return m_phase == Phase::compact && m_activities.size() > 1; }

QRectF IslandController::pointerRect() const {
    if (!m_geometry)
        return {};
    const QSizeF size = islandSize();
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

QString IslandController::accessibilityLabel() const {
    switch (m_phase) {
    case Phase::notice:
        return m_notice ? m_notice->title : QStringLiteral("TALVORN notch");
    case Phase::open:
        return QStringLiteral("TALVORN notch, open");
    case Phase::drop:
        return QStringLiteral("TALVORN notch, drop files on a tile");
    case Phase::closed:
    case Phase::compact:
        break;
    }
    if (m_activities.isEmpty())
        return QStringLiteral("TALVORN notch");
    QStringList titles;
    for (const IslandActivity& activity : m_activities.mid(0, 2))
        titles.push_back(activity.title);
    return QStringLiteral("TALVORN notch, ") + titles.join(QStringLiteral(", "));
}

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

bool IslandController::takesPointer(QPointF point) const {
    for (const QRectF& rect : inputRegion()) {
        if (containsPoint(rect, point))
            return true;
    }
    return false;
}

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
    updateSurface();
    m_indicatorKeys->setShowing(showsLevelsNow());
}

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
            outline.texts.push_back({title, QRectF(body.x(), body.y() + body.height() / 2, body.width(), body.height() / 2)});
            outline.texts.push_back({*m_notice->detail, QRectF(body.x(), body.y(), body.width(), body.height() / 2)});
        } else {
            outline.texts.push_back({title, body});
        }
    } else if (m_phase == Phase::compact && !m_activities.isEmpty()) {
        // Either side of the notch: the activity's first word and its short text.
        const IslandActivity& shown = m_activities.first();
        const QRectF notch = m_geometry->notchArea();
        const double earWidth = (island.width() - notch.width()) / 2;
        outline.texts.push_back({firstWordLabel(islandActivityKindTitle(shown.kind)),
                                 QRectF(island.x(), island.y(), earWidth, island.height())});
        if (earButtons().isEmpty())
            outline.texts.push_back(
                {shown.shortText, QRectF(island.x() + island.width() - earWidth, island.y(), earWidth, island.height())});
    }
    if (outline != m_outline) {
        m_outline = outline;
        m_surface->setOutline(outline);
    }
}

void IslandController::showNotice(const IslandNotice& notice, std::function<void()> action) {
    if (!m_behavior.showsNotices || !m_geometry)
        return;
    if (m_notice && m_notice->incomingCall && !notice.incomingCall)
        return;
    if (m_notice && m_notice->readingText && m_textRecognitionBusy && !notice.readingText && !notice.incomingCall)
        return;
    m_notice = notice;
    m_noticeAction = std::move(action);
    m_noticeTask.reset();
    if (!notice.readingText) {
        const auto lifetime = std::chrono::milliseconds(std::llround(std::max(0.0, notice.seconds) * 1000));
        m_noticeTask = after(lifetime, [this, id = notice.id] {
            retire(m_noticeTask);
            if (m_notice && m_notice->id == id) {
                m_notice.reset();
                m_noticeAction = nullptr;
                emit noticeChanged();
                updatePhase();
            }
        });
    }
    emit noticeChanged();
    updatePhase();
}

void IslandController::dismissNotice() {
    m_noticeTask.reset();
    m_noticeAction = nullptr;
    if (m_notice) {
        m_notice.reset();
        emit noticeChanged();
    }
}

void IslandController::open(bool byHover, std::optional<IslandTab> tab) {
    m_closeTask.reset();
    if (tab) {
        setTab(*tab);
        if (m_isOpen)
            return;
    } else {
        if (m_isOpen)
            return;
        if (!m_closedAt || m_deps.clock.continuousNow() - *m_closedAt > tabMemory)
            setTab(IslandTab::now);
    }
    m_isOpen = true;
    m_openedByHover = byHover;
    dismissNotice();
    updatePhase();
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
    m_isOpen = m_isDropping = m_openedByHover = false;
    setEditing(false);
    setHovering(false);
    m_closedAt = m_deps.clock.continuousNow();
    updatePhase();
    if (m_surface && m_surface->isKey())
        m_surface->resignKey();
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

void IslandController::cyclePrimaryActivity() {
    if (m_activities.size() < 2)
        return;
    m_preferredPrimary = m_activities.at(1).kind;
    setActivities(computeActivities());
    setBubbleHovering(false);
    updatePhase();
}

namespace {

// Heights the views measure, kept between 60 and 380 and raised to whole points.
double reportedHeight(double height) { return height <= 60 ? 60 : std::ceil(std::min(height, 380.0)); }

} // namespace

void IslandController::reportOpenHeight(double height) {
    const double value = reportedHeight(height);
    if (std::abs(value - m_openHeight) <= 0.5)
        return;
    m_openHeight = value;
    emit openHeightChanged();
    updateSurface();
}

void IslandController::reportDropHeight(double height) {
    const double value = reportedHeight(height);
    if (std::abs(value - m_dropHeight) <= 0.5)
        return;
    m_dropHeight = value;
    emit dropHeightChanged();
    updateSurface();
}

void IslandController::handleClick(QPointF point) {
    if (!m_geometry)
        return;
    switch (m_phase) {
    case Phase::closed:
        open(false);
        return;
    case Phase::compact:
        if (showsBubble() && containsPoint(m_geometry->bubbleFrame(islandSize().width()), point))
            return;
        for (const auto& [control, rect] : earButtons()) {
            if (containsPoint(rect, point)) {
                performEarControl(control);
                return;
            }
        }
        if (m_hovering && !earControls().isEmpty() &&
            containsPoint(m_geometry->trailingEarFrame(islandSize().width(), islandSize().height()), point))
            return;
        open(false);
        return;
    case Phase::notice:
        if (!m_notice || m_notice->incomingCall || m_notice->readingText)
            return;
        if (m_noticeAction) {
            const std::function<void()> action = m_noticeAction;
            dismissNotice();
            updatePhase();
            action();
            return;
        }
        open(false);
        return;
    case Phase::open:
    case Phase::drop:
        return;
    }
}

void IslandController::panelResignedKey() {
    if (!m_isOpen || m_openedByHover || !m_geometry)
        return;
    const QSizeF size = islandSize();
    if (!containsPoint(m_geometry->islandRect(size.width(), size.height()), pointer()))
        close();
}

void IslandController::handlePointerEvent(IslandDesktop::PointerEvent event, bool fromPanel, quint32 serverTime) {
    using E = IslandDesktop::PointerEvent;
    if (event == E::mouseMoved) {
        // Raw motion arrives many times a frame: one look at the pointer per turn of the loop.
        if (std::exchange(m_movePending, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_movePending = false;
            pointerMoved();
        });
        return;
    }
    if (!m_geometry)
        return;
    const QPointF point = pointer();
    // The pointer over the island's own input region means the event went to the island's window.
    fromPanel = fromPanel || takesPointer(point);
    switch (event) {
    case E::leftMouseDragged:
        dragMoved(point);
        break;
    case E::leftMouseUp:
        m_pressPoll.reset();
        m_dragCandidate = false;
        if (std::exchange(m_contentDrag, false) && m_isDropping)
            scheduleDropEnd(dropEndAfterRelease);
        trackPointer(point);
        break;
    case E::leftMouseDown: {
        ++m_pressSerial;
        m_dragReads = 0;
        m_dragBoardCount = m_deps.drags ? m_deps.drags->changeCountAt(serverTime) : 0;
        m_contentDrag = m_dragCandidate = false;
        m_pressPolls = 0;
        m_polledPointer = point;
        m_pressPoll = after(pressedPointerPoll, [this] { pollPressedPointer(); });
        const QSizeF size = islandSize();
        if (m_isOpen && !fromPanel && !containsPoint(m_geometry->islandRect(size.width(), size.height()), point))
            close();
        trackPointer(point);
        break;
    }
    case E::mouseMoved:
        break;
    }
    updateSurface();
}

void IslandController::pointerMoved() {
    if (!m_geometry)
        return;
    const QPointF point = pointer();
    if (!m_isOpen && !m_isDropping) {
        const QRectF& frame = m_geometry->screenFrame;
        const bool nearTop = point.x() >= frame.left() && point.x() <= frame.right() &&
                             point.y() >= IslandGeometry::top(frame) - nearTopDistance;
        // Far from the top the pointer matters once, to leave the hover it may have had.
        if (!nearTop && !m_pointerNearTop)
            return;
        m_pointerNearTop = nearTop;
    }
    trackPointer(point);
}

void IslandController::trackPointer(QPointF point) {
    if (!m_geometry)
        return;
    QRectF rect = pointerRect();
    switch (m_phase) {
    case Phase::open:
        m_pointerInMenuBar = false;
        if (containsPoint(grown(rect, keepOpenMargin, keepOpenMargin), point)) {
            m_closeTask.reset();
        } else if (!m_closeTask && !m_editing) {
            m_closeTask = after(m_openedByHover ? closeAfterHover : closeAfterClick, [this] {
                retire(m_closeTask);
                close();
            });
        }
        return;
    case Phase::drop:
        return;
    case Phase::closed:
    case Phase::compact:
    case Phase::notice:
        break;
    }
    const bool inBubble = showsBubble() && containsPoint(m_geometry->bubbleFrame(islandSize().width()), point);
    setBubbleHovering(inBubble);
    if (containsPoint(rect, point)) {
        startHover();
    } else {
        m_holdHover = false;
        endHover();
    }
    const QRectF& frame = m_geometry->screenFrame;
    const bool inBand = containsPoint(frame, point) &&
                        point.y() >= IslandGeometry::top(frame) - m_geometry->menuBarHeight - 1;
    if (showsBubble())
        rect = rect.united(grown(m_geometry->bubbleFrame(islandSize().width()), 0, 1));
    const bool inMenuBar =
        inBand && !containsPoint(rect, point) && !containsPoint(m_geometry->notchArea(), point);
    if (inMenuBar != m_pointerInMenuBar) {
        m_pointerInMenuBar = inMenuBar;
        updatePhase();
    }
}

void IslandController::startHover() {
    if (m_hoverTask || m_holdHover)
        return;
    if (m_hovering && !m_behavior.opensOnHover)
        return;
    m_hoverTask = after(hoverSettle, [this] {
        retire(m_hoverTask);
        if (!m_hovering) {
            setHovering(true);
            updateSurface();
        }
        if (!m_behavior.opensOnHover)
            return;
        const auto rest = std::chrono::milliseconds(
            std::llround(std::max(0.0, m_behavior.hoverDelay - 0.07) * 1000));
        m_hoverTask = after(rest, [this] {
            retire(m_hoverTask);
            const QPointF point = pointer();
            if (m_geometry && containsPoint(pointerRect(), point) && !pointIsInEarControls(point))
                open(true);
        });
    });
}

void IslandController::endHover() {
    m_hoverTask.reset();
    if (!m_hovering)
        return;
    setHovering(false);
    setActivities(computeActivities());
    updatePhase();
}

bool IslandController::pointIsInEarControls(QPointF point) const {
    if (!m_geometry || !m_hovering || earControls().isEmpty())
        return false;
    const QSizeF size = islandSize();
    return containsPoint(m_geometry->trailingEarFrame(size.width(), size.height()), point);
}

void IslandController::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    emit hoveringChanged();
}

void IslandController::setBubbleHovering(bool hovering) {
    if (hovering == m_bubbleHovering)
        return;
    m_bubbleHovering = hovering;
    emit bubbleHoveringChanged();
}

QString dropTileTitle(IslandDropTarget target) {
    switch (target) {
    case IslandDropTarget::shelf:
        return QStringLiteral("Shelf");
    case IslandDropTarget::kdeConnect:
        return QStringLiteral("KDE Connect");
    case IslandDropTarget::copy:
        return QStringLiteral("Copy");
    case IslandDropTarget::mail:
        return QStringLiteral("Mail");
    case IslandDropTarget::messages:
        return QStringLiteral("Messages");
    case IslandDropTarget::fitting:
        return QStringLiteral("Make Smaller");
    case IslandDropTarget::zip:
        return QStringLiteral("Zip");
    case IslandDropTarget::cutOut:
        return QStringLiteral("Remove Background");
    }
    return {};
}

QRectF IslandController::dropZone() const {
    if (!m_geometry)
        return {};
    if (m_isDropping) {
        const QSizeF size = islandSize();
        return grown(m_geometry->islandRect(size.width(), size.height()), 40, 40);
    }
    const QRectF n = m_geometry->notchArea();
    const double top = IslandGeometry::top(m_geometry->screenFrame);
    return QRectF(n.x() - 70, top - n.height() - 36, n.width() + 140, n.height() + 37);
}

void IslandController::pollPressedPointer() {
    retire(m_pressPoll);
    if (!m_geometry || !m_deps.drags || ++m_pressPolls * pressedPointerPoll > longestPolledPress)
        return;
    // Until a drag takes the drag selection, a held button costs one comparison a look.
    if (m_contentDrag || m_dragCandidate || m_deps.drags->changeCount() != m_dragBoardCount) {
        const QPointF point = pointer();
        if (point != m_polledPointer) {
            m_polledPointer = point;
            dragMoved(point);
            updateSurface();
        }
    }
    m_pressPoll = after(pressedPointerPoll, [this] { pollPressedPointer(); });
}

void IslandController::dragMoved(QPointF point) {
    if (!m_geometry)
        return;
    if (m_contentDrag) {
        followDragZone(point);
        return;
    }
    // A drag is looked at only near the top, and read once, when its source has newly taken the
    // drag selection since the press: moving a window by its title bar never does.
    if (point.y() <= IslandGeometry::top(m_geometry->screenFrame) - dragNoticeDistance || !m_deps.drags ||
        m_readingDrag)
        return;
    const quint64 count = m_deps.drags->changeCount();
    if (count == m_dragBoardCount)
        return;
    const quint64 before = std::exchange(m_dragBoardCount, count);
    ++m_dragReads;
    // The drop zone takes the pointer from now on, so the drag's source tells the island what it
    // drags once it gets there; sources that answer a request before then are read at once.
    m_dragCandidate = true;
    m_readingDrag = true;
    m_deps.drags->read([self = QPointer(this), press = m_pressSerial, before](
                           const std::expected<platform::DragContent, platform::PlatformError>& content) {
        if (!self)
            return;
        self->m_readingDrag = false;
        if (press != self->m_pressSerial)
            return;
        if (!content && self->m_dragReads < maxDragReads) {
            self->m_dragBoardCount = before;
            return;
        }
        if (!content || content->urls.isEmpty())
            return;
        self->takeContentDrag(content->urls);
    });
}

void IslandController::takeContentDrag(const QList<QUrl>& urls) {
    if (!m_geometry || m_contentDrag || urls.isEmpty())
        return;
    m_contentDrag = true;
    m_dragURLs = urls;
    const IslandDragged dragged = draggedContent(urls);
    if (dragged != m_dragged) {
        m_dragged = dragged;
        emit draggedChanged();
    }
    followDragZone(pointer());
    updateSurface();
}

void IslandController::followDragZone(QPointF point) {
    if (containsPoint(dropZone(), point)) {
        m_dropEndTask.reset();
        if (!m_isDropping)
            dragEntered(m_dragged);
    } else if (m_isDropping && !m_dropEndTask) {
        scheduleDropEnd(dropEndAfterLeaving);
    }
}

void IslandController::scheduleDropEnd(std::chrono::milliseconds delay) {
    m_dropEndTask = after(delay, [this] {
        retire(m_dropEndTask);
        dragEnded();
    });
}

void IslandController::dragEntered(const IslandDragged& dragged) {
    if (!m_geometry)
        return;
    if (dragged != m_dragged) {
        m_dragged = dragged;
        emit draggedChanged();
    }
    if (m_isDropping)
        return;
    m_isDropping = true;
    m_closeTask.reset();
    dismissNotice();
    updatePhase();
}

void IslandController::dragEnded() {
    m_dropEndTask.reset();
    if (!std::exchange(m_isDropping, false))
        return;
    updatePhase();
}

QStringList IslandController::localFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    }
    return files;
}

DropTileOffer IslandController::dropTileOffer() const {
    DropTileOffer offer;
    offer.dragged = m_dragged;
    offer.fitting = fittingRecipe(localFiles(m_dragURLs));
    offer.canMail = m_deps.mail != nullptr;
    offer.hasShelf = bool(m_deps.addToShelf);
    offer.hasRecipes = bool(m_deps.runRecipe);
    return offer;
}

QList<std::pair<IslandDropTarget, QRectF>> IslandController::dropTiles() const {
    QList<std::pair<IslandDropTarget, QRectF>> tiles;
    if (!m_geometry)
        return tiles;
    const QList<std::pair<NotchDropTile, IslandDropTarget>> offered = offeredDropTiles(m_options.dropTiles, dropTileOffer());
    if (offered.isEmpty())
        return tiles;
    // Side by side in the drop view's row below the notch: 26 in from the sides, 6 below the header
    // and 20 above the bottom (y grows upwards here), 8 apart.
    constexpr double sides = 26;
    constexpr double below = 6;
    constexpr double above = 20;
    constexpr double gap = 8;
    const QRectF n = m_geometry->notchArea();
    const QSizeF size(560, m_dropHeight + n.height());
    const QRectF island = m_geometry->islandRect(size.width(), size.height());
    const QRectF area(island.x() + sides, island.y() + above, island.width() - 2 * sides,
                      island.height() - n.height() - below - above);
    const double width = (area.width() - gap * double(offered.size() - 1)) / double(offered.size());
    for (qsizetype index = 0; index < offered.size(); ++index)
        tiles.push_back({offered[index].second,
                         QRectF(area.x() + double(index) * (width + gap), area.y(), width, area.height())});
    return tiles;
}

void IslandController::dropAt(QPointF point, const QList<QUrl>& urls) {
    // A source that could not hand its items over at the drop itself dragged what it named on the
    // way in.
    const QList<QUrl> dropped = urls.isEmpty() ? m_dragURLs : urls;
    for (const auto& [target, rect] : dropTiles()) {
        if (m_phase == Phase::drop && containsPoint(rect, point)) {
            performDropTile(target, dropped);
            return;
        }
    }
    // Dropped beside the tiles: nothing takes the items.
    m_contentDrag = m_dragCandidate = false;
    dragEnded();
}

IslandDragged IslandController::draggedContent(const QList<QUrl>& urls) {
    IslandDragged dragged;
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.push_back(url);
    }
    dragged.count = int(files.isEmpty() ? urls.size() : files.size());
    if (!urls.isEmpty()) {
        const QUrl& first = urls.first();
        if (first.isLocalFile())
            dragged.name = QFileInfo(first.toLocalFile()).fileName();
        else if (!first.host().isEmpty())
            dragged.name = first.host();
        else
            dragged.name = first.toString();
    }
    dragged.hasFiles = !files.isEmpty();
    const QMimeDatabase types;
    dragged.allImages = !files.isEmpty() && std::all_of(files.begin(), files.end(), [&types](const QUrl& file) {
        return types.mimeTypeForFile(file.toLocalFile(), QMimeDatabase::MatchExtension)
            .name()
            .startsWith(QLatin1String("image/"));
    });
    return dragged;
}

void IslandController::performDropTile(IslandDropTarget target, const QList<QUrl>& urls) {
    m_dropEndTask.reset();
    m_contentDrag = m_dragCandidate = m_isDropping = m_isOpen = false;
    m_holdHover = true;
    updatePhase();
    if (urls.isEmpty())
        return;
    const auto problem = [self = QPointer(this)](const QString& title, std::optional<QString> detail = std::nullopt) {
        if (!self)
            return;
        IslandNotice notice;
        notice.kind = IslandNoticeKind::problem;
        notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
        notice.title = title;
        notice.detail = std::move(detail);
        notice.seconds = 2.6;
        self->showNotice(notice);
    };
    switch (target) {
    case IslandDropTarget::copy: {
        QByteArray list;
        QByteArray nautilus("copy");
        QStringList text;
        for (const QUrl& url : urls) {
            list += url.toEncoded() + "\r\n";
            nautilus += "\n" + url.toEncoded();
            text.push_back(url.isLocalFile() ? url.toLocalFile() : url.toString());
        }
        platform::Pasteboard::Item item{{{QStringLiteral("text/uri-list"), list},
                                         {QStringLiteral("x-special/gnome-copied-files"), nautilus}}};
        item.entries.append(platform::Pasteboard::plainTextItem(text.join(QLatin1Char('\n'))).entries);
        if (m_deps.pasteboard && m_deps.pasteboard->write(item)) {
            IslandNotice notice;
            notice.kind = IslandNoticeKind::file;
            notice.symbol = QStringLiteral("doc.on.doc.fill");
            notice.title = QStringLiteral("Copied");
            notice.detail = QStringLiteral("Paste it anywhere.");
            notice.shortText = QString::number(urls.size());
            notice.seconds = 2.6;
            showNotice(notice);
        } else {
            problem(QStringLiteral("Couldn't copy"));
        }
        return;
    }
    // Nothing here hands files to KDE Connect's daemon, and turning on Wi-Fi and Bluetooth would not
    // help, so the notice says what does pass them on.
    case IslandDropTarget::kdeConnect:
        problem(QStringLiteral("KDE Connect isn't available"),
                QStringLiteral("Use Copy or Mail to pass it on."));
        return;
    case IslandDropTarget::messages:
        problem(QStringLiteral("Messages isn't available"));
        return;
    case IslandDropTarget::mail: {
        if (!m_deps.mail) {
            problem(QStringLiteral("Mail isn't set up"));
            return;
        }
        // Files are attached, links written into the message.
        QStringList files;
        QList<QUrl> links;
        for (const QUrl& url : urls) {
            if (url.isLocalFile())
                files.push_back(url.toLocalFile());
            else
                links.push_back(url);
        }
        m_deps.mail->compose(files, links, [problem](std::expected<void, platform::PlatformError> outcome) {
            if (!outcome)
                problem(QStringLiteral("Mail isn't set up"), outcome.error().message);
        });
        return;
    }
    case IslandDropTarget::shelf:
        addToShelf(urls);
        return;
    case IslandDropTarget::fitting:
        if (const std::optional<IslandRecipe> recipe = fittingRecipe(localFiles(urls)))
            runRecipe(*recipe, urls);
        return;
    case IslandDropTarget::zip:
        runRecipe(IslandRecipe::zip, urls);
        return;
    case IslandDropTarget::cutOut:
        runRecipe(IslandRecipe::cutOut, urls);
        return;
    }
}

void IslandController::addToShelf(const QList<QUrl>& urls) {
    if (!m_deps.addToShelf || urls.isEmpty())
        return;
    m_deps.addToShelf(urls, [self = QPointer(this)](const IslandShelfOutcome& outcome) {
        if (!self)
            return;
        IslandNotice notice;
        notice.seconds = 2.6;
        switch (outcome.kind) {
        case IslandShelfOutcome::Kind::added:
            notice.kind = IslandNoticeKind::file;
            notice.symbol = QStringLiteral("tray.and.arrow.down.fill");
            notice.title = QStringLiteral("On the Shelf");
            if (!outcome.message.isEmpty())
                notice.detail = outcome.message;
            notice.shortText = QString::number(outcome.itemCount);
            break;
        case IslandShelfOutcome::Kind::refused:
            notice.kind = IslandNoticeKind::problem;
            notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
            notice.title = QStringLiteral("Not added to the Shelf");
            break;
        case IslandShelfOutcome::Kind::unusable:
            notice.kind = IslandNoticeKind::problem;
            notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
            notice.title = QStringLiteral("The Shelf can't be used");
            break;
        }
        self->showNotice(notice);
    });
}

void IslandController::runRecipe(IslandRecipe recipe, const QList<QUrl>& urls) {
    const QStringList files = localFiles(urls);
    if (!m_deps.runRecipe || files.isEmpty())
        return;
    const auto symbol = [recipe] {
        switch (recipe) {
        case IslandRecipe::zip:
            return QStringLiteral("doc.zipper");
        case IslandRecipe::cutOut:
            return QStringLiteral("person.crop.rectangle");
        default:
            return QStringLiteral("arrow.down.right.and.arrow.up.left");
        }
    }();
    auto ended = std::make_shared<bool>(false);
    const std::optional<QString> started = m_deps.runRecipe(
        recipe, files, [self = QPointer(this), ended, symbol](const IslandRecipeOutcome& outcome) {
            *ended = true;
            if (!self)
                return;
            IslandNotice notice;
            notice.kind = IslandNoticeKind::file;
            switch (outcome.kind) {
            case IslandRecipeOutcome::Kind::saved:
                notice.symbol = QStringLiteral("checkmark.circle.fill");
                notice.title = QStringLiteral("Saved");
                notice.detail = QFileInfo(outcome.result).fileName();
                notice.shortText = QStringLiteral("\u2713");
                notice.seconds = 4;
                self->showNotice(notice, outcome.reveal);
                return;
            case IslandRecipeOutcome::Kind::reviewing:
                notice.symbol = symbol;
                notice.title = QStringLiteral("Review before saving");
                notice.detail = QStringLiteral("Choose a size, check the preview, then save.");
                notice.seconds = 4;
                self->showNotice(notice, [self, review = outcome.review] {
                    if (self)
                        self->close();
                    if (review)
                        review();
                });
                return;
            case IslandRecipeOutcome::Kind::failed:
                notice.kind = IslandNoticeKind::problem;
                notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
                notice.title = outcome.title + QStringLiteral(" didn't finish");
                notice.detail = outcome.problem;
                notice.seconds = 5;
                self->showNotice(notice, [self, tools = outcome.showTools] {
                    if (self)
                        self->close();
                    if (tools)
                        tools();
                });
                return;
            }
        });
    if (!started)
        return;
    // A recipe that ended while it started has said so already.
    if (*ended)
        return;
    IslandNotice notice;
    notice.kind = IslandNoticeKind::file;
    notice.symbol = symbol;
    notice.title = *started + QStringLiteral("…");
    notice.detail = files.size() == 1 ? QFileInfo(files.first()).fileName()
                                      : QStringLiteral("%1 files").arg(files.size());
    notice.seconds = 60;
    showNotice(notice);
}

QString earButtonLabel(IslandEarControl control) {
    switch (control) {
    case IslandEarControl::callMute:
        return QStringLiteral("Mic");
    case IslandEarControl::callCamera:
        return QStringLiteral("Cam");
    case IslandEarControl::callLeave:
        return QStringLiteral("End");
    default:
        return islandEarControlName(control).left(3);
    }
}

QList<std::pair<IslandEarControl, QRectF>> IslandController::earButtons() const {
    QList<std::pair<IslandEarControl, QRectF>> buttons;
    const QList<IslandEarControl> controls = earControls();
    if (!m_geometry || !m_hovering || controls.isEmpty())
        return buttons;
    const QSizeF size = islandSize();
    const QRectF ear = m_geometry->trailingEarFrame(size.width(), size.height());
    const double width = ear.width() / double(controls.size());
    for (qsizetype n = 0; n < controls.size(); ++n)
        buttons.push_back({controls[n], QRectF(ear.x() + width * double(n), ear.y(), width, ear.height())});
    return buttons;
}

void IslandController::performEarControl(IslandEarControl control) {
    m_preferredPrimary = m_activities.isEmpty() ? std::nullopt : std::optional(m_activities.first().kind);
    switch (control) {
    case IslandEarControl::callMute:
    case IslandEarControl::callCamera:
    case IslandEarControl::callLeave:
        performCallControl(control);
        break;
    case IslandEarControl::stopRecording:
        if (m_deps.stopRecording)
            m_deps.stopRecording();
        break;
    case IslandEarControl::pauseTimer:
        if (m_deps.toggleTimer)
            m_deps.toggleTimer();
        break;
    case IslandEarControl::stopTimer:
        if (m_deps.stopTimer)
            m_deps.stopTimer();
        break;
    case IslandEarControl::joinMeeting:
        if (const std::optional<IslandCalendar::Event> meeting = nextMeeting()) {
            if (meeting->link && m_deps.openUrl)
                m_deps.openUrl(*meeting->link);
            else
                open(false, IslandTab::calendar);
        }
        break;
    case IslandEarControl::dismissMeeting:
        if (const std::optional<IslandCalendar::Event> meeting = nextMeeting())
            m_dismissedMeetings.insert(meeting->id);
        refreshActivities(false);
        break;
    case IslandEarControl::playPause:
        if (m_deps.playPause)
            m_deps.playPause();
        break;
    case IslandEarControl::next:
        if (m_deps.nextTrack)
            m_deps.nextTrack();
        break;
    case IslandEarControl::openSession:
        openAgentSession();
        break;
    }
}

void IslandController::openAgentSession() {
    const auto showTasks = [this] {
        close();
        if (m_deps.showTasks)
            m_deps.showTasks();
    };
    const std::optional<QUuid> task = m_deps.waitingAgentTask ? m_deps.waitingAgentTask() : std::nullopt;
    if (!task || !m_deps.focusAgentSession) {
        showTasks();
        return;
    }
    // Only a session that is gone sends the user to the tasks; a terminal brought forward is enough.
    m_deps.focusAgentSession(*task, [self = QPointer<IslandController>(this)](bool found) {
        if (found || !self)
            return;
        self->close();
        if (self->m_deps.showTasks)
            self->m_deps.showTasks();
    });
}

bool IslandController::microphoneMuteAvailable() const {
    return m_deps.canToggleMicrophoneMute && m_deps.toggleMicrophoneMute && m_deps.canToggleMicrophoneMute();
}

void IslandController::performCallControl(IslandEarControl control) {
    const std::optional<IslandCall> call = m_calls->call();
    if (!call)
        return;
    const auto found = CallApp::known().constFind(call->bundleID);
    const CallApp* app = found != CallApp::known().cend() ? &*found : nullptr;
    switch (control) {
    case IslandEarControl::callMute:
        // The input's own mute silences every program at once and types nothing into the call.
        if (microphoneMuteAvailable()) {
            m_deps.toggleMicrophoneMute();
            return;
        }
        m_calls->send(app ? app->mute : std::nullopt, *call);
        return;
    case IslandEarControl::callCamera:
        m_calls->send(app ? app->camera : std::nullopt, *call);
        return;
    case IslandEarControl::callLeave: {
        const auto now = m_deps.clock.continuousNow();
        if (now < m_leaveArmedUntil) {
            m_leaveArmedUntil = std::chrono::nanoseconds::min();
            m_calls->send(app ? app->leave : std::nullopt, *call);
            return;
        }
        m_leaveArmedUntil = now + std::chrono::nanoseconds(leaveConfirmation);
        IslandNotice notice;
        notice.kind = IslandNoticeKind::activity;
        notice.symbol = QStringLiteral("phone.down.fill");
        notice.title = QStringLiteral("Click again to leave the call");
        if (!app || !app->leave)
            notice.detail = call->name + QStringLiteral(" comes forward so you can hang up");
        notice.seconds = 3;
        showNotice(notice);
        return;
    }
    default:
        return;
    }
}

} // namespace talvorn
