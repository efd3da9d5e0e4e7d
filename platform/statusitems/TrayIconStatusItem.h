#pragma once

#include "platform/statusitems/StatusItem.h"

#include <memory>

class QSystemTrayIcon;

namespace talvorn::platform {

// An item in an XEmbed tray (the freedesktop system tray), for desktops whose tray does not speak the
// StatusNotifierItem protocol. That tray reports no click position. Main thread only.
class TrayIconStatusItem final : public StatusItem {
public:
    TrayIconStatusItem();
    ~TrayIconStatusItem() override;

    void setImage(const QImage& image) override;
    void setToolTip(const QString& text) override;
    void setAccessibleLabel(const QString& text) override;
    void setOnClicked(std::function<void(const StatusItemClick& click)> handler) override;
    bool isShown() const override;
    void setOnShownChanged(std::function<void(bool shown)> handler) override;
    void setOnUnavailable(std::function<void()> handler) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::function<void(const StatusItemClick&)> m_onClicked;
    std::function<void(bool)> m_onShownChanged;
    bool m_shown = false;
};

} // namespace talvorn::platform
