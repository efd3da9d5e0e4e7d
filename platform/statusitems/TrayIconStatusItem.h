#pragma once

#include "platform/statusitems/StatusItem.h"

#include <QColor>
#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace talvorn::platform {

class XcbEventDispatcher;

// An item in an XEmbed tray (the freedesktop system tray), for desktops whose tray does not speak the
// StatusNotifierItem protocol. That tray reports no click position. It follows the tray's manager
// selection for the whole run, so a tray that starts (or restarts) later shows the item, and draws
// the glyph's ink in the foreground colour the tray publishes. A tray that publishes none (trayer, by
// default) gets the glyph with an outline in the ink's opposite, which shows on a dark tray as on a
// light one. Main thread only.
class TrayIconStatusItem final : public StatusItem {
public:
    // Without `x11` the item only knows whether a tray answered when it was given its image.
    explicit TrayIconStatusItem(std::shared_ptr<XcbEventDispatcher> x11 = nullptr);
    ~TrayIconStatusItem() override;

    void setImage(const QImage& image) override;
    void setSymbolicIcon(const QString& name, const QByteArray& svg) override;
    void setToolTip(const QString& text) override;
    void setAccessibleLabel(const QString& text) override;
    void setTitle(const QString& text) override;
    void setLabel(const QString& text) override;
    void setOnClicked(std::function<void(const StatusItemClick& click)> handler) override;
    bool isShown() const override;
    void setOnShownChanged(std::function<void(bool shown)> handler) override;
    void setOnUnavailable(std::function<void()> handler) override;

    // The glyph as the tray draws it: every grey ink pixel in `ink`, keeping its alpha; coloured
    // marks (a recording's red) stay as they are. Without an ink, the image as given.
    static QImage tinted(const QImage& image, const std::optional<QColor>& ink);
    // The glyph with a one-pixel outline, in white around dark ink and in black around light ink,
    // on a canvas one pixel larger on every side; coloured marks keep their own colour and get the
    // outline too.
    static QImage outlined(const QImage& image);
    // What the tray is given to draw for `image`: tinted in the tray's ink when it publishes one,
    // else outlined.
    static QImage drawn(const QImage& image, const std::optional<QColor>& ink);
    // The image the tray draws now.
    const QImage& shownImage() const { return m_shownImage; }

private:
    struct Tracker;
    void trayChanged();
    void updateShown();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<Tracker> m_tracker;
    QImage m_image;
    QImage m_shownImage;
    std::function<void(const StatusItemClick&)> m_onClicked;
    std::function<void(bool)> m_onShownChanged;
    bool m_shown = false;
};

} // namespace talvorn::platform
