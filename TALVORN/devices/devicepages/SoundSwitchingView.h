#pragma once

#include <QWidget>

class QVBoxLayout;

namespace talvorn::platform {
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {

class AudioDeviceController;

// The "Automatic Switching & All Devices" sheet of the Sound page: the ordered preferred outputs and
// microphones with their automatic switches, and every device of the server with the buttons that
// make it a default. It keeps nothing: it is drawn again from the controller whenever that publishes.
class SoundSwitchingView final : public QWidget {
    Q_OBJECT
public:
    // `pasteboard` null: there is no "Copy Device Details".
    explicit SoundSwitchingView(AudioDeviceController& controller, platform::Pasteboard* pasteboard = nullptr,
                                QWidget* parent = nullptr);

private:
    void redraw();
    QWidget* buildPriorityList(bool input);
    QWidget* buildDevices();
    QWidget* buildMessages();

    AudioDeviceController& m_controller;
    platform::Pasteboard* m_pasteboard;
    QVBoxLayout* m_body = nullptr;
};

} // namespace talvorn
