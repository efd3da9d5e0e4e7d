#pragma once

#include <QList>

namespace talvorn::platform {

// What lies around a window's own area, left, right, top and bottom: the decorations its window
// manager draws (_NET_FRAME_EXTENTS), or the shadow margin a client draws itself (_GTK_FRAME_EXTENTS).
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    // From the property's cardinals; fewer than four give none.
    static FrameExtents from(const QList<quint32>& values) {
        if (values.size() < 4)
            return {};
        // A client's shadow margin is small; anything else is garbage that would throw the frame off.
        auto sane = [](quint32 value) { return value <= 4096 ? int(value) : 0; };
        return {sane(values[0]), sane(values[1]), sane(values[2]), sane(values[3])};
    }

    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

} // namespace talvorn::platform
