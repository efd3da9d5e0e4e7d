#include "TALVORN/devices/audio/AudioAppActivity.h"

#include "platform/apps/ApplicationIdentity.h"

#include <QCollator>
#include <algorithm>

namespace talvorn {

QList<AudioAppActivity> audioAppActivity(const QList<platform::AudioSystem::InputUse>& uses,
                                         const AudioAppNaming& naming, qint64 ownPid) {
    QList<AudioAppActivity> apps;
    for (const platform::AudioSystem::InputUse& use : uses) {
        if (use.pid < 1 || use.pid == ownPid)
            continue;
        AudioAppActivity app;
        app.pid = qint32(use.pid);
        app.usingMicrophone = !use.corked && !use.fromMonitor;
        const std::optional<QString> desktopId = naming.identify ? naming.identify(use.pid) : std::nullopt;
        app.isApp = desktopId.has_value();
        if (desktopId)
            app.bundleID = *desktopId;
        else if (!use.applicationId.isEmpty())
            app.bundleID = use.applicationId;
        else
            app.bundleID = QStringLiteral("pid.%1").arg(use.pid);
        const std::optional<QString> installedName = desktopId && naming.name ? naming.name(*desktopId) : std::nullopt;
        if (installedName && !installedName->isEmpty())
            app.name = *installedName;
        else if (!use.applicationName.isEmpty())
            app.name = use.applicationName;
        else
            app.name = QStringLiteral("Process %1").arg(use.pid);
        const auto same = std::ranges::find(apps, app.bundleID, &AudioAppActivity::bundleID);
        if (same == apps.end()) {
            apps.push_back(app);
        } else {
            // One application recording twice (a call app's two streams) is one entry that uses the
            // microphone when either stream does.
            same->usingMicrophone = same->usingMicrophone || app.usingMicrophone;
        }
    }
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(apps, [&](const AudioAppActivity& a, const AudioAppActivity& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

std::expected<QList<AudioAppActivity>, platform::PlatformError>
readAudioAppActivity(platform::AudioSystem& audio, const platform::ApplicationIdentity* identity, qint64 ownPid,
                     platform::AudioSystem::Timeout timeout) {
    auto uses = audio.inputUses(timeout);
    if (!uses)
        return std::unexpected(uses.error());
    AudioAppNaming naming;
    if (identity) {
        naming.identify = [identity](qint64 pid) { return identity->identifyProcess(pid); };
        naming.name = [identity](const QString& id) { return identity->applicationName(id); };
    }
    return audioAppActivity(*uses, naming, ownPid);
}

} // namespace talvorn
