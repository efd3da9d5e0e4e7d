#pragma once

#include "TALVORN/vocabulary/AudioAppActivityRecord.h"
#include "platform/PlatformError.h"
#include "platform/audio/AudioSystem.h"
#include "platform/instances/RunningApplications.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {
class ApplicationIdentity;
} // namespace talvorn::platform

namespace talvorn {

// How the recording processes are named.
struct AudioAppNaming {
    // A process's desktop-file id; nothing when no installed application is it.
    std::function<std::optional<QString>(qint64 pid)> identify;
    // An installed application's name.
    std::function<std::optional<QString>(const QString& desktopId)> name;
    // The applications with a window or a desktop entry now, and a process's parent (0 when not
    // known): a helper process (a browser's sound process, a player started by a launcher) belongs to
    // the nearest of its ancestors that is one of them. Either empty: each process names itself.
    std::function<QList<platform::RunningApplication>()> running;
    std::function<qint64(qint64 pid)> parent;
};

// Whether an application key and an id another source gives (a media player's desktop entry) name the
// same application: vlc is vlc.desktop, in any case.
bool sameApplication(const QString& key, const QString& id);

// A process's parent as <procRoot>/<pid>/stat tells it; 0 when it cannot be read.
qint64 parentProcess(const QString& procRoot, qint64 pid);

// The running applications that take no part in audio, one entry per application id, sorted by name.
QList<AudioAppActivity> otherApplications(const QList<AudioAppActivity>& audio,
                                          const QList<platform::RunningApplication>& running, qint64 ownPid);

// The playing and recording streams as applications, sorted by name as people read it: our own
// process and streams without a process left out, the streams of one application merged into one
// entry. Names and ids the programs gave the server are shown only after the display-text rule of
// device names (control and format characters become spaces, 240 characters at most); an id that
// cannot serve as a key (too long, control characters) is not used.
QList<AudioAppActivity> audioAppActivity(const QList<platform::AudioSystem::InputUse>& uses,
                                         const QList<platform::AudioSystem::PlaybackStream>& streams,
                                         const AudioAppNaming& naming, qint64 ownPid);
// The recording streams alone.
QList<AudioAppActivity> audioAppActivity(const QList<platform::AudioSystem::InputUse>& uses,
                                         const AudioAppNaming& naming, qint64 ownPid);

// The same, asked of the sound server now. Blocks on the server and on /proc: never on the main
// thread. `identity` null names no application.
// `running` null: no owners are looked for.
AudioAppNaming audioAppNaming(const platform::ApplicationIdentity* identity,
                              const platform::RunningApplications* running = nullptr,
                              QString procRoot = QStringLiteral("/proc"));

// Every playing and recording application, asked of the sound server now; blocks like
// readAudioAppActivity. The streams read are handed back too (the per-app volume works on them).
struct AudioActivityReading {
    QList<AudioAppActivity> apps;
    QList<platform::AudioSystem::PlaybackStream> streams;
};
std::expected<AudioActivityReading, platform::PlatformError>
readAudioActivities(platform::AudioSystem& audio, const AudioAppNaming& naming, qint64 ownPid,
                    platform::AudioSystem::Timeout timeout = platform::AudioSystem::defaultTimeout);

std::expected<QList<AudioAppActivity>, platform::PlatformError>
readAudioAppActivity(platform::AudioSystem& audio, const platform::ApplicationIdentity* identity, qint64 ownPid,
                     platform::AudioSystem::Timeout timeout = platform::AudioSystem::defaultTimeout);

} // namespace talvorn
