#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// A picture for a hiding item's button: a symbol at a point size and weight (QFont's weights).
struct HidingItemImage {
    QString symbol;
    qreal pointSize = 12;
    int weight = 400;
    friend bool operator==(const HidingItemImage&, const HidingItemImage&) = default;
};

// One of the application's own status items whose length pushes the icons to its left off the screen.
class HidingStatusItem {
public:
    virtual ~HidingStatusItem() = default;

    virtual void setLength(qreal points) = 0;
    virtual void setImage(const std::optional<HidingItemImage>& image) = 0;
    virtual void setAlpha(qreal alpha) = 0;

    // Set by the owner: a click on the item's button (`alternate` for an option-click or a right-click),
    // and the pointer entering and leaving it.
    std::function<void(bool alternate)> onClick;
    std::function<void()> onPointerEntered;
    std::function<void()> onPointerExited;
};

// The status bar as icon hiding needs it: items of a given length, the screens' widths and where the
// pointer is. Main thread only. Nothing here reads or changes another application's items.
class HidingStatusBar {
public:
    struct ItemSpec {
        QString autosaveName;
        QString accessibilityLabel;
        // None for a length that fits the image.
        std::optional<qreal> length;
        // Whether the button sends clicks (only the arrow's does).
        bool clickable = false;
    };

    virtual ~HidingStatusBar() = default;

    // Why this desktop cannot hide other applications' icons (a full sentence), none where it can.
    virtual std::optional<QString> unsupportedReason() const = 0;
    // A new item at the end of the bar; null where hiding is not supported.
    virtual std::unique_ptr<HidingStatusItem> makeItem(const ItemSpec& details) = 0;
    // The width of the screen that shows `item`, else of the main screen; none without a screen.
    virtual std::optional<qreal> screenWidth(const HidingStatusItem* item) const = 0;
    // Whether the window server lists the item's own window alone (the bar then lays it out past the
    // screen's edge, and the longest length applies).
    virtual bool listsItemWindow(const HidingStatusItem* item) const = 0;
    // The main screen's frame in global coordinates (y grows downwards); none without a screen.
    virtual std::optional<QRectF> mainScreenFrame() const = 0;
    virtual qreal barThickness() const = 0;
    virtual QPointF pointer() const = 0;
    // Called after every change of the screens' arrangement.
    virtual void setScreensChanged(std::function<void()> changed) = 0;
};

} // namespace talvorn::platform
