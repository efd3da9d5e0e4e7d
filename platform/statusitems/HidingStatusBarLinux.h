#pragma once

#include "platform/statusitems/HidingStatusBar.h"

namespace talvorn::platform {

// Linux trays order and hide their items themselves: no tray lets an item take a length or push other
// icons aside, so this bar makes no items and says why. The screens and the pointer are still read, so
// what the hiding would do can be shown.
class HidingStatusBarLinux final : public HidingStatusBar {
public:
    static QString reason();

    std::optional<QString> unsupportedReason() const override { return reason(); }
    std::unique_ptr<HidingStatusItem> makeItem(const ItemSpec&) override { return nullptr; }
    std::optional<qreal> screenWidth(const HidingStatusItem* item) const override;
    bool listsItemWindow(const HidingStatusItem*) const override { return false; }
    std::optional<QRectF> mainScreenFrame() const override;
    qreal barThickness() const override { return 24; }
    QPointF pointer() const override;
    void setScreensChanged(std::function<void()> changed) override;
};

} // namespace talvorn::platform
