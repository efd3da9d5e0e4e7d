#pragma once

#include <QRect>
#include <QtGlobal>

namespace talvorn {

// What the user picked for a capture. Rectangles are in root pixels (origin at the top left of the
// first screen, y down); `displayID` is the display the pick lies on.
struct CaptureSelection {
    enum class Kind { area, window, screen };

    Kind kind = Kind::screen;
    // The area, or the window's frame.
    QRect rect;
    quint32 windowID = 0;
    quint32 displayID = 0;

    static CaptureSelection area(const QRect& rect, quint32 displayID) { return {Kind::area, rect, 0, displayID}; }
    static CaptureSelection window(quint32 windowID, const QRect& frame, quint32 displayID) {
        return {Kind::window, frame, windowID, displayID};
    }
    static CaptureSelection screen(quint32 displayID) { return {Kind::screen, {}, 0, displayID}; }

    friend bool operator==(const CaptureSelection&, const CaptureSelection&) = default;
};

} // namespace talvorn
