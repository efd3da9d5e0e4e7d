#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <expected>
#include <memory>

namespace talvorn {

// The pictures of what is recorded, one grab at a time, on the recording's capture thread.
class RecordingFrameSource {
public:
    struct Frame {
        QImage image; // 32-bit, the size of the source
        bool changed = true; // false when nothing was drawn since the last grab
    };

    virtual ~RecordingFrameSource() = default;
    virtual QSize size() const = 0;
    // The failure is the sentence shown when capture cannot continue (the display server went away).
    virtual std::expected<Frame, QString> grab() = 0;
};

// The X server's pixels inside `rect` (root pixels), over a connection of the source's own: one
// shared-memory grab per call, DAMAGE telling whether anything was drawn, the pointer's picture drawn
// in from XFixes when `showsCursor`, and a ring where a mouse button was pressed (XInput2 raw
// events, no grab) when `showsClicks`. An empty display name is $DISPLAY.
std::expected<std::unique_ptr<RecordingFrameSource>, QString> makeRecordingFramesX11(const QString& display, const QRect& rect,
                                                                                    bool showsCursor, bool showsClicks);

} // namespace talvorn
