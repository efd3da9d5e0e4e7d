#include "TALVORN/devices/audio/AudioAppActivity.h"

#include "TALVORN/devices/audio/AudioDeviceSnapshot.h"
#include "platform/apps/ApplicationIdentity.h"

#include <QCollator>
#include <algorithm>

namespace talvorn {

namespace {

// What the server tells of one stream, whichever way it runs.
struct StreamFacts {
    qint64 pid = 0;
    QString applicationName;
    QString applicationId;
    bool corked = false;
    bool fromMonitor = false;
};

AudioAppActivity activityOf(const StreamFacts& facts, const AudioAppNaming& naming) {
    AudioAppActivity app;
    app.pid = qint32(facts.pid);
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
    if (app.name.trimmed().isEmpty())
        app.name = processName;
    return app;
}

} // namespace

QList<AudioAppActivity> audioAppActivity(const QList<platform::AudioSystem::InputUse>& uses,
                                         const QList<platform::AudioSystem::PlaybackStream>& streams,
                                         const AudioAppNaming& naming, qint64 ownPid) {
    QList<AudioAppActivity> apps;
    const auto add = [&](const StreamFacts& facts, std::optional<quint32> playback) {
        if (facts.pid < 1 || facts.pid == ownPid)
            return;
        AudioAppActivity app = activityOf(facts, naming);
        if (playback) {
            app.objectIDs.push_back(*playback);
            app.playing = !facts.corked;
        } else {
            app.usingMicrophone = !facts.corked && !facts.fromMonitor;
        }
        const auto same = std::ranges::find(apps, app.bundleID, &AudioAppActivity::bundleID);
        if (same == apps.end()) {
            apps.push_back(app);
            return;
        }
        // One application with several streams (a browser's tabs, a call app's two directions) is one
        // entry that plays or records when any of its streams does.
        same->objectIDs.append(app.objectIDs);
        same->playing = same->playing || app.playing;
        same->usingMicrophone = same->usingMicrophone || app.usingMicrophone;
    };
    for (const platform::AudioSystem::PlaybackStream& stream : streams)
        add({stream.pid, stream.applicationName, stream.applicationId, stream.corked, false}, stream.index);
    for (const platform::AudioSystem::InputUse& use : uses)
        add({use.pid, use.applicationName, use.applicationId, use.corked, use.fromMonitor}, std::nullopt);
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(apps, [&](const AudioAppActivity& a, const AudioAppActivity& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

QList<AudioAppActivity> audioAppActivity(const QList<platform::AudioSystem::InputUse>& uses,
                                         const AudioAppNaming& naming, qint64 ownPid) {
    return audioAppActivity(uses, {}, naming, ownPid);
}

AudioAppNaming audioAppNaming(const platform::ApplicationIdentity* identity) {
    AudioAppNaming naming;
    if (identity) {
        naming.identify = [identity](qint64 pid) { return identity->identifyProcess(pid); };
        naming.name = [identity](const QString& id) { return identity->applicationName(id); };
    }
    return naming;
}

std::expected<AudioActivityReading, platform::PlatformError>
readAudioActivities(platform::AudioSystem& audio, const AudioAppNaming& naming, qint64 ownPid,
                    platform::AudioSystem::Timeout timeout) {
    auto streams = audio.playbackStreams(timeout);
    if (!streams)
        return std::unexpected(streams.error());
    auto uses = audio.inputUses(timeout);
    if (!uses)
        return std::unexpected(uses.error());
    return AudioActivityReading{audioAppActivity(*uses, *streams, naming, ownPid), std::move(*streams)};
}

std::expected<QList<AudioAppActivity>, platform::PlatformError>
readAudioAppActivity(platform::AudioSystem& audio, const platform::ApplicationIdentity* identity, qint64 ownPid,
                     platform::AudioSystem::Timeout timeout) {
    auto uses = audio.inputUses(timeout);
    if (!uses)
        return std::unexpected(uses.error());
    return audioAppActivity(*uses, audioAppNaming(identity), ownPid);
}

} // namespace talvorn
