#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace talvorn::platform {

// Pictures of other applications' windows, as the window switcher shows them while it is open. A
// window that is not drawn anywhere (minimised, on another desktop, gone) has no picture.
//
// Requests are made on the main thread; the capture runs off it, one window at a time, and `done` is
// called on the main thread through `context`: destroying the context drops the answer.
class WindowPreviews {
public:
    virtual ~WindowPreviews() = default;

    // Whether windows can be captured in this session.
    virtual bool canCapture() const = 0;
    // Captures the window (its X id) scaled to exactly `size` pixels; nothing when it cannot be
    // captured.
    virtual void capture(quint32 window, QSize size, QObject* context,
                         std::function<void(std::optional<QImage> image)> done) = 0;
};

} // namespace talvorn::platform
