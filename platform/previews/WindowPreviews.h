#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QtGlobal>
#include <functional>
#include <memory>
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

    // While one lives, windows keep pictures that can be captured. Keeping them can make the server
    // draw every application's windows off screen, so it is asked for only while pictures are shown;
    // destroying the last one ends it. Handles may overlap; they must not outlive the facility.
    class Keeping {
    public:
        virtual ~Keeping() = default;
    };

    // Whether windows can be captured in this session.
    virtual bool canCapture() const = 0;
    // Pictures are kept until the handle is destroyed; captures made without one may find none.
    virtual std::unique_ptr<Keeping> keepPictures() = 0;
    // Captures the window (its X id) scaled to exactly `size` pixels; nothing when it cannot be
    // captured.
    virtual void capture(quint32 window, QSize size, QObject* context,
                         std::function<void(std::optional<QImage> image)> done) = 0;
};

} // namespace talvorn::platform
