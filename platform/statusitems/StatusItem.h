#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn::platform {

// A click on a status item, as the tray reports it: the button, and where on the screen the click
// happened when the tray says so (the XEmbed tray and some watchers do not).
struct StatusItemClick {
    enum class Button { left, right, middle };
    Button button = Button::left;
    std::optional<QPoint> position;
};

// One item in the desktop's tray (its status area). Create and use on the main thread; the handlers
// run there. Showing never blocks: whether a tray took the item is reported later through
// setOnShownChanged.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // The image the tray draws. Its device pixel ratio tells the size in points.
    virtual void setImage(const QImage& image) = 0;
    // A one-colour drawing (SVG) the tray may draw instead of the image, at its own size and in its own
    // colours, published under `name` (an icon name ending in "-symbolic"). Trays that draw only
    // bitmaps keep the image. An empty name withdraws it.
    virtual void setSymbolicIcon(const QString& name, const QByteArray& svg) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The item's name, which some trays list in their settings.
    virtual void setTitle(const QString& text) = 0;
    // A short text that trays which show labels draw beside the icon (a value such as "42%"); trays
    // that do not, ignore it. An empty text withdraws it.
    virtual void setLabel(const QString& text) = 0;
    // The widest text the label will take, so a tray that sizes labels keeps the item's width as the
    // value changes. Trays without labels have nothing to size: they ignore it.
    virtual void setLabelGuide(const QString& guide) { (void)guide; }
    // What assistive technologies read for the item.
    virtual void setAccessibleLabel(const QString& text) = 0;
    // Runs for every click the tray reports on the item.
    virtual void setOnClicked(std::function<void(const StatusItemClick& click)> handler) = 0;
    // Whether a tray shows the item now.
    virtual bool isShown() const = 0;
    virtual void setOnShownChanged(std::function<void(bool shown)> handler) = 0;
    // Runs once when no tray of this item's kind answers in this session, so another kind can stand in.
    virtual void setOnUnavailable(std::function<void()> handler) = 0;
};

} // namespace talvorn::platform
