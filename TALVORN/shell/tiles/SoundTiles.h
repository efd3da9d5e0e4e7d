#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class AudioDeviceController;
class MicrophoneMuteController;

// The Sound control tile: the output that plays now and one-click chips for the next outputs (two in
// the compact form, three in the full one). Drawn again whenever the devices are read. Main thread only.
class SoundTile final : public QWidget {
    Q_OBJECT
public:
    SoundTile(AudioDeviceController* audio, bool compact, QWidget* parent = nullptr);

    // What the tile names as the output: the device, "Reading devices…" or "Sound Unavailable".
    QString outputName() const;

private:
    void refresh();

    QPointer<AudioDeviceController> m_audio;
    bool m_compact;
    QVBoxLayout* m_column;
};

// The Microphone control tile: whether the default input is muted, and the mute in one click (the
// whole compact tile, a chip in the full one).
class MicrophoneTile final : public QWidget {
    Q_OBJECT
public:
    MicrophoneTile(AudioDeviceController* audio, bool compact, QWidget* parent = nullptr);

    QString statusText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    MicrophoneMuteController* microphone() const;

    QPointer<AudioDeviceController> m_audio;
    bool m_compact;
    QVBoxLayout* m_column;
};

} // namespace talvorn
