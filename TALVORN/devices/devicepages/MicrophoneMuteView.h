#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace talvorn {

class MicrophoneMuteController;

// The "Microphone Mute" sheet of the Sound page: the default microphone and its mute, the hold that
// runs and a way to end it, a restore that failed with its two ways out, and the three shortcut
// recorders. It keeps only whether the user is confirming "Leave It…"; the rest is the controller's.
class MicrophoneMuteView final : public QWidget {
    Q_OBJECT
public:
    // `setShortcutRecording` tells the application a recorder started or ended recording, so every
    // owner takes its keys off meanwhile.
    MicrophoneMuteView(MicrophoneMuteController& controller, std::function<void(bool)> setShortcutRecording,
                       QWidget* parent = nullptr);

private:
    void redraw();
    QWidget* buildKeys();

    MicrophoneMuteController& m_controller;
    std::function<void(bool)> m_setShortcutRecording;
    QVBoxLayout* m_body = nullptr;
    bool m_confirmKeep = false;
    // While a recorder records the view is not drawn again: that would end the recording.
    int m_recording = 0;
    bool m_redrawPending = false;
};

} // namespace talvorn
