#pragma once

#include <QtGui/qwindowdefs.h>
#include <functional>
#include <memory>

namespace talvorn::platform {

// Tells when another X client destroys one of the application's own windows (XDestroyWindow, `xkill
// -id`, a session tool tidying up). Qt's xcb backend does not notice: the widget goes on counting as
// shown, with no window behind it, so no close and no last-window-closed ever comes.
//
// The handler gets the id of the destroyed window, for every window of Qt's connection that was
// destroyed, Qt's own destructions included: it compares the id with the windows it still holds.
// Needs a QGuiApplication; on another platform than xcb it is never called. Main thread only; the
// watch ends when the object is destroyed.
class ForeignWindowDestruction final {
public:
    explicit ForeignWindowDestruction(std::function<void(WId window)> destroyed);
    ~ForeignWindowDestruction();
    ForeignWindowDestruction(const ForeignWindowDestruction&) = delete;
    ForeignWindowDestruction& operator=(const ForeignWindowDestruction&) = delete;

private:
    struct Filter;
    std::unique_ptr<Filter> m_filter;
};

} // namespace talvorn::platform
