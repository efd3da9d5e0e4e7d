/*
 * Keeps the island's music activity in step with the media controls' now-playing state. Each
 * stateChanged signal goes through follow, which notes a pause, asks the island to refresh and
 * then announces a new track; fill writes the last reading into the inputs it is given.
 * updateWatching decides whether this object counts as a viewer of the media controller, and is
 * called again on each fill and on phase and preference signals. Both controllers are held as
 * guarded pointers because either may go first.
 */
#include "TALVORN/shell/model/IslandMediaFeed.h"

#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/NowPlayingState.h"
#include "TALVORN/island/controller/IslandController.h"
#include "platform/power/ContinuousClock.h"

#include <QStringList>

namespace talvorn {

const QString IslandMediaFollower::keyAccessTitle = QStringLiteral("Allow TALVORN to use media keys");
const QString IslandMediaFollower::keyAccessDetail = QStringLiteral("Media keys need an X11 desktop that allows synthetic keys");

// A paused record still gives a value, with isPlaying false. Missing texts become empty strings,
// so a track without a title is not mistaken for no track.
std::optional<IslandNowPlaying> islandNowPlayingOf(const std::optional<NowPlayingState>& state) {
    const NowPlaying* record = state ? state->record() : nullptr;
    if (!record)
        return std::nullopt;
    return IslandNowPlaying{record->title.value_or(QString()), record->artist.value_or(QString()),
                            record->appName.value_or(QString()), record->isPlaying};
}

// As a child of the island the follower is deleted with it. The clock is kept by reference and
// must outlive the follower.
IslandMediaFollower::IslandMediaFollower(IslandController& island, MediaControlsController& media,
                                         const platform::ContinuousClock& clock, std::function<bool()> wanted)
    : QObject(&island)
    , m_island(&island)
    , m_media(&media)
    , m_clock(clock)
    , m_wanted(std::move(wanted)) {
    m_pauseEnds.setSingleShot(true);
    // Half a second past the minute, so the refresh finds the pause old enough to drop.
    m_pauseEnds.setInterval(pausedMilliseconds + 500);
    // fill tests the age of a pause only when it is called, so the island has to be asked once
    // more after the minute is over.
    connect(&m_pauseEnds, &QTimer::timeout, this, [this] {
        if (m_island)
            m_island->refreshActivities(false);
    });
    connect(&media, &MediaControlsController::stateChanged, this, &IslandMediaFollower::follow);
    connect(&media, &MediaControlsController::preferencesChanged, this, &IslandMediaFollower::updateWatching);
    connect(&media, &MediaControlsController::enabledChanged, this, &IslandMediaFollower::updateWatching);
    connect(&island, &IslandController::phaseChanged, this, &IslandMediaFollower::updateWatching);
    media.onKeyAccessNeeded = [this] {
        if (!m_island || !m_island->isRunning())
            return;
        IslandNotice notice;
        notice.kind = IslandNoticeKind::problem;
        notice.symbol = QStringLiteral("hand.raised.fill");
        notice.title = keyAccessTitle;
        notice.detail = keyAccessDetail;
        notice.seconds = 5;
        // The action holds its own guarded pointer, so it needs neither this follower nor a media
        // controller that still exists.
        m_island->showNotice(notice, [media = m_media] {
            if (media)
                media->requestKeyAccess();
        });
    };
    // A track already playing now sets m_wasPlaying, so its first pause is timed like any later
    // one.
    trackPause();
    updateWatching();
}

// The callback holds a bare this and is cleared first. The viewer is withdrawn only if it still
// counts, which keeps viewerAppeared and viewerLeft paired.
IslandMediaFollower::~IslandMediaFollower() {
    if (!m_media)
        return;
    m_media->onKeyAccessNeeded = {};
    if (m_watching) {
        m_media->viewerLeft();
    }
}

void IslandMediaFollower::fill(IslandInputs& inputs) {
    updateWatching();
    if (!m_watching)
        return;
    const QDateTime now = m_clock.wallNow();
    const NowPlaying* record = m_media && m_media->state() ? m_media->state()->record() : nullptr;
    if (!record)
        return;
    if (record->isPlaying) {
        inputs.nowPlaying = record->title.value_or(QStringLiteral("Playing"));
        return;
    }
    // A pause noted at 12:00:00 is listed at 12:00:59 and dropped from 12:01:00 on. Music first
    // seen already paused has no m_pausedAt and is not listed.
    if (m_pausedAt && m_pausedAt->msecsTo(now) < pausedMilliseconds) {
        inputs.nowPlaying = record->title.value_or(QStringLiteral("Paused"));
        inputs.nowPlayingPaused = true;
    }
}

void IslandMediaFollower::follow() {
    // The pause is noted before the refresh because fill reads m_pausedAt; the other way round,
    // music just paused would be missing from the list.
    trackPause();
    if (m_island)
        m_island->refreshActivities(true);
    announceTrackChange();
}

void IslandMediaFollower::updateWatching() {
    const bool watching = m_island && m_island->isRunning() && m_wanted && m_wanted();
    if (!m_media || watching == m_watching)
        return;
    // Set before the controller is called, so a call that comes back here meanwhile finds nothing
    // left to change and adds no second viewer.
    m_watching = watching;
    if (watching)
        m_media->viewerAppeared();
    else
        m_media->viewerLeft();
    if (!watching) {
        // Switched off: the next time starts silent.
        m_lastTrack.reset();
        m_wasPlaying = false;
        m_pausedAt.reset();
    }
}

void IslandMediaFollower::trackPause() {
    const NowPlaying* record = m_media && m_media->state() ? m_media->state()->record() : nullptr;
    if (!record) {
        // The player stopped or went: a pause still counting is left to run out.
        m_wasPlaying = false;
        m_pausedAt.reset();
        return;
    }
    if (record->isPlaying) {
        m_wasPlaying = true;
        m_pausedAt.reset();
        m_pauseEnds.stop();
        return;
    }
    // Only the step from playing to paused is timed. Later changes while paused find m_wasPlaying
    // false and neither move the start nor restart the minute.
    if (!m_wasPlaying || !m_island)
        return;
    m_wasPlaying = false;
    m_pausedAt = m_clock.wallNow();
    m_pauseEnds.start();
}

void IslandMediaFollower::announceTrackChange() {
    const NowPlaying* record = m_media && m_media->state() ? m_media->state()->record() : nullptr;
    if (!record || !record->isPlaying || !record->title || !m_island)
        return;
    // The separator keeps the two parts distinct: title "ab" with artist "c" and title "a" with
    // artist "bc" give different keys.
    const QString key = *record->title + QChar(0x1F) + record->artist.value_or(QString());
    // The first track after watching starts is only remembered, and so is one that begins while
    // the island is open, so neither is announced late. Resuming the same track gives the same key
    // and no notice.
    if (m_lastTrack && *m_lastTrack != key && !m_island->isOpen()) {
        QStringList detail;
        for (const std::optional<QString>& part : {record->artist, record->appName})
            if (part && !part->isEmpty())
                detail.push_back(*part);
        IslandNotice notice;
        notice.kind = IslandNoticeKind::track;
        notice.symbol = QStringLiteral("music.note");
        notice.title = *record->title;
        notice.detail = detail.join(QStringLiteral(" · "));
        notice.seconds = 3.2;
        m_island->showNotice(notice, [island = m_island] {
            if (island)
                island->open(false, IslandTab::now);
        });
    }
    m_lastTrack = key;
}

} // namespace talvorn
