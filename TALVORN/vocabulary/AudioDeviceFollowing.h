#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QObject>
#include <optional>

namespace talvorn {

// The Audio Devices module as a tool other than it follows it: whether the module is on, its last read
// of the devices, and when either or the microphone's mute changed. The module's controller implements
// it and the shell hands it to the tools that follow the devices, so they need nothing else of the
// module. Main thread: every call and every signal.
class AudioDeviceFollowing : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isEnabled() const = 0;
    // The last complete read; none before the first or while the module is off.
    virtual const std::optional<AudioDeviceSnapshot>& snapshot() const = 0;

signals:
    // Any published state of the module changed.
    void changed();
    // The microphone's mute changed (never, for a module without microphone mute).
    void microphoneChanged();
};

} // namespace talvorn
