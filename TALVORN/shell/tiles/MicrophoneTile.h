#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace talvorn {

class AudioDeviceController;
class DSChip;
class DSIconBadge;
class MicrophoneMuteController;
class TileHeader;

// The Microphone control tile: whether the default input is muted, and the click that mutes or unmutes
// it. In the compact form the whole tile is that button. Holds no state. Main thread only.
class MicrophoneTile final : public QWidget {
    Q_OBJECT
public:
    // `audio` may be null (no sound server): the tile then reads "Unavailable" and does nothing.
    MicrophoneTile(AudioDeviceController* audio, bool compact, QWidget* parent = nullptr);

    // The status text of the compact ("Mic Muted") or the full ("Muted") form.
    static QString status(const AudioDeviceController* audio, bool compact);
    // The tooltip: the status while the mute can't be toggled, else what a click does.
    static QString help(const AudioDeviceController* audio, bool compact);
    // The compact form's button, or the full form's chip.
    QAbstractButton* control() const { return m_control; }
    QString statusText() const;

private:
    void refresh();
    MicrophoneMuteController* microphone() const;

    QPointer<AudioDeviceController> m_audio;
    bool m_compact;
    QAbstractButton* m_control = nullptr;
    TileHeader* m_header = nullptr;
    QHBoxLayout* m_badgeRow = nullptr;
    DSIconBadge* m_badge = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace talvorn
