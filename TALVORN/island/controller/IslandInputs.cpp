/*
 * Turns a snapshot of the other tools' state into the list of activities the island can show.
 * activities() builds the list in priority order, arrangeActivities() then filters it and may
 * bring one kind to the front, and firstNewActivity() compares two lists to find what has
 * appeared. The functions keep no state between calls, so equal inputs give equal lists.
 */
#include "TALVORN/island/controller/IslandInputs.h"

#include "TALVORN/vocabulary/ElapsedTime.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace talvorn {

namespace {

// The first 40 user-perceived characters; a shorter text whole.
QString first40(const QString& text) {
    // Counts graphemes rather than UTF-16 units, so the cut can't split an emoji or a letter from
    // its combining accent. A text that ends before the 40th boundary, an empty one included,
    // comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int count = 0; count < 40; ++count) {
        if (finder.toNextBoundary() == -1)
            return text;
    }
    return text.left(finder.position());
}

IslandActivity make(IslandActivityKind kind, QString symbol, QString title, QString shortText, bool paused = false) {
    return IslandActivity{kind, std::move(symbol), std::move(title), std::move(shortText), paused};
}

} // namespace

QList<IslandActivity> IslandInputs::activities() const {
    using K = IslandActivityKind;
    // The order of the blocks below is the order of the list, so moving one changes its priority.
    QList<IslandActivity> list;
    if (recordingSeconds)
        list.push_back(make(K::recording, QStringLiteral("record.circle.fill"), QStringLiteral("Recording the screen"),
                            formatElapsedTime(*recordingSeconds)));
    if (agentWaiting)
        list.push_back(make(K::agent, QStringLiteral("exclamationmark.bubble.fill"),
                            *agentWaiting + QStringLiteral(" needs you"), QStringLiteral("Now")));
    // A muted microphone during a call changes this entry's symbol and title and sets its paused
    // flag, instead of adding an entry of its own.
    if (callName) {
        list.push_back(make(K::call, microphoneMuted ? QStringLiteral("mic.slash.fill") : QStringLiteral("phone.fill"),
                            QStringLiteral("In a call · ") + *callName +
                                (microphoneMuted ? QStringLiteral(" · muted") : QString()),
                            formatElapsedTime(callSeconds), microphoneMuted));
    }
    if (meeting) {
        // Zero and negative minutes both read as now; 5 gives "in 5 min" and the short text "5m".
        // The title is joined on outside arg(), so a "%1" within it stays as it is.
        const bool now = meeting->minutes <= 0;
        list.push_back(make(K::meeting, QStringLiteral("calendar"),
                            first40(meeting->title) +
                                (now ? QStringLiteral(" now") : QStringLiteral(" in %1 min").arg(meeting->minutes)),
                            now ? QStringLiteral("Now") : QStringLiteral("%1m").arg(meeting->minutes)));
    }
    if (download) {
        // A count of 0 or 1 shows the file's name; 3 gives "Downloading 3 files".
        list.push_back(make(K::download, QStringLiteral("arrow.down.circle.fill"),
                            download->count < 2 ? QStringLiteral("Downloading ") + first40(download->name)
                                                : QStringLiteral("Downloading %1 files").arg(download->count),
                            download->shortText));
    }
    if (timer)
        list.push_back(make(K::timer, QStringLiteral("timer"), timer->title, timer->shortText, timer->paused));
    // Listed only outside a call, since the call's entry already tells that the microphone is
    // muted.
    if (!callName && microphoneMuted)
        list.push_back(make(K::microphone, QStringLiteral("mic.slash.fill"), QStringLiteral("Microphone muted"),
                            QStringLiteral("Muted")));
    if (sequence) {
        list.push_back(make(K::sequence, QStringLiteral("doc.on.clipboard.fill"),
                            QStringLiteral("Paste Sequence · item %1 of %2").arg(sequence->item).arg(sequence->total),
                            QStringLiteral("%1/%2").arg(sequence->item).arg(sequence->total)));
    }
    // This test and the one at the end exclude each other, so music is listed once at most: here
    // while it plays, last once paused.
    if (nowPlaying && !nowPlayingPaused)
        list.push_back(make(K::nowPlaying, QStringLiteral("music.note"), *nowPlaying, QStringLiteral("♪")));
    if (cameraPreview)
        list.push_back(make(K::camera, QStringLiteral("video.fill"), QStringLiteral("Camera preview is on"),
                            QStringLiteral("On")));
    // The number of sessions alone decides whether this is listed; without a remaining time the
    // short text falls back to "On".
    if (awakeSessions > 0)
        list.push_back(make(K::awake, QStringLiteral("moon.fill"), QStringLiteral("Keeping this computer awake"),
                            awakeRemaining.value_or(QStringLiteral("On"))));
    if (profileName)
        list.push_back(make(K::profile, QStringLiteral("rectangle.stack.fill"),
                            QStringLiteral("Profile “") + *profileName + QStringLiteral("” is running"),
                            QStringLiteral("On")));
    if (dimming)
        list.push_back(make(K::dimming, QStringLiteral("sun.min.fill"), QStringLiteral("Displays dimmed in software"),
                            QStringLiteral("Dim")));
    if (nowPlaying && nowPlayingPaused)
        list.push_back(make(K::nowPlaying, QStringLiteral("music.note"), *nowPlaying, QStringLiteral("♪"), true));
    return list;
}

QList<IslandActivity> arrangeActivities(const QList<IslandActivity>& activities,
                                        const std::set<IslandActivityKind>& hidden,
                                        std::optional<IslandActivityKind> preferred) {
    QList<IslandActivity> kept;
    for (const IslandActivity& activity : activities) {
        if (!hidden.contains(activity.kind))
            kept.push_back(activity);
    }
    // Searches what is left after filtering, so a preferred kind that is also hidden changes
    // nothing.
    if (preferred) {
        // Starts at 1 because an entry already in front needs no move. The others keep their
        // order: recording, call, timer with timer preferred becomes timer, recording, call.
        for (qsizetype index = 1; index < kept.size(); ++index) {
            if (kept[index].kind == *preferred) {
                kept.move(index, 0);
                break;
            }
        }
    }
    return kept;
}

std::optional<IslandActivity> firstNewActivity(const QList<IslandActivity>& before, const QList<IslandActivity>& now) {
    // Only membership counts, so a mere reordering yields nothing new. With several new activities
    // the earliest in `now` wins, and an empty `before` gives the first of `now`.
    QSet<QString> known;
    for (const IslandActivity& activity : before)
        known.insert(activity.id());
    for (const IslandActivity& activity : now) {
        if (!known.contains(activity.id()))
            return activity;
    }
    return std::nullopt;
}

} // namespace talvorn
