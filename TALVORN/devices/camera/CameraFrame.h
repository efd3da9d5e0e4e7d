#pragma once

#include <QImage>
#include <chrono>

namespace talvorn {

// One picture of the live preview: sRGB RGBA8, at most 1280 × 720, stamped with the continuous
// clock's instant at which the engine took it.
struct CameraFrame {
    QImage image;
    std::chrono::nanoseconds capturedAt{0};
};

} // namespace talvorn
