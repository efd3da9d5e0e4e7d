/*
 * Wires the media controls into the application model: it builds one controller from the
 * platform's services, applies the starting on/off state, then registers a row through which later
 * module switches reach that controller. Player lookup, icons, names and launching go through
 * callbacks over the platform's application identity, which they hold as a raw pointer, so it must
 * outlive them.
 */
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/MediaKeySender.h"
#include "TALVORN/devices/media/NowPlayingHelperRun.h"
#include "TALVORN/devices/media/NowPlayingStream.h"
#include "TALVORN/devices/media/SystemNowPlayingReader.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/mediakeys/MediaKeys.h"

#include <QFileInfo>
#include <QProcess>

namespace talvorn {

namespace {

// A player's application by its desktop-file id, as MPRIS names it ("vlc") or in another letter case
// ("Spotify"); the entry's own id is the location.
MediaControlsController::Applications mediaApplications(platform::ApplicationIdentity* identity) {
    MediaControlsController::Applications applications;
    // With no identity service the callbacks stay unset.
    if (!identity)
        return applications;
    applications.locate = [identity](const QString& bundleID) -> std::optional<QString> {
        // The exact spelling goes first; "Spotify" becomes "spotify" only when the former has no
        // name.
        for (const QString& id : {bundleID, bundleID.toLower()})
            if (identity->applicationName(id))
                return id;
        return std::nullopt;
    };
    applications.icon = [identity](const QString& location) {
        const std::optional<QString> icon = identity->applicationIcon(location);
        if (!icon)
            return QIcon();
        // An absolute path is loaded as an image file, while a bare name such as "vlc" is looked
        // up in the icon theme.
        return QFileInfo(*icon).isAbsolute() ? QIcon(*icon) : QIcon::fromTheme(*icon);
    };
    applications.displayName = [identity](const QString& location) { return identity->applicationName(location); };
    applications.launch = [identity](const QString& location) {
        const std::optional<QStringList> command = identity->launchCommand(location);
        // The emptiness test must precede first(), which needs an element. The list {"vlc",
        // "--fullscreen"} runs vlc with one argument.
        return command && !command->isEmpty() &&
               QProcess::startDetached(command->first(), command->mid(1), identity->launchFolder(location).value_or(QString()));
    };
    return applications;
}

} // namespace

void AppModel::startMedia(bool enabled) {
    const QString helper = NowPlayingHelperRun::defaultProgram();
    MediaControlsController::Dependencies dependencies{
        *m_settingsStore.defaults(),
        true,
        std::make_unique<NowPlayingStream>(helper),
        m_platform.mediaKeys ? std::make_unique<MediaKeySender>(*m_platform.mediaKeys) : nullptr,
        std::make_unique<SystemNowPlayingReader>(helper, NowPlayingHelperRun::defaultTimeLimitMs,
                                                 SystemNowPlayingReader::Runs::kept),
        mediaApplications(m_platform.applicationIdentity.get()),
    };
    dependencies.lyrics = std::make_unique<LyricsController>(LyricsController::Dependencies{*m_settingsStore.defaults()});
    dependencies.spotify = std::make_unique<SpotifyQueueController>(
        SpotifyQueueController::Dependencies{*m_settingsStore.defaults(), m_platform.keychain.get()});
    // The dependencies are moved from here, so lyrics and spotify have to be set before this.
    m_media = std::make_unique<MediaControlsController>(std::move(dependencies));
    m_media->setEnabled(enabled);
    // The row keeps a raw pointer, so replacing m_media would leave it dangling.
    m_moduleControllers.push_back(ModuleControllerRow{
        TalvornModule::audioDevices, [media = m_media.get()](bool on) { media->setEnabled(on); }, {}});
}

} // namespace talvorn
