/*
 * Draws two audio tiles, one for the sound output and one for the microphone, by building their
 * contents anew at every change. Each tile keeps one column layout for life, and its refresh
 * empties that column and fills it from the controller's current state. Child widgets last until
 * the next refresh, so no pointers to them are kept. Clicks go to the controllers, whose changed
 * signals bring the tiles back to refresh.
 */
#include "TALVORN/shell/tiles/SoundTiles.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The chips' symbol: headphones, a display, else a speaker.
QString chipSymbol(const AudioDeviceRecord& device) {
    const QString name = device.name.toLower();
    const QString transport = device.transport.toLower();
    // The order matters when several words match: a device named "Display Audio" on a Bluetooth
    // transport gets the headphones, as this test comes before the one for displays.
    if (name.contains(QLatin1String("airpods")) || name.contains(QLatin1String("headphone")) ||
        transport.contains(QLatin1String("bluetooth")))
        return QStringLiteral("headphones");
    if (name.contains(QLatin1String("display")) || transport.contains(QLatin1String("displayport")) ||
        transport.contains(QLatin1String("hdmi")))
        return QStringLiteral("display");
    return QStringLiteral("hifispeaker");
}

// Creating the layout with the tile as parent installs it there. Both constructors call this once,
// in their initialiser lists, so m_column is ready before the first refresh.
QVBoxLayout* tileColumn(QWidget* tile) {
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return column;
}

} // namespace

SoundTile::SoundTile(AudioDeviceController* audio, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_audio(audio)
    , m_compact(compact)
    , m_column(tileColumn(this)) {
    if (audio)
        connect(audio, &AudioDeviceController::changed, this, &SoundTile::refresh);
    refresh();
}

QString SoundTile::outputName() const {
    // Without a snapshot the text depends on whether the controller is enabled: enabled means a
    // read is still awaited, anything else is unavailable.
    if (!m_audio || !m_audio->snapshot())
        return m_audio && m_audio->isEnabled() ? QStringLiteral("Reading devices…") : QStringLiteral("Sound Unavailable");
    return m_audio->snapshot()->routeName(m_audio->snapshot()->defaultOutput);
}

void SoundTile::refresh() {
    // Has to come before anything is added, or the new header would land below the old contents.
    emptyLayout(m_column);
    const QString name = outputName();
    setAccessibleName(QStringLiteral("Sound output, ") + name);
    m_column->addWidget(new TileHeader(QStringLiteral("speaker.wave.2.fill"), DSCategory::devices, false, name,
                                       QStringLiteral("Output")));
    QList<AudioDeviceRecord> others;
    if (m_audio && m_audio->snapshot()) {
        const AudioDeviceSnapshot& snapshot = *m_audio->snapshot();
        for (const AudioDeviceRecord& device : snapshot.devices) {
            // The default is recognised by object ID and uid together. Without a default output
            // this is false for every device, and all the outputs are offered.
            const bool isDefault = snapshot.defaultOutput && snapshot.defaultOutput->objectID == device.objectID &&
                                   snapshot.defaultOutput->uid == device.uid;
            if (device.canServe(AudioDeviceRole::output) && !isDefault)
                others.push_back(device);
        }
    }
    // No row is made for an empty list, so the column gets no extra spacing under the header.
    if (!others.isEmpty()) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(DSChip::itemSpacing);
        // mid stops at the end of the list: of five outputs the compact form takes two and the
        // full form three, and a single one is taken as it is.
        for (const AudioDeviceRecord& device : others.mid(0, m_compact ? 2 : 3)) {
            auto* chip = new DSChip(device.name, chipSymbol(device), false);
            // Named by uid rather than by device name, since two devices can carry the same name.
            chip->setObjectName(QStringLiteral("soundChip-") + device.uid);
            chip->setToolTip(QStringLiteral("Play sound through ") + device.name);
            // m_audio needs no test here: the list has entries only if the controller and its
            // snapshot were there above.
            chip->setEnabled(m_audio->canMakeDefault(device, AudioDeviceRole::output));
            // The handler owns a copy of the device, as the list it came from is gone when refresh
            // returns. The captured pointer is guarded and turns null if the controller is
            // destroyed.
            connect(chip, &QAbstractButton::clicked, this, [audio = m_audio, device] {
                // Asked again at the click, because the device may have become unusable after the
                // chip was enabled.
                if (audio && audio->canMakeDefault(device, AudioDeviceRole::output))
                    audio->applyPreferencesForConnected({{AudioDeviceRole::output, device}}, false);
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        m_column->addLayout(chips);
    }
    m_column->addStretch(1);
}

MicrophoneTile::MicrophoneTile(AudioDeviceController* audio, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_audio(audio)
    , m_compact(compact)
    , m_column(tileColumn(this)) {
    // Two sources are followed: the audio controller and, if there is one at this point, its mute
    // controller, which has a changed signal of its own.
    if (audio) {
        connect(audio, &AudioDeviceController::changed, this, &MicrophoneTile::refresh);
        if (audio->microphone())
            connect(audio->microphone(), &MicrophoneMuteController::changed, this, &MicrophoneTile::refresh);
    }
    refresh();
}

MicrophoneMuteController* MicrophoneTile::microphone() const {
    return m_audio ? m_audio->microphone() : nullptr;
}

QString MicrophoneTile::statusText() const {
    const MicrophoneMuteController* mic = microphone();
    // These tests come first because the state is dereferenced right below them.
    if (!m_audio || !m_audio->isEnabled() || !mic || !mic->state())
        return m_compact ? QStringLiteral("Mic Unavailable") : QStringLiteral("Unavailable");
    const MicrophoneMuteState& state = *mic->state();
    // state.muted asks whether the value is known, *state.muted what it is. Both a known value and
    // a writable one are needed for "On" or "Muted"; a state with muted set but not writable falls
    // through to "Can't Mute".
    if (state.writable && state.muted)
        return *state.muted ? (m_compact ? QStringLiteral("Mic Muted") : QStringLiteral("Muted"))
                            : (m_compact ? QStringLiteral("Mic On") : QStringLiteral("On"));
    return m_compact ? QStringLiteral("Can't Mute") : QStringLiteral("This microphone can't be muted");
}

// Acts on release, and only inside the tile, so a press can still be called off by dragging away.
// Qt sends no mouse events to a disabled widget, so the setEnabled call in refresh also decides
// whether a click gets here.
void MicrophoneTile::mouseReleaseEvent(QMouseEvent* event) {
    // The compact tile is one button.
    if (m_compact && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (MicrophoneMuteController* mic = microphone())
            mic->toggleMute();
        // Returns without the base class, whose handler would ignore the event and let it go on to
        // the parent.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MicrophoneTile::refresh() {
    emptyLayout(m_column);
    const MicrophoneMuteController* mic = microphone();
    const bool muted = mic && mic->state() && mic->state()->muted.value_or(false);
    const bool canToggle = mic && mic->canToggleMute();
    const QString status = statusText();
    // While the mute can't be toggled the tooltip repeats the status, which tells why; otherwise
    // it says what a click does.
    const QString help = !canToggle ? status : muted ? QStringLiteral("Unmute the microphone") : QStringLiteral("Mute the microphone");
    const QString symbol = muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
    setAccessibleName(QStringLiteral("Microphone, ") + status);
    setToolTip(help);
    if (m_compact) {
        // In the compact form the tile itself is disabled, since it takes the click. The full form
        // disables just its chip and leaves the tile enabled.
        setEnabled(canToggle);
        setCursor(canToggle ? Qt::PointingHandCursor : Qt::ArrowCursor);
        m_column->addWidget(new DSIconBadge(symbol, DSCategory::devices, muted, 28));
        m_column->addStretch(1);
        auto* text = new KitText(status, KitFont::make(11, QFont::Medium), KitSystemColors::label());
        text->setObjectName(QStringLiteral("microphoneTileStatus"));
        text->setMaxLines(1);
        m_column->addWidget(text);
        return;
    }
    // The header shows the state and the chip the action. While muted, the header has the slashed
    // microphone and the chip reads "Unmute" with the plain one.
    m_column->addWidget(new TileHeader(symbol, DSCategory::devices, muted, QStringLiteral("Microphone"), status));
    auto* chip = new DSChip(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
                            muted ? QStringLiteral("mic") : QStringLiteral("mic.slash"), false);
    chip->setObjectName(QStringLiteral("microphoneTileChip"));
    chip->setEnabled(canToggle);
    chip->setToolTip(help);
    // Passing this as context ends the connection with the tile. The microphone is looked up at
    // the click and not captured, so the handler uses whichever one the controller has then.
    connect(chip, &QAbstractButton::clicked, this, [audio = m_audio] {
        if (audio && audio->microphone())
            audio->microphone()->toggleMute();
    });
    auto* chips = new QHBoxLayout;
    chips->addWidget(chip);
    chips->addStretch(1);
    m_column->addLayout(chips);
    m_column->addStretch(1);
}

} // namespace talvorn
