/*
 * Paints an application as a button without child widgets: icon, name and caption are drawn in
 * paintEvent at fixed offsets that sizeHint has to match. A click runs showCard, which opens one
 * popup card at a time, built from the facts the tile received at construction. The uninstall
 * callback serves both the card and the context menu. The inventory is held by reference and must
 * outlive the tile.
 */
#include "TALVORN/apps/page/AppTile.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/page/AppDetailCard.h"
#include "TALVORN/apps/page/AppRow.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

namespace talvorn {

AppTile::AppTile(const InstalledApplication& app, std::optional<QString> caption, AppInventoryController& inventory,
                 AppFacts facts, std::function<void()> uninstall, QWidget* parent)
    : QAbstractButton(parent), m_app(app), m_caption(std::move(caption)), m_inventory(inventory), m_facts(facts),
      m_uninstall(std::move(uninstall)) {
    setObjectName(QStringLiteral("AppTile"));
    // The painted name is cut to 92 pixels, so the tooltip carries it in full.
    setToolTip(app.name);
    // The button's own text is never set, so assistive tools need the name from here.
    setAccessibleName(app.name);
    // sizeHint reads m_caption, which the initialiser list has already set.
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &AppTile::showCard);
}

AppTile::~AppTile() = default;

AppDetailCard* AppTile::card() const { return m_card.data(); }

// The name ends 82 pixels down (8 + 52 + 6 + 16), which leaves 10 below it in 92. A caption takes
// 83 to 97 and leaves 9 in 106.
QSize AppTile::sizeHint() const { return {tileWidth, m_caption ? 106 : 92}; }

void AppTile::showCard() {
    // The QPointer becomes null when the card is deleted, so a closed card does not block the next
    // one for good.
    if (m_card)
        return;
    auto* card = new AppDetailCard(m_app, m_facts, m_inventory, m_uninstall, this);
    // The popup flag makes the card a window of its own while the tile remains its parent. It is
    // set before move, whose position then counts in screen coordinates.
    card->setWindowFlags(Qt::Popup);
    card->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint below = mapToGlobal(QPoint(width() / 2 - AppDetailCard::cardWidth / 2, height()));
    card->move(below);
    // A window is sized by its size hint, which knows nothing of the wrapped lines at the card's
    // fixed width: the rows came out shorter than their text and were drawn over each other.
    card->ensurePolished();
    // Polishing comes first because the style it applies can change the height of the wrapped
    // text.
    card->resize(AppDetailCard::cardWidth, card->heightForWidth(AppDetailCard::cardWidth));
    m_card = card;
    card->show();
}

void AppTile::contextMenuEvent(QContextMenuEvent* event) {
    // popup below returns at once, so the menu has to live on the heap and delete itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), this, [this] { m_inventory.openApplication(m_app); });
    menu->addAction(QStringLiteral("Show in File Manager"), this, [this] { m_inventory.revealApplication(m_app); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Uninstall…"), this, [this] {
        if (m_uninstall)
            m_uninstall();
    });
    menu->popup(event->globalPos());
}

void AppTile::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppTile::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = KitEnvironment::appearance(this);
    if (m_hovering) {
        QColor fill = KitSystemColors::label().resolve(appearance);
        fill.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 14, 14);
    }
    // Hovering grows the icon about its centre: 52 becomes 56 (56.16 cut down), and the rectangle
    // moves from (24, 8) to (22, 6).
    const int side = m_hovering ? int(iconSide * 1.08) : iconSide;
    const QRect iconRect((width() - side) / 2, 8 + (iconSide - side) / 2, side, side);
    installedApplicationIcon(m_app).paint(&painter, iconRect);
    QFont nameFont = KitFont::make(11.5, QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    // Placed by iconSide and not by the grown side, so the name stays still while the icon grows.
    const QRect nameRect(4, 8 + iconSide + 6, width() - 8, 16);
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(nameFont).elidedText(m_app.name, Qt::ElideRight, nameRect.width()));
    if (m_caption) {
        QFont captionFont = KitFont::make(10.5, QFont::Normal);
        painter.setFont(captionFont);
        painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
        // QRect::bottom is the last row inside the rectangle, here 66 + 16 - 1 = 81, so the
        // caption starts at 83.
        const QRect captionRect(4, nameRect.bottom() + 2, width() - 8, 14);
        painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(captionFont).elidedText(*m_caption, Qt::ElideRight, captionRect.width()));
    }
}

} // namespace talvorn
