/*
 * Turns the sound server's playback streams and input uses into one entry per application, sorted
 * by name. Each stream is reduced to StreamFacts, its process is followed up the process tree to a
 * running application, and entries with the same bundleID are merged. Streams of our own process
 * and of those it started are dropped. What is known about processes comes through the callbacks
 * in AudioAppNaming, each of which may be empty. The read functions fetch the lists and pass a
 * server error on unchanged.
 */
#include "TALVORN/devices/audio/AudioAppActivity.h"

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "platform/apps/ApplicationIdentity.h"

#include <QCollator>
#include <QFile>
#include <QHash>
#include <algorithm>

namespace talvorn {

namespace {

// What the server tells of one stream, whichever way it runs.
struct StreamFacts {
    qint64 pid = 0;
    QString applicationName;
    QString applicationId;
    // A corked stream is paused: it still gets an entry but counts neither as playing nor as
    // recording.
    bool corked = false;
    // Playback streams pass false. Input taken from a monitor is sound being played, so it does
    // not count as microphone use.
    bool fromMonitor = false;
};

// How far up the process tree an owner is looked for.
constexpr int maxAncestors = 16;

// Tests the process itself first, then up to 16 ancestors, and the nearest match wins. The climb
// ends at pid 1, an ancestor of nearly everything, and at 0, which stands for an unknown parent.
// The step limit ends it even if the parents reported form a loop.
const platform::RunningApplication* ownerOf(qint64 pid, const QHash<qint64, const platform::RunningApplication*>& apps,
                                            const AudioAppNaming& naming) {
    for (int step = 0; pid > 1 && step <= maxAncestors; ++step) {
        if (const auto found = apps.constFind(pid); found != apps.cend())
            return *found;
        if (!naming.parent)
            return nullptr;
        pid = naming.parent(pid);
    }
    return nullptr;
}

// Whether `pid` is a process we started (directly or further down).
bool startedBy(qint64 pid, qint64 ownPid, const AudioAppNaming& naming) {
    // The process itself is not compared, so the caller checks for ownPid separately. Without a
    // parent callback the answer is false.
    for (int step = 0; pid > 1 && step <= maxAncestors && naming.parent; ++step) {
        pid = naming.parent(pid);
        if (pid == ownPid)
            return true;
    }
    return false;
}

// Numeric mode puts "Player 2" before "Player 10". The stable sort leaves entries with equal names
// in the order they were found.
void sortByName(QList<AudioAppActivity>& apps) {
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(apps, [&](const AudioAppActivity& a, const AudioAppActivity& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

// An owner with an identifier gives the entry its pid, id and name, so a helper process appears as
// its application. An owner without one is ignored, and the process is described by itself.
AudioAppActivity activityOf(const StreamFacts& facts, const AudioAppNaming& naming,
                            const platform::RunningApplication* owner) {
    AudioAppActivity app;
    if (owner && !owner->identifier.isEmpty()) {
        app.pid = qint32(owner->pid);
        app.isApp = true;
        app.bundleID = owner->identifier;
        app.name = audioDisplayText(owner->name.trimmed().isEmpty() ? owner->identifier : owner->name.trimmed(),
                                    QStringLiteral("Process %1").arg(owner->pid));
        return app;
    }
    app.pid = qint32(facts.pid);
    // The key is the desktop id if there is one, else a usable id the program gave the server,
    // else one made from the pid: process 4242 becomes "pid.4242". Only the desktop id makes it an
    // app on this path.
    const std::optional<QString> desktopId = naming.identify ? naming.identify(facts.pid) : std::nullopt;
    app.isApp = desktopId.has_value();
    const QString pidKey = QStringLiteral("pid.%1").arg(facts.pid);
    if (desktopId)
        app.bundleID = *desktopId;
    else if (!facts.applicationId.isEmpty() && audioIdentityUsable(facts.applicationId))
        app.bundleID = audioDisplayText(facts.applicationId, pidKey);
    else
        app.bundleID = pidKey;
    const std::optional<QString> installedName = desktopId && naming.name ? naming.name(*desktopId) : std::nullopt;
    const QString processName = QStringLiteral("Process %1").arg(facts.pid);
    if (installedName && !installedName->isEmpty())
        app.name = audioDisplayText(*installedName, processName);
    else
        app.name = audioDisplayText(facts.applicationName.trimmed(), processName);
    // A name that is blank even after the display-text rule would leave an empty row, so the
    // process number is shown instead.
    if (app.name.trimmed().isEmpty())
        app.name = processName;
    return app;
}

// Our own desktop-file id as the running applications know it; empty when they do not list us.
QString ownIdentifier(const QList<platform::RunningApplication>& running, qint64 ownPid) {
    const auto own = std::ranges::find(running, ownPid, &platform::RunningApplication::pid);
    return own == running.end() ? QString() : own->identifier;
}

} // namespace

QList<AudioAppActivity> audioAppActivity(const QList<platform::AudioSystem::InputUse>& uses,
                                         const QList<platform::AudioSystem::PlaybackStream>& streams,
                                         const AudioAppNaming& naming, qint64 ownPid) {
    QList<AudioAppActivity> apps;
    const QList<platform::RunningApplication> running = naming.running ? naming.running() : QList<platform::RunningApplication>();
    // Holds pointers into `running`, which must therefore stay alive and unchanged until the
    // streams are handled.
    QHash<qint64, const platform::RunningApplication*> byPid;
    for (const platform::RunningApplication& r : running) {
        if (!r.terminated && r.pid != ownPid)
            byPid.insert(r.pid, &r);
    }
    // Taken from the full list, since byPid leaves our own process out.
    const QString own = ownIdentifier(running, ownPid);
    const auto add = [&](const StreamFacts& facts, std::optional<quint32> playback) {
        if (facts.pid < 1 || facts.pid == ownPid || startedBy(facts.pid, ownPid, naming))
            return;
        AudioAppActivity app = activityOf(facts, naming, ownerOf(facts.pid, byPid, naming));
        // A process of ours (a helper TALVORN started, another of its windows) is TALVORN, which the
        // mixer never lists: its own sounds are not the user's applications.
        if (!own.isEmpty() && app.bundleID == own)
            return;
        // Playback passes its stream index and input passes none, so objectIDs holds playback
        // streams alone. A paused stream's index is kept as well.
        if (playback) {
            app.objectIDs.push_back(*playback);
            app.playing = !facts.corked;
        } else {
            app.usingMicrophone = !facts.corked && !facts.fromMonitor;
        }
        // Processes without any id have different pid keys and so stay separate entries.
        const auto same = std::ranges::find(apps, app.bundleID, &AudioAppActivity::bundleID);
        if (same == apps.end()) {
            apps.push_back(app);
            return;
        }
        // One application with several streams (a browser's tabs, a call app's two directions) is one
        // entry that plays or records when any of its streams does.
        same->objectIDs.append(app.objectIDs);
        // The first stream found decides pid, name and isApp; later ones add to the indexes and
        // flags. A call app with playback stream 7 and a live microphone input ends as one entry
        // with index 7 and both flags set.
        same->playing = same->playing || app.playing;
        same->usingMicrophone = same->usingMicrophone || app.usingMicrophone;
    };
    // Playback goes first, so an application that does both takes its pid from a playback stream.
    for (const platform::AudioSystem::PlaybackStream& stream : streams)
        add({stream.pid, stream.applicationName, stream.applicationId, stream.corked, false}, stream.index);
    for (const platform::AudioSystem::InputUse& use : uses)
        add({use.pid, use.applicationName, use.applicationId, use.corked, use.fromMonitor}, std::nullopt);
    sortByName(apps);
    return apps;
}

// The ending is removed when written in lower case, 8 characters with its dot; the rest is
// compared without regard to case. "VLC.desktop" and "vlc" match.
bool sameApplication(const QString& key, const QString& id) {
    const auto bare = [](QStringView name) {
        return name.endsWith(QLatin1String(".desktop")) ? name.chopped(8) : name;
    };
    return bare(key).compare(bare(id), Qt::CaseInsensitive) == 0;
}

qint64 parentProcess(const QString& procRoot, qint64 pid) {
    QFile file(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.read(4096);
    // "pid (comm) state ppid …": the command may hold spaces and parentheses itself.
    const qsizetype close = stat.lastIndexOf(')');
    // Counting starts after the last closing parenthesis. For "812 (my (odd) app) S 640 1" the
    // fields are S, 640 and 1, so the parent is 640. Text without a parenthesis, or a field that
    // is not a number, gives 0.
    const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : stat.mid(close + 1).simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// Leaves out our own application both by pid and by id, since a second process may share the id.
// The search in `others` keeps the first process of each id. Ids are compared exactly with the
// audio entries here, not through sameApplication.
QList<AudioAppActivity> otherApplications(const QList<AudioAppActivity>& audio,
                                          const QList<platform::RunningApplication>& running, qint64 ownPid) {
    QList<AudioAppActivity> others;
    const QString own = ownIdentifier(running, ownPid);
    for (const platform::RunningApplication& r : running) {
        if (r.terminated || r.pid == ownPid || r.identifier.isEmpty() || r.identifier == own ||
            !audioIdentityUsable(r.identifier) ||
            std::ranges::find(audio, r.identifier, &AudioAppActivity::bundleID) != audio.end() ||
            std::ranges::find(others, r.identifier, &AudioAppActivity::bundleID) != others.end())
            continue;
        AudioAppActivity app;
        app.pid = qint32(r.pid);
        app.bundleID = r.identifier;
        app.name = audioDisplayText(r.name.trimmed().isEmpty() ? r.identifier : r.name.trimmed(), r.identifier);
        app.isApp = true;
        others.push_back(app);
    }
    sortByName(others);
    return others;
}

// With no playback streams given, no entry is marked as playing.
QList<AudioAppActivity> audioAppActivity(const QList<platform::AudioSystem::InputUse>& uses,
                                         const AudioAppNaming& naming, qint64 ownPid) {
    return audioAppActivity(uses, {}, naming, ownPid);
}

// The callbacks keep the plain pointers, so both objects must outlive the returned naming. The
// parent callback is set along with `running`; without it neither owners nor processes we started
// can be found through the tree.
AudioAppNaming audioAppNaming(const platform::ApplicationIdentity* identity,
                              const platform::RunningApplications* running, QString procRoot) {
    AudioAppNaming naming;
    if (running) {
        naming.running = [running] { return running->all(); };
        naming.parent = [procRoot = std::move(procRoot)](qint64 pid) { return parentProcess(procRoot, pid); };
    }
    if (identity) {
        naming.identify = [identity](qint64 pid) { return identity->identifyProcess(pid); };
        naming.name = [identity](const QString& id) { return identity->applicationName(id); };
    }
    return naming;
}

// The two lists come from separate requests, each given the whole timeout, and a failure of either
// gives no reading at all.
std::expected<AudioActivityReading, platform::PlatformError>
readAudioActivities(platform::AudioSystem& audio, const AudioAppNaming& naming, qint64 ownPid,
                    platform::AudioSystem::Timeout timeout) {
    auto streams = audio.playbackStreams(timeout);
    if (!streams)
        return std::unexpected(streams.error());
    auto uses = audio.inputUses(timeout);
    if (!uses)
        return std::unexpected(uses.error());
    // Braced initialisers are evaluated from left to right, so the streams are read for the
    // entries before they are moved into the result. Swapping the two members would break this.
    return AudioActivityReading{audioAppActivity(*uses, *streams, naming, ownPid), std::move(*streams)};
}

// The naming is built without running applications, so each process stands for itself and helpers
// are not traced to an owner.
std::expected<QList<AudioAppActivity>, platform::PlatformError>
readAudioAppActivity(platform::AudioSystem& audio, const platform::ApplicationIdentity* identity, qint64 ownPid,
                     platform::AudioSystem::Timeout timeout) {
    auto uses = audio.inputUses(timeout);
    if (!uses)
        return std::unexpected(uses.error());
    return audioAppActivity(*uses, audioAppNaming(identity), ownPid);
}

} // namespace talvorn
