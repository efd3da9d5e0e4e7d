#pragma once

#include "platform/PlatformError.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace talvorn::platform {

// One video capture node of the machine as the system describes it.
struct CameraHardware {
    // Stable across restarts and plugging: the /dev/v4l/by-id name where the node has one, else the
    // node's path.
    QString id;
    // The driver's card name, shown to the user.
    QString name;
    // The bus the camera sits on (usb-0000:00:14.0-4), which tells two cameras of one model apart.
    QString model;
    // The device node that is opened (/dev/video0).
    QString node;
    bool connected = true;
    bool suspended = false;
};

// Whether this user may open the camera nodes. Linux has no consent prompt: a node that opens is
// granted, one refused with EACCES or EPERM is denied (the user is not in the "video" group and the
// login has no access rule for it).
enum class CameraAuthorization { notDetermined, granted, denied, restricted };

// One picture as the camera handed it over, before anything was converted: the size is known at
// once, the pixels only when `image` is called (on the delivering thread).
struct CameraBuffer {
    bool ready = true;
    int width = 0;
    int height = 0;
    std::function<QImage()> image;
};

// What a running session tells its owner. Both are called on the backend's own delivery thread, one
// call at a time; `failed` at most once, after which nothing more is delivered.
struct CameraSessionSink {
    std::function<void(const CameraBuffer&)> buffer;
    // The session ended on its own: a runtime error, the camera stopped running or went away.
    std::function<void()> failed;
};

// A running capture session; destroying it stops the camera and releases the node. No callback of
// the sink runs once the destructor has returned.
class CameraSession {
public:
    virtual ~CameraSession() = default;
};

struct CameraOpenFailure {
    // `unsupported`: the camera offers neither 1280 × 720 nor 640 × 480, or would not start running.
    // `platform`: opening the device failed; `message` is the system's sentence.
    enum class Kind { unsupported, platform };
    Kind kind = Kind::unsupported;
    QString message;
};

// The machine's cameras. Every call may block and runs off the main thread, on one caller thread
// at a time.
class CameraSystem {
public:
    virtual ~CameraSystem() = default;

    virtual CameraAuthorization authorization() = 0;
    // Asks the user where the system has a prompt; answers the authorisation afterwards.
    virtual CameraAuthorization requestAuthorization() = 0;
    // The capture nodes in the order the system lists them.
    virtual std::vector<CameraHardware> discover() = 0;
    // Starts capturing from `camera` at 1280 × 720, else 640 × 480, in its natural orientation.
    virtual std::expected<std::unique_ptr<CameraSession>, CameraOpenFailure> open(const CameraHardware& camera,
                                                                                  CameraSessionSink sink) = 0;
    // The ids of those of `cameras` that another process holds open now.
    virtual std::vector<QString> inUseElsewhere(const std::vector<CameraHardware>& cameras) = 0;
    // The system-wide video effects switched on now, by title ("Center Stage", "Portrait",
    // "Studio Light"), in that order.
    virtual std::vector<QString> activeVideoEffects() = 0;
};

} // namespace talvorn::platform
