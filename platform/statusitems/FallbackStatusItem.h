#pragma once

#include "platform/statusitems/StatusItem.h"

#include <memory>

namespace talvorn::platform {

// An item that lives as `primary` for the whole run and, while no tray of that kind shows it, has an
// item made by `makeFallback` stand in with everything it was given (image, texts, handlers). Trays
// come and go during a session (a desktop starts its panel beside the applications that open at
// login, a panel restarts), so the primary keeps its handlers and takes over again whenever its tray
// appears; the stand-in is dropped then, so only one icon shows. Main thread only.
class FallbackStatusItem final : public StatusItem {
public:
    FallbackStatusItem(std::unique_ptr<StatusItem> primary,
                       std::function<std::unique_ptr<StatusItem>()> makeFallback);
    ~FallbackStatusItem() override;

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

private:
    void attach(StatusItem& item);
    void standIn();
    void primaryShownChanged(bool shown);
    void reportShown();

    std::unique_ptr<StatusItem> m_primary;
    std::unique_ptr<StatusItem> m_fallback;
    std::function<std::unique_ptr<StatusItem>()> m_makeFallback;
    QImage m_image;
    QString m_iconName;
    QByteArray m_iconSvg;
    QString m_toolTip;
    QString m_label;
    QString m_title;
    QString m_valueLabel;
    bool m_reportedShown = false;
    bool m_unavailableReported = false;
    std::function<void(const StatusItemClick&)> m_onClicked;
    std::function<void(bool)> m_onShownChanged;
    std::function<void()> m_onUnavailable;
};

} // namespace talvorn::platform
