/*
 * Makes status items that store what they are told and lists the living ones, so tests can look at
 * an item its owner holds. makeItem() gives ownership to the caller and keeps a bare pointer in
 * `live`; the item's destructor removes it. The bar must therefore outlive its items. The screen
 * values are independent fields: changing `frame` does not change `width`.
 */
#pragma once

#include "platform/statusitems/HidingStatusBar.h"

#include <QList>

namespace talvorn::platform {

// Items that record their lengths, images and alphas; screens, pointer and support as a test sets them.
class FakeHidingStatusBar final : public HidingStatusBar {
public:
    struct Item final : HidingStatusItem {
        FakeHidingStatusBar* bar = nullptr;
        ItemSpec details;
        std::optional<qreal> length;
        std::optional<HidingItemImage> image;
        std::optional<qreal> alpha;
        ~Item() override { bar->live.removeAll(this); }
        void setLength(qreal points) override { length = points; }
        void setImage(const std::optional<HidingItemImage>& picture) override { image = picture; }
        void setAlpha(qreal value) override { alpha = value; }
    };

    std::optional<QString> unsupported;
    std::optional<qreal> width = 1440;
    bool listed = false;
    std::optional<QRectF> frame = QRectF(0, 0, 1440, 900);
    qreal thickness = 24;
    QPointF pointerAt{700, 500};
    // Only stored here; a test calls it after changing the screen fields.
    std::function<void()> screensChanged;
    // The items that exist, in the order they were made.
    QList<Item*> live;
    // Not lowered when an item goes: after making two and destroying one, `made` is 2 and `live`
    // holds 1. Refused requests are not counted.
    int made = 0;

    // The pointer is not owned and is valid only while the item lives. If names repeat, the oldest
    // living item wins.
    Item* item(const QString& autosaveName) const {
        for (Item* item : live) {
            if (item->details.autosaveName == autosaveName)
                return item;
        }
        return nullptr;
    }

    std::optional<QString> unsupportedReason() const override { return unsupported; }
    std::unique_ptr<HidingStatusItem> makeItem(const ItemSpec& details) override {
        if (unsupported)
            return nullptr;
        auto item = std::make_unique<Item>();
        item->bar = this;
        item->details = details;
        // Starts from the requested length, whereas image and alpha stay empty until the owner
        // sets them.
        item->length = details.length;
        live.append(item.get());
        ++made;
        return item;
    }
    std::optional<qreal> screenWidth(const HidingStatusItem*) const override { return width; }
    bool listsItemWindow(const HidingStatusItem*) const override { return listed; }
    std::optional<QRectF> mainScreenFrame() const override { return frame; }
    qreal barThickness() const override { return thickness; }
    QPointF pointer() const override { return pointerAt; }
    void setScreensChanged(std::function<void()> changed) override { screensChanged = std::move(changed); }
};

} // namespace talvorn::platform
