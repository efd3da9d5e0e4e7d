#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <expected>
#include <memory>
#include <mutex>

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

// The windows a running recording leaves out, changed on the main thread while the capture thread
// reads them before each grab: panels made after the start are left out from their first frame.
class RecordingLeftOutWindows final {
public:
    void set(QList<quint32> windows)
    {
        const std::lock_guard lock(m_mutex);
        m_windows = std::move(windows);
    }
    QList<quint32> get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_windows;
    }

private:
    mutable std::mutex m_mutex;
    QList<quint32> m_windows;
};

// What one recording grabs. `rootArea` is in root pixels. With `window` (a client window) the window's
// own picture is recorded alone, its decorations included, wherever it moves, at the size it had at
// the start; otherwise the screen inside `rootArea`, with the windows of `leftOut` (client windows)
// composed away as if they were not there.
struct RecordingFrameRequest {
    QRect rootArea;
    quint32 window = 0;
    QList<quint32> leftOut;
    bool showsCursor = false;
    bool showsClicks = false;
    // When set, replaces `leftOut` from the next grab on whenever it changes.
    std::shared_ptr<RecordingLeftOutWindows> following = {};
    friend bool operator==(const RecordingFrameRequest&, const RecordingFrameRequest&) = default;
};

// The X server's pixels of `request`, over a connection of the source's own: one shared-memory grab
// per call, DAMAGE telling whether anything was drawn, the pointer's picture drawn in from XFixes
// when `showsCursor`, and a ring where a mouse button was pressed (XInput2 raw events, no grab) when
// `showsClicks`. Windows are taken from Composite pixmaps the source redirects itself (automatic
// redirection leaves the screen as it is), so no compositing manager is needed. An empty display name
// is $DISPLAY.
std::expected<std::unique_ptr<RecordingFrameSource>, QString> makeRecordingFramesX11(const QString& display,
                                                                                    const RecordingFrameRequest& request);

inline std::expected<std::unique_ptr<RecordingFrameSource>, QString> makeRecordingFramesX11(const QString& display, const QRect& rect,
                                                                                           bool showsCursor, bool showsClicks)
{
    return makeRecordingFramesX11(display, RecordingFrameRequest{rect, 0, {}, showsCursor, showsClicks, {}});
}

} // namespace talvorn
