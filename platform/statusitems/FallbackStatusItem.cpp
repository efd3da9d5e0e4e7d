#include "platform/statusitems/FallbackStatusItem.h"

namespace talvorn::platform {

FallbackStatusItem::FallbackStatusItem(std::unique_ptr<StatusItem> primary,
                                       std::function<std::unique_ptr<StatusItem>()> makeFallback)
    : m_current(std::move(primary)), m_makeFallback(std::move(makeFallback)) {
    attach(*m_current);
    m_current->setOnUnavailable([this] { fallBack(); });
}

FallbackStatusItem::~FallbackStatusItem() = default;

void FallbackStatusItem::attach(StatusItem& item) {
    item.setOnClicked([this](const StatusItemClick& click) {
        if (m_onClicked)
            m_onClicked(click);
    });
    item.setOnShownChanged([this](bool shown) {
        if (m_onShownChanged)
            m_onShownChanged(shown);
    });
}

void FallbackStatusItem::fallBack() {
    if (!m_makeFallback)
        return;
    std::unique_ptr<StatusItem> fallback = std::exchange(m_makeFallback, {})();
    if (!fallback) {
        if (m_onUnavailable)
            m_onUnavailable();
        return;
    }
    const bool wasShown = m_current->isShown();
    // The item that gave up is still on the call stack that reported it: it is released with this one.
    m_retired = std::exchange(m_current, std::move(fallback));
    m_retired->setOnClicked({});
    m_retired->setOnShownChanged({});
    attach(*m_current);
    m_current->setOnUnavailable([this] {
        if (m_onUnavailable)
            m_onUnavailable();
    });
    m_current->setToolTip(m_toolTip);
    m_current->setAccessibleLabel(m_label);
    if (!m_image.isNull())
        m_current->setImage(m_image);
    if (wasShown != m_current->isShown() && m_onShownChanged)
        m_onShownChanged(m_current->isShown());
}

void FallbackStatusItem::setImage(const QImage& image) {
    m_image = image;
    m_current->setImage(image);
}

void FallbackStatusItem::setToolTip(const QString& text) {
    m_toolTip = text;
    m_current->setToolTip(text);
}

void FallbackStatusItem::setAccessibleLabel(const QString& text) {
    m_label = text;
    m_current->setAccessibleLabel(text);
}

void FallbackStatusItem::setOnClicked(std::function<void(const StatusItemClick&)> handler) {
    m_onClicked = std::move(handler);
}

bool FallbackStatusItem::isShown() const {
    return m_current->isShown();
}

void FallbackStatusItem::setOnShownChanged(std::function<void(bool)> handler) {
    m_onShownChanged = std::move(handler);
}

void FallbackStatusItem::setOnUnavailable(std::function<void()> handler) {
    m_onUnavailable = std::move(handler);
}

} // namespace talvorn::platform
