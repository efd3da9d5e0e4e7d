#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QList>
#include <optional>
#include <set>

namespace talvorn {

struct IslandTimer {
    QString title;
    QString shortText;
    bool paused = false;
    friend bool operator==(const IslandTimer&, const IslandTimer&) = default;
};

struct IslandMeeting {
    QString title;
    // Minutes until it starts.
    int minutes = 0;
    friend bool operator==(const IslandMeeting&, const IslandMeeting&) = default;
};

struct IslandDownload {
    QString name;
    QString shortText;
    int count = 0;
    friend bool operator==(const IslandDownload&, const IslandDownload&) = default;
};

// Where a running Paste Sequence stands.
struct IslandSequencePosition {
    int item = 0;
    int total = 0;
    friend bool operator==(const IslandSequencePosition&, const IslandSequencePosition&) = default;
};

// The other tools' state from which the island's activity list is derived.
struct IslandInputs {
    std::optional<double> recordingSeconds;
    std::optional<QString> agentWaiting;
    bool microphoneMuted = false;
    std::optional<IslandSequencePosition> sequence;
    bool cameraPreview = false;
    std::optional<IslandTimer> timer;
    std::optional<IslandMeeting> meeting;
    std::optional<QString> callName;
    double callSeconds = 0;
    std::optional<IslandDownload> download;
    int awakeSessions = 0;
    std::optional<QString> awakeRemaining;
    std::optional<QString> nowPlaying;
    bool nowPlayingPaused = false;
    std::optional<QString> profileName;
    bool dimming = false;

    // In the island's fixed order; paused music last.
    QList<IslandActivity> activities() const;

    friend bool operator==(const IslandInputs&, const IslandInputs&) = default;
};

// The hidden kinds left out, and the preferred kind, when listed, moved to the front.
QList<IslandActivity> arrangeActivities(const QList<IslandActivity>& activities,
                                        const std::set<IslandActivityKind>& hidden,
                                        std::optional<IslandActivityKind> preferred);

// The first activity of `now` whose kind `before` lacks.
std::optional<IslandActivity> firstNewActivity(const QList<IslandActivity>& before, const QList<IslandActivity>& now);

} // namespace talvorn
