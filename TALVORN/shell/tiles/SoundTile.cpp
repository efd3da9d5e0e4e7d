/*
 * Names the current sound output and offers a few others as chips that switch to them. The
 * constructor builds the header and an empty chip row once; refresh then renames the header and
 * refills the row whenever the audio controller reports a change. A chip's click asks the
 * controller to make its device the default output and doesn't touch the tile, which waits for the
 * next change to redraw.
 */
#include "TALVORN/shell/tiles/SoundTile.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QVBoxLayout>

namespace talvorn {

SoundTile::SoundTile(AudioDeviceController* audio, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_audio(audio)
    , m_compact(compact) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_header = new TileHeader(QStringLiteral("speaker.wave.2.fill"), DSCategory::devices, false, outputName(audio),
                              QStringLiteral("Output"));
    column->addWidget(m_header);
    m_chipRow = new QWidget;
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(5);
    column->addWidget(m_chipRow);
    column->addStretch(1);
    if (audio)
        connect(audio, &AudioDeviceController::changed, this, &SoundTile::refresh);
    refresh();
}

QString SoundTile::outputName(const AudioDeviceController* audio) {
    // The controller's one answer: a read that failed reads no further, and must not look as if it runs.
    if (!audio || !audio->snapshot())
        return audio && audio->availability() == AudioDeviceController::Availability::reading
                   ? QStringLiteral("Reading devices…")
                   : QStringLiteral("Sound Unavailable");
    return audio->snapshot()->routeName(audio->snapshot()->defaultOutput);
}

QList<AudioDeviceRecord> SoundTile::otherOutputs(const AudioDeviceSnapshot& snapshot) {
    QList<AudioDeviceRecord> others;
    // Without a default output nothing is left out, and every device that can serve as an output
    // is listed.
    const std::optional<AudioRouteIdentity>& current = snapshot.defaultOutput;
    for (const AudioDeviceRecord& device : snapshot.devices) {
        if (!device.canServe(AudioDeviceRole::output))
            continue;
        // Both the object ID and the uid must match. A device that shares just one of them with
        // the default still counts as another output.
        if (current && current->objectID == device.objectID && current->uid == device.uid)
            continue;
        others.push_back(device);
    }
    return others;
}

QString SoundTile::chipSymbol(const AudioDeviceRecord& device) {
    const QString name = device.name.toLower();
    const QString transport = device.transport.toLower();
    // The first match wins and lower case makes it ignore capitals. A Bluetooth device with
    // "Display" in its name therefore gets the headphones.
    if (name.contains(QLatin1String("airpods")) || name.contains(QLatin1String("headphone"))
        || transport.contains(QLatin1String("bluetooth")))
        return QStringLiteral("headphones");
    if (name.contains(QLatin1String("display")) || transport.contains(QLatin1String("displayport"))
        || transport.contains(QLatin1String("hdmi")))
        return QStringLiteral("display");
    return QStringLiteral("hifispeaker");
}

QString SoundTile::title() const {
    return outputName(m_audio);
}

void SoundTile::refresh() {
    const QString name = outputName(m_audio);
    m_header->setTitle(name);
    setAccessibleName(QStringLiteral("Sound output, ") + name);
    // A chip's own click can lead here: the old chips go once the click is over.
    m_chips.clear();
    emptyLayout(m_chipRow->layout());
    QList<AudioDeviceRecord> others;
    QList<AudioDeviceRecord> all;
    // Without a snapshot both lists stay empty, so the loop below doesn't run. That is what lets
    // it use m_audio without a test of its own.
    if (m_audio && m_audio->snapshot()) {
        others = otherOutputs(*m_audio->snapshot());
        all = m_audio->snapshot()->devices;
    }
    // With five other outputs the compact form shows two and the full form three; with one, both
    // show one.
    const qsizetype shown = std::min<qsizetype>(others.size(), m_compact ? 2 : 3);
    for (qsizetype i = 0; i < shown; ++i) {
        // A copy, because the click handler keeps the device after these lists are gone.
        const AudioDeviceRecord device = others[i];
        // The label is worked out against the snapshot's whole device list, the current output
        // included, and not just the devices that get a chip.
        const QString label = audioDeviceLabel(device, all);
        auto* chip = new DSChip(label, chipSymbol(device), false);
        chip->setOneShot(true);
        chip->setToolTip(QStringLiteral("Play sound through ") + label);
        chip->setEnabled(m_audio->canMakeDefault(device, AudioDeviceRole::output));
        connect(chip, &QAbstractButton::clicked, this, [this, device] {
            // Asked again at the click: the devices may have moved on since the chip was drawn.
            if (m_audio && m_audio->canMakeDefault(device, AudioDeviceRole::output))
                m_audio->applyPreferencesForConnected({{AudioDeviceRole::output, device}}, false);
        });
        m_chipRow->layout()->addWidget(chip);
        m_chips.push_back(chip);
    }
    // QLayout itself has no addStretch; the cast holds because the constructor gave the row a
    // QHBoxLayout. The stretch keeps the chips to the left.
    static_cast<QHBoxLayout*>(m_chipRow->layout())->addStretch(1);
    // A hidden row takes no room in the column, so the spacing around it goes too when there is no
    // other output.
    m_chipRow->setVisible(!m_chips.isEmpty());
}

} // namespace talvorn
