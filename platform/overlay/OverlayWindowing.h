#pragma once

#include <QList>
#include <QRect>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace talvorn::platform {

// What an overlay window of ours (the notch island) needs of the display server beyond Qt: an input
// region of its own, so clicks beside its shape reach the windows below; a bounding shape when no
// compositing manager can show its transparent pixels; and whether one runs, as it comes and goes.
// Rectangles are the window's own logical pixels.
//
// Main thread only. `window` is a native top-level widget of ours.
class OverlayWindowing {
public:
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~OverlayWindowing() = default;

    // Whether input regions can be set (SHAPE 1.1 on X11); without them the window takes the pointer
    // everywhere it is drawn.
    virtual bool canShapeInput() const = 0;
    // Where the window takes the pointer; an empty list lets every click through.
    virtual void setInputRegion(QWidget& window, const QList<QRect>& region) = 0;
    // What of the window is shown at all; none shows it whole.
    virtual void setBoundingShape(QWidget& window, const std::optional<QRegion>& shape) = 0;
    // Names the window a notification to the window manager and the compositing manager, whose shadow
    // and opacity rules key on that type. Toolkits write the type from their own window flags when the
    // window is created or shown, so this is asked again after each showing.
    virtual void markAsNotification(QWidget& window) = 0;
    // Whether a compositing manager runs, so transparent pixels show what is below.
    virtual bool isCompositing() const = 0;
    // Called with the new answer whenever a compositing manager starts or stops, until the watch goes.
    virtual std::unique_ptr<Watch> watchCompositing(std::function<void(bool compositing)> changed) = 0;
};

} // namespace talvorn::platform
