#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/actions/SnapPlacement.h"
#include "TALVORN/windows/core/EarlierFrame.h"
#include "TALVORN/windows/core/WindowActivationResult.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/windows/core/WindowManagementResult.h"
#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace talvorn {

// How the application model holds the window action service, so a test or another implementation
// can be handed in. Main thread only.
//
// The asynchronous operations take `cancelled`, asked at each step whether the caller gave up, and
// call `done` exactly once, on the main thread, later or before they return.
class WindowActionManaging {
public:
    using Cancelled = std::function<bool()>;
    template <typename Result> using Done = std::function<void(Result)>;

    virtual ~WindowActionManaging() = default;

    // Applies `action` to the window; `snap` only for an edge-snap drop, `frame` only through
    // moveToFrame.
    virtual void perform(WindowArrangement action, const WindowSnapshot& window, const std::optional<SnapPlacement>& snap,
                         const std::optional<QRectF>& frame, Cancelled cancelled,
                         Done<WindowManagementResult> done) = 0;
    // Places the window at exactly `frame`, which must lie within one display's visible frame.
    virtual void moveToFrame(const WindowSnapshot& window, const QRectF& frame, Cancelled cancelled,
                             Done<WindowManagementResult> done) = 0;
    // Puts the window back as `earlier` had it: its frame, as moveToFrame, then its maximised state.
    virtual void moveToEarlier(const WindowSnapshot& window, const EarlierFrame& earlier, Cancelled cancelled,
                               Done<WindowManagementResult> done) = 0;
    // Brings the window to the front and confirms it got the focus.
    virtual void activate(const WindowSnapshot& window, Cancelled cancelled, Done<WindowActivationResult> done) = 0;

    // The window's frame now; none once it is gone.
    virtual std::optional<QRectF> currentFrame(const WindowSnapshot& window) const = 0;
    virtual bool hasPreviousFrame(const WindowSnapshot& window) const = 0;
    // The frame and maximised state the window had before its last arrangement.
    virtual std::optional<EarlierFrame> previousFrame(const WindowSnapshot& window) const = 0;
    // The size to give a window dragged away from where the service put it: its previous frame's,
    // while it still sits (within 6 points) at the frame its last arrangement gave it.
    virtual std::optional<QSizeF> dragRestoreSize(const WindowSnapshot& window) const = 0;
    virtual void forgetWindow(const WindowSnapshot& window) = 0;
    // Forgets every window; an arrangement running meanwhile is put back and not confirmed.
    virtual void resetHistory() = 0;
    // Valid preferences replace the ones in force and end every cycle; others change nothing.
    virtual void updatePreferences(const WindowManagementPreferences& preferences) = 0;
    virtual void requestAccessibilityPermission() = 0;
};

} // namespace talvorn
