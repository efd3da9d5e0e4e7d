#pragma once

#include "platform/overlay/OverlayWindowing.h"

namespace talvorn::platform {

// Input and bounding shapes through the SHAPE extension on Qt's own connection (the window is Qt's),
// and the compositing manager by the owner of _NET_WM_CM_S<n>, watched through XFixes.
class OverlayWindowingXcb final : public OverlayWindowing {
public:
    OverlayWindowingXcb();
    ~OverlayWindowingXcb() override;

    bool canShapeInput() const override { return m_shapeInput; }
    void setInputRegion(QWidget& window, const QList<QRect>& region) override;
    void setBoundingShape(QWidget& window, const std::optional<QRegion>& shape) override;
    void markAsNotification(QWidget& window) override;
    bool isCompositing() const override;
    std::unique_ptr<Watch> watchCompositing(std::function<void(bool compositing)> changed) override;

private:
    class Filter;
    bool m_shapeInput = false;
};

} // namespace talvorn::platform
