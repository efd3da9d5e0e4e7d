// The controls in the island's right ear: which the first activity offers, where they sit, and what
// each does, the call's mute, camera and leave among them.
#include "TALVORN/island/controller/IslandController.h"

#include <QPointer>

namespace talvorn {

namespace {

using Phase = IslandPhase;

} // namespace

// Chooses the ear's controls from the kind of the first activity, in the compact phase alone.
// earButtons gives those controls their places while the pointer hovers, handleClick finds the one
// under a click, and performEarControl carries it out, through the functions in m_deps or, for a
// call, through performCallControl. An empty list leaves the ear without controls, and a click
// there then opens the island as one elsewhere on it does.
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

// Call controls have fixed labels; another control shows the first three characters of its name.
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
    // No buttons exist before the hover has settled, so a click that comes sooner finds no control
    // and opens the island.
    if (!m_geometry || !m_hovering || controls.isEmpty())
        return buttons;
    const QSizeF size = islandSize();
    const QRectF ear = m_geometry->trailingEarFrame(size.width(), size.height());
    // The controls share the ear's width equally and leave no gap: three controls in an ear 90
    // wide get 30 each, starting at 0, 30 and 60 from its left edge. The early return above keeps
    // the divisor from being zero.
    const double width = ear.width() / double(controls.size());
    for (qsizetype n = 0; n < controls.size(); ++n)
        buttons.push_back({controls[n], QRectF(ear.x() + width * double(n), ear.y(), width, ear.height())});
    return buttons;
}

void IslandController::performEarControl(IslandEarControl control) {
    // Taken before the action runs, since the action may change the activity list; with no
    // activities the preference is cleared.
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
            // A meeting without a link, or a controller without openUrl, leads to the calendar tab
            // instead. With no meeting left, the click does nothing.
            if (meeting->link && m_deps.openUrl)
                m_deps.openUrl(*meeting->link);
            else
                open(false, IslandTab::calendar);
        }
        break;
    case IslandEarControl::dismissMeeting:
        // nextMeeting passes this set to the calendar's search, so the id has to be in it before
        // the activities are computed again.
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
    // Without a waiting task, or without a way to focus its session, the tasks are shown at once.
    // Otherwise the answer comes through the callback, which holds a QPointer because the
    // controller may be gone by then.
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
    // The order matters: both functions are known to exist before canToggleMicrophoneMute is
    // called, as calling an empty std::function throws.
    return m_deps.canToggleMicrophoneMute && m_deps.toggleMicrophoneMute && m_deps.canToggleMicrophoneMute();
}

void IslandController::performCallControl(IslandEarControl control) {
    // A copy, so that what send receives does not hang on the call m_calls holds, which may change
    // or end meanwhile.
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
        // For a program missing from the known ones, app is null and no key is passed; the camera
        // and leave cases do the same.
        m_calls->send(app ? app->mute : std::nullopt, *call);
        return;
    case IslandEarControl::callCamera:
        m_calls->send(app ? app->camera : std::nullopt, *call);
        return;
    case IslandEarControl::callLeave: {
        const auto now = m_deps.clock.continuousNow();
        // Leaving takes two clicks. The first arms it until now plus leaveConfirmation and shows
        // the notice; a second before that moment sends the leave. Setting the limit back to the
        // minimum disarms it, so a third click asks again.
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
