#pragma once

#include "TALVORN/devices/camera/CameraFrame.h"

#include <QString>

namespace talvorn {

// What a running session tells: a new picture, or the one failure that ends it (its text is shown
// to the user unchanged).
struct CameraEvent {
    enum class Kind { frame, failure };
    Kind kind = Kind::frame;
    CameraFrame frame;
    QString failure;

    static CameraEvent picture(CameraFrame frame) { return {Kind::frame, std::move(frame), {}}; }
    static CameraEvent ended(QString text) { return {Kind::failure, {}, std::move(text)}; }
};

} // namespace talvorn
