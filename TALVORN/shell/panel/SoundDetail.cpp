/*
 * Shows the audio devices as selectable rows, with a mute choice and media commands below them.
 * Controller signals lead to rebuild(), which empties the column and creates the widgets anew, so
 * pointers from the row and choice lists hold only until the next rebuild. A click does not alter
 * the widgets: it asks a controller, and the display follows when that controller signals a
 * change. Media state changes are compared with m_shownPlaying first, to avoid needless rebuilds.
 */
#include "TALVORN/shell/panel/SoundDetail.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/media/MediaCommand.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "TALVORN/shell/panel/PanelRow.h"
#include "TALVORN/shell/panel/PanelSectionTitle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The tint PanelRow uses for the selected device's icon square and check mark.
const AdaptiveColor teal{QColor(0x0E8C80), QColor(0x0E8C80), QColor(0x0A7369), QColor(0x0A7369)};

// False without a controller, without a state or without a record, so the choice then reads
// "Play".
bool playing(const MediaControlsController* media) {
    const NowPlaying* record = media && media->state() ? media->state()->record() : nullptr;
    return record && record->isPlaying;
}

QString commandTitle(MediaCommand command, bool playing) {
    switch (command) {
    case MediaCommand::previous:
        return QStringLiteral("Back");
    case MediaCommand::playPause:
        return playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    case MediaCommand::next:
        return QStringLiteral("Next");
    }
    // Reached only for a value outside the cases above; with no default in the switch, a compiler
    // can warn when a command is added.
    return {};
}

} // namespace

SoundDetail::SoundDetail(AudioDeviceController& audio, MediaControlsController* media, QWidget* parent)
    : QWidget(parent)
    , m_audio(&audio)
    , m_media(media) {
    setObjectName(QStringLiteral("soundDetail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An inner layout of its own, so that rebuild() can empty it without removing the stretch
    // below.
    m_column = new QVBoxLayout;
    m_column->setSpacing(6);
    outer->addLayout(m_column);
    // Height the panel gives beyond the rows goes below them, not into bands between the lists.
    outer->addStretch(1);
    connect(&audio, &AudioDeviceController::changed, this, &SoundDetail::rebuild);
    if (MicrophoneMuteController* microphone = audio.microphone())
        connect(microphone, &MicrophoneMuteController::changed, this, &SoundDetail::rebuild);
    if (media) {
        connect(media, &MediaControlsController::enabledChanged, this, &SoundDetail::rebuild);
        connect(media, &MediaControlsController::messageChanged, this, &SoundDetail::rebuild);
        // Only a start or a pause changes what is shown: the play choice's word and symbol.
        connect(media, &MediaControlsController::stateChanged, this, [this] {
            // m_shownPlaying is the value rebuild() last stored. A new track that starts while
            // another plays compares true with true and leaves the widgets alone.
            if (playing(m_media) != m_shownPlaying)
                rebuild();
        });
    }
    // The signals cover later changes only, so the first content is built here.
    rebuild();
}

// The first match wins, and names are tested before the direction: "AirPods Pro" as an input gives
// "headphones", not "mic". Both texts are lower-cased first, so case does not matter.
QString SoundDetail::deviceSymbol(const AudioDeviceRecord& device, bool input) {
    const QString name = device.name.toLower();
    const QString transport = device.transport.toLower();
    for (const char* word : {"airpods", "headphone", "headset"})
        if (name.contains(QLatin1String(word)))
            return QStringLiteral("headphones");
    if (name.contains(QLatin1String("iphone")))
        return QStringLiteral("iphone");
    if (name.contains(QLatin1String("display")) || transport.contains(QLatin1String("displayport"))
        || transport.contains(QLatin1String("hdmi")))
        return QStringLiteral("display");
    if (input)
        return QStringLiteral("mic");
    // Only outputs get this far. A transport of "Built-in" contains "built" and gives the laptop;
    // Bluetooth and unrecognised transports end at the speaker.
    if (!transport.contains(QLatin1String("bluetooth")) && transport.contains(QLatin1String("built")))
        return QStringLiteral("laptopcomputer");
    return QStringLiteral("hifispeaker");
}

void SoundDetail::rebuild() {
    // A row's own click can lead here: the old rows go once the click is over.
    emptyLayout(m_column);
    // These point to widgets that were just removed, so they are cleared before the early return
    // below can leave them dangling.
    m_outputs.clear();
    m_inputs.clear();
    m_mediaChoices.clear();
    m_mute = nullptr;
    // The controller can be gone before this view; the QPointer is then null and the column stays
    // empty.
    if (!m_audio)
        return;
    AudioDeviceController& audio = *m_audio;
    // Without a snapshot one line of text stands in for both lists, but the controls below are
    // still built.
    if (!audio.snapshot()) {
        const bool reading = audio.availability() == AudioDeviceController::Availability::reading;
        m_column->addWidget(new KitText(reading ? QStringLiteral("Reading devices…") : QStringLiteral("Sound is unavailable."),
                                        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    } else {
        const AudioDeviceSnapshot& snapshot = *audio.snapshot();
        for (const AudioDeviceRole role : {AudioDeviceRole::output, AudioDeviceRole::input}) {
            const bool input = role == AudioDeviceRole::input;
            m_column->addWidget(new PanelSectionTitle(input ? QStringLiteral("Microphone") : QStringLiteral("Play sound on")));
            const std::optional<AudioRouteIdentity> current = snapshot.defaultOf(role);
            for (const AudioDeviceRecord& device : snapshot.devices) {
                // The roles are tested separately, so a device that serves both gets a row in each
                // list.
                if (!device.canServe(role))
                    continue;
                // Object ID and UID must both match. Without a current default no row is selected.
                const bool selected = current && current->objectID == device.objectID && current->uid == device.uid;
                // The click may come after the controller is gone, so the lambda holds a QPointer.
                // It also copies the device, since the snapshot that owns this record may have
                // been replaced by then.
                QPointer<AudioDeviceController> owner = m_audio;
                auto* row = new PanelRow(deviceSymbol(device, input), audioDeviceLabel(device, snapshot.devices), std::nullopt, selected, teal,
                                         [owner, device, role, selected] {
                                             // Asked again at the click: the read may have moved on.
                                             if (selected || !owner || !owner->canMakeDefault(device, role))
                                                 return;
                                             owner->applyPreferencesForConnected({{role, device}}, false);
                                         });
                row->setObjectName(device.uid);
                // The current default stays enabled although its click does nothing; another
                // device is enabled only if it could be made the default now.
                row->setEnabled(selected || audio.canMakeDefault(device, role));
                m_column->addWidget(row);
                (input ? m_inputs : m_outputs).push_back(row);
            }
        }
    }
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    MicrophoneMuteController* microphone = audio.microphone();
    // An unknown state counts as not muted: without a microphone controller, a state or a value in
    // it, the choice reads "Mute Mic".
    const bool muted = microphone && microphone->state() && microphone->state()->muted.value_or(false);
    QPointer<MicrophoneMuteController> mic(microphone);
    m_mute = new PanelChoice(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute Mic"),
                             muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"), muted,
                             KitSystemColors::red(), [mic] {
                                 // The enabled state dates from the last rebuild, so the
                                 // controller is asked again at the click.
                                 if (mic && mic->canToggleMute())
                                     mic->toggleMute();
                             });
    m_mute->setObjectName(QStringLiteral("soundDetailMute"));
    // Without a microphone controller the choice is still shown, but disabled.
    m_mute->setEnabled(microphone && microphone->canToggleMute());
    controls->addWidget(m_mute);
    if (m_media && m_media->isEnabled()) {
        QPointer<MediaControlsController> media = m_media;
        // Stored before the choices are made, so that their word and symbol and the later
        // comparison in the stateChanged handler use the same value.
        m_shownPlaying = playing(m_media);
        for (const MediaCommand command : allMediaCommands) {
            const QString symbol =
                command == MediaCommand::playPause ? playPauseSymbol(m_shownPlaying) : mediaCommandSymbol(command);
            auto* choice = new PanelChoice(commandTitle(command, m_shownPlaying), symbol, false, KitSystemColors::accent(),
                                           [media, command] {
                                               if (media)
                                                   media->requestCommand(command);
                                           });
            // Replaces the short visible word, such as "Back", for assistive technologies.
            choice->setAccessibleName(mediaCommandTitle(command));
            controls->addWidget(choice);
            m_mediaChoices.push_back(choice);
        }
    }
    m_column->addSpacing(4);
    m_column->addLayout(controls);
    // This does not depend on isEnabled(), so a message can show while the media commands are left
    // out.
    if (m_media && m_media->message())
        m_column->addWidget(new KitText(*m_media->message(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
}

} // namespace talvorn
