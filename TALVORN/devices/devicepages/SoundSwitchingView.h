#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace talvorn::platform {
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {

class AudioDeviceController;
class KitText;

// The "Automatic Switching & All Devices" sheet of the Sound page: the ordered preferred outputs and
// microphones with their automatic switches, and every device of the server with the buttons that
// make it a default. It keeps nothing: it is drawn again from the controller whenever that publishes.
class SoundSwitchingView final : public QWidget {
    Q_OBJECT
public:
    // `pasteboard` null: there is no "Copy Device Details".
    explicit SoundSwitchingView(AudioDeviceController& controller, platform::Pasteboard* pasteboard = nullptr,
                                QWidget* parent = nullptr);

    // Whether a device's name, maker, connection or id holds `query`, ignoring case; an empty query
    // matches every device.
    static bool matchesQuery(const AudioDeviceRecord& device, const QString& query);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void filterDevices();
    QWidget* buildPriorityList(bool input);
    QWidget* buildDevices();
    QWidget* buildMessages();

    AudioDeviceController& m_controller;
    platform::Pasteboard* m_pasteboard;
    QVBoxLayout* m_body = nullptr;
    // The device search: kept across redraws; rows are shown or hidden in place as it changes.
    QString m_query;
    bool m_searchFocused = false;
    std::vector<std::pair<QPointer<QWidget>, AudioDeviceRecord>> m_deviceRows;
    QPointer<QWidget> m_deviceList;
    QPointer<KitText> m_searchCaption;
};

} // namespace talvorn
