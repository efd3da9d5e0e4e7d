#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class AudioDeviceController;
class MediaControlsController;
class PanelChoice;
class PanelRow;
struct AudioDeviceRecord;

// The detail under the panel's Sound and Microphone tiles: the default output and input one click
// away, the microphone's mute and the three media commands. Keeps nothing: it is drawn again whenever
// one of its controllers publishes. Main thread only.
class SoundDetail final : public QWidget {
    Q_OBJECT
public:
    // `media` may be null: no media commands.
    SoundDetail(AudioDeviceController& audio, MediaControlsController* media, QWidget* parent = nullptr);

    // A device row's symbol, as an input or an output.
    static QString deviceSymbol(const AudioDeviceRecord& device, bool input);
    QList<PanelRow*> outputRows() const { return m_outputs; }
    QList<PanelRow*> inputRows() const { return m_inputs; }
    PanelChoice* muteChoice() const { return m_mute; }
    QList<PanelChoice*> mediaChoices() const { return m_mediaChoices; }

private:
    void rebuild();

    QPointer<AudioDeviceController> m_audio;
    QPointer<MediaControlsController> m_media;
    QVBoxLayout* m_column = nullptr;
    QList<PanelRow*> m_outputs;
    QList<PanelRow*> m_inputs;
    PanelChoice* m_mute = nullptr;
    QList<PanelChoice*> m_mediaChoices;
    // Whether the play choice was made for a playing track ("Pause") or not ("Play").
    bool m_shownPlaying = false;
};

} // namespace talvorn
