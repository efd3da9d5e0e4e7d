#include "TALVORN/maintenance/onboarding/ClipboardScene.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QPainter>
#include <algorithm>

namespace talvorn {

namespace {

const QColor accent(108, 92, 231);
const QSizeF listSize(290, 190);
constexpr qreal rowHeight = 44;
constexpr qreal rowSpacing = 7;
constexpr qreal columnSpacing = 14;
constexpr qreal capSide = 34;

} // namespace

const QList<ClipboardScene::Item>& ClipboardScene::demoItems() {
    static const QList<Item> items{
        {QStringLiteral("text.alignleft"), QStringLiteral("Meeting moved to 3 pm"), QColor(139, 108, 255)},
        {QStringLiteral("link"), QStringLiteral("talvorn.app/help"), QColor(61, 139, 255)},
        {QStringLiteral("photo"), QStringLiteral("Screenshot 14.02"), QColor(226, 70, 143)},
        {QStringLiteral("doc.fill"), QStringLiteral("Invoice-0924.pdf"), QColor(255, 138, 61)},
    };
    return items;
}

ClipboardScene::Look ClipboardScene::look(int itemCount, int phase) {
    Look shown;
    for (int index = std::min(itemCount, phase) - 1; index >= 0; --index)
        shown.rows.push_back(index);
    shown.picked = phase > itemCount && itemCount > 0;
    // The paste moment; the phase after it lets the keys go with the newest still picked, and the step
    // on to phase 0 empties the list.
    shown.keysDown = phase == itemCount + 1;
    return shown;
}

ClipboardScene::ClipboardScene(QList<Item> items, QObject* parent)
    : TourScene(parent)
    , m_items(std::move(items))
    , m_loop(int(m_items.size()) + 3, interval, int(m_items.size()) + 1) {
    connect(&m_loop, &TourLoop::phaseChanged, this, &TourScene::changed);
}

void ClipboardScene::setShown(bool shown, bool reduceMotion) {
    if (shown)
        m_loop.start(reduceMotion);
    else
        m_loop.stop();
}

void ClipboardScene::paint(QPainter& painter, bool reduceMotion) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int phase = m_loop.shownPhase(reduceMotion);
    const int n = int(m_items.size());
    const Look shown = look(n, phase);
    const qreal height = listSize.height() + columnSpacing + capSide;
    const QPointF origin((drawn.width() - listSize.width()) / 2, (drawn.height() - height) / 2);

    qreal y = origin.y();
    for (const int index : shown.rows) {
        if (y + rowHeight > origin.y() + listSize.height())
            break;
        const Item& item = m_items[index];
        const bool highlighted = shown.picked && index == n - 1;
        const QRectF row(origin.x(), y, listSize.width(), rowHeight);
        painter.setPen(highlighted ? QPen(accent, 2) : Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, highlighted ? 255 : 230));
        painter.drawRoundedRect(highlighted ? row.adjusted(1, 1, -1, -1) : row, 12, 12);
        const QRectF tile(row.left() + 8, row.top() + 8, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.tint);
        painter.drawRoundedRect(tile, 8, 8);
        KitSymbols::paint(painter, tile, item.symbol, 14, Qt::white);
        qreal titleRight = row.right() - 8;
        if (highlighted) {
            const QRectF badge(row.right() - 8 - 22, row.center().y() - 9, 22, 18);
            painter.setBrush(accent);
            painter.drawRoundedRect(badge, 5, 5);
            painter.setPen(Qt::white);
            painter.setFont(KitFont::make(11, QFont::Bold));
            painter.drawText(badge, Qt::AlignCenter, QStringLiteral("↵"));
            titleRight = badge.left() - 10;
        }
        painter.setPen(QColor(0, 0, 0, 204));
        painter.setFont(KitFont::make(12.5, QFont::Medium));
        const QRectF title(tile.right() + 10, row.top(), titleRight - tile.right() - 10, rowHeight);
        painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(item.title, Qt::ElideRight, int(title.width())));
        y += rowHeight + rowSpacing;
    }

    // The paste keys under the list.
    const QStringList keys{QStringLiteral("Ctrl"), QStringLiteral("Super"), QStringLiteral("V")};
    const qreal capWidth = 52;
    const qreal keysWidth = capWidth * 3 + 4 * 2;
    qreal x = (drawn.width() - keysWidth) / 2;
    const qreal keysTop = origin.y() + listSize.height() + columnSpacing;
    painter.setFont(KitFont::make(13, QFont::Bold, KitFont::Design::rounded));
    for (const QString& key : keys) {
        QRectF cap(x, keysTop, capWidth, capSide);
        if (shown.keysDown)
            cap = QRectF(cap.center() - QPointF(cap.width() * 0.46, cap.height() * 0.46), cap.size() * 0.92);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, phase > n ? 89 : 38));
        painter.drawRoundedRect(cap, 8, 8);
        painter.setPen(Qt::white);
        painter.drawText(cap, Qt::AlignCenter, key);
        x += capWidth + 4;
    }
    painter.restore();
}

} // namespace talvorn
