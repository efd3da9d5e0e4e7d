#pragma once

#include <QPointer>
#include <QWidget>

namespace talvorn {

class AudioDeviceController;
class DSChip;
class TileHeader;
struct AudioDeviceRecord;
struct AudioDeviceSnapshot;

// The Sound control tile: the output sound plays on now and, one click away, the other outputs. Holds
// no state: it is drawn again whenever the devices controller publishes. Main thread only.
class SoundTile final : public QWidget {
    Q_OBJECT
public:
    // `audio` may be null (no sound server): the tile then reads "Sound Unavailable".
    SoundTile(AudioDeviceController* audio, bool compact, QWidget* parent = nullptr);

    // "Reading devices…", "Sound Unavailable" or the default output's name.
    static QString outputName(const AudioDeviceController* audio);
    // The live outputs other than the default, in the read's order.
    static QList<AudioDeviceRecord> otherOutputs(const AudioDeviceSnapshot& snapshot);
    // The chip symbol: headphones, a display or a speaker.
    static QString chipSymbol(const AudioDeviceRecord& device);
    QList<DSChip*> chips() const { return m_chips; }
    QString title() const;

private:
    void refresh();

    QPointer<AudioDeviceController> m_audio;
    bool m_compact;
    TileHeader* m_header = nullptr;
    QWidget* m_chipRow = nullptr;
    QList<DSChip*> m_chips;
};

} // namespace talvorn
