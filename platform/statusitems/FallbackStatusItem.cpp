#include "platform/statusitems/FallbackStatusItem.h"

namespace talvorn::platform {

FallbackStatusItem::FallbackStatusItem(std::unique_ptr<StatusItem> primary,
                                       std::function<std::unique_ptr<StatusItem>()> makeFallback)
    : m_primary(std::move(primary))
    , m_makeFallback(std::move(makeFallback)) {
    // The handler is looked up at click time, so one set or replaced later takes effect without
    // touching the items.
    m_primary->setOnClicked([this](const StatusItemClick& click) {
        if (m_onClicked)
            m_onClicked(click);
    });
    m_primary->setOnShownChanged([this](bool shown) { primaryShownChanged(shown); });
    m_primary->setOnUnavailable([this] {
        if (!m_primary->isShown())
            standIn();
    });
}

FallbackStatusItem::~FallbackStatusItem() = default;

void FallbackStatusItem::attach(StatusItem& item) {
    item.setOnClicked([this](const StatusItemClick& click) {
        if (m_onClicked)
            m_onClicked(click);
    });
    // The argument is ignored because the state reported covers both items.
    item.setOnShownChanged([this](bool) { reportShown(); });
    item.setOnUnavailable({});
    item.setToolTip(m_toolTip);
    item.setAccessibleLabel(m_label);
    item.setTitle(m_title);
    item.setLabel(m_valueLabel);
    if (!m_image.isNull())
        item.setImage(m_image);
    if (!m_iconName.isEmpty())
        item.setSymbolicIcon(m_iconName, m_iconSvg);
}

void FallbackStatusItem::standIn() {
    if (!m_fallback && m_makeFallback)
        m_fallback = m_makeFallback();
    if (!m_fallback) {
        // Nothing shows the item now; the primary still takes over if its tray appears later.
        if (!m_unavailableReported && m_onUnavailable) {
            m_unavailableReported = true;
            m_onUnavailable();
        }
        return;
    }
    attach(*m_fallback);
    reportShown();
}

void FallbackStatusItem::primaryShownChanged(bool shown) {
    if (shown)
        m_fallback.reset();
    else
        standIn();
    reportShown();
}

void FallbackStatusItem::reportShown() {
    const bool shown = isShown();
    if (shown == m_reportedShown)
        return;
    // Stored before the handler runs, so a nested call sees the current state and does not report
    // it twice.
    m_reportedShown = shown;
    if (m_onShownChanged)
        m_onShownChanged(shown);
}

void FallbackStatusItem::setImage(const QImage& image) {
    // Kept for attach(), as in the other content setters.
    m_image = image;
    m_primary->setImage(image);
    if (m_fallback)
        m_fallback->setImage(image);
}

void FallbackStatusItem::setSymbolicIcon(const QString& name, const QByteArray& svg) {
    m_iconName = name;
    m_iconSvg = svg;
    m_primary->setSymbolicIcon(name, svg);
    if (m_fallback)
        m_fallback->setSymbolicIcon(name, svg);
}

void FallbackStatusItem::setToolTip(const QString& text) {
    m_toolTip = text;
    m_primary->setToolTip(text);
    if (m_fallback)
        m_fallback->setToolTip(text);
}

void FallbackStatusItem::setAccessibleLabel(const QString& text) {
    m_label = text;
    m_primary->setAccessibleLabel(text);
    if (m_fallback)
        m_fallback->setAccessibleLabel(text);
}

void FallbackStatusItem::setTitle(const QString& text) {
    m_title = text;
    m_primary->setTitle(text);
    if (m_fallback)
        m_fallback->setTitle(text);
}

void FallbackStatusItem::setLabel(const QString& text) {
    m_valueLabel = text;
    m_primary->setLabel(text);
    if (m_fallback)
        m_fallback->setLabel(text);
}

void FallbackStatusItem::setOnClicked(std::function<void(const StatusItemClick&)> handler) {
    m_onClicked = std::move(handler);
}

bool FallbackStatusItem::isShown() const {
    return m_primary->isShown() || (m_fallback && m_fallback->isShown());
}

void FallbackStatusItem::setOnShownChanged(std::function<void(bool)> handler) {
    m_onShownChanged = std::move(handler);
}

void FallbackStatusItem::setOnUnavailable(std::function<void()> handler) {
    // Setting a handler does not replay an earlier event.
    m_onUnavailable = std::move(handler);
}

} // namespace talvorn::platform
