#include "platform/statusitems/TrayIconStatusItem.h"

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace talvorn::platform {

TrayIconStatusItem::TrayIconStatusItem() : m_icon(std::make_unique<QSystemTrayIcon>()) {
    // No context menu of Qt's own: the right click goes to the handler, which opens the menu it
    // builds at that moment.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (!m_onClicked)
                             return;
                         switch (reason) {
                         case QSystemTrayIcon::Trigger:
                             m_onClicked(StatusItemClick{StatusItemClick::Button::left, {}});
                             break;
                         case QSystemTrayIcon::Context:
                             m_onClicked(StatusItemClick{StatusItemClick::Button::right, {}});
                             break;
                         case QSystemTrayIcon::MiddleClick:
                             m_onClicked(StatusItemClick{StatusItemClick::Button::middle, {}});
                             break;
                         default:
                             break;
                         }
                     });
}

TrayIconStatusItem::~TrayIconStatusItem() = default;

void TrayIconStatusItem::setImage(const QImage& image) {
    m_icon->setIcon(QIcon(QPixmap::fromImage(image)));
    const bool shown = !image.isNull() && QSystemTrayIcon::isSystemTrayAvailable();
    m_icon->setVisible(shown);
    if (shown != m_shown) {
        m_shown = shown;
        if (m_onShownChanged)
            m_onShownChanged(shown);
    }
}

void TrayIconStatusItem::setToolTip(const QString& text) {
    m_icon->setToolTip(text);
}

// The XEmbed tray has no separate label; the tool tip is what assistive technologies read.
void TrayIconStatusItem::setAccessibleLabel(const QString&) {}

void TrayIconStatusItem::setOnClicked(std::function<void(const StatusItemClick&)> handler) {
    m_onClicked = std::move(handler);
}

bool TrayIconStatusItem::isShown() const {
    return m_shown;
}

void TrayIconStatusItem::setOnShownChanged(std::function<void(bool)> handler) {
    m_onShownChanged = std::move(handler);
}

// The last resort: nothing stands in for it, so there is nothing to report.
void TrayIconStatusItem::setOnUnavailable(std::function<void()>) {}

} // namespace talvorn::platform
