#pragma once

#include "platform/statusitems/StatusItem.h"

#include <memory>

namespace talvorn::platform {

// An item that starts as `primary` and, when no tray of that kind answers, hands everything it was
// given (image, texts, handlers) to an item made by `makeFallback` instead. Main thread only.
class FallbackStatusItem final : public StatusItem {
public:
    FallbackStatusItem(std::unique_ptr<StatusItem> primary, std::function<std::unique_ptr<StatusItem>()> makeFallback);
    ~FallbackStatusItem() override;

    void setImage(const QImage& image) override;
    void setToolTip(const QString& text) override;
    void setAccessibleLabel(const QString& text) override;
    void setOnClicked(std::function<void(const StatusItemClick& click)> handler) override;
    bool isShown() const override;
    void setOnShownChanged(std::function<void(bool shown)> handler) override;
    void setOnUnavailable(std::function<void()> handler) override;

private:
    void attach(StatusItem& item);
    void fallBack();

    std::unique_ptr<StatusItem> m_current;
    std::unique_ptr<StatusItem> m_retired;
    std::function<std::unique_ptr<StatusItem>()> m_makeFallback;
    QImage m_image;
    QString m_toolTip;
    QString m_label;
    std::function<void(const StatusItemClick&)> m_onClicked;
    std::function<void(bool)> m_onShownChanged;
    std::function<void()> m_onUnavailable;
};

} // namespace talvorn::platform
