#pragma once

#include "platform/overlay/OverlayWindowing.h"

namespace talvorn::platform {

// Off X11: no input regions, no bounding shapes, no compositing manager to watch.
class OverlayWindowingUnsupported final : public OverlayWindowing {
public:
    bool canShapeInput() const override { return false; }
    void setInputRegion(QWidget&, const QList<QRect>&) override {}
    void setBoundingShape(QWidget&, const std::optional<QRegion>&) override {}
    void markAsNotification(QWidget&) override {}
    bool isCompositing() const override { return false; }
    std::unique_ptr<Watch> watchCompositing(std::function<void(bool)>) override { return nullptr; }
};

} // namespace talvorn::platform
