/*
 * Draws an animated clipboard list with a row of key caps under it. The loop supplies a phase
 * number, look() turns it into rows and flags, and paint() draws those; each phase change is
 * passed on as changed(). Apart from the items and the loop nothing is stored, so the layout is
 * worked out again at every paint. paint() and keyCapRects() both take the font from keyFont() and
 * the vertical position from listTop(), which keeps list and caps aligned.
 */
#include "TALVORN/maintenance/onboarding/ClipboardScene.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

const QColor accent(108, 92, 231);
const QSizeF listSize(290, 190);
constexpr qreal rowHeight = 44;
constexpr qreal rowSpacing = 7;
constexpr qreal columnSpacing = 14;
// A cap is at least this size, what the keys take at the usual text size; a larger text widens it.
constexpr qreal capSide = 34;
constexpr qreal capWidth = 52;
constexpr qreal capPadding = 4;
constexpr qreal heldPadding = 1.5;
constexpr qreal capGap = 4;
constexpr qreal pressedScale = 0.92;

// A side of a cap that holds `text` of the caps' font with padding; held down, the cap is drawn smaller
// but its name is not, and the name still fits with a little padding.
qreal capLength(qreal minimum, qreal text) {
    // The last term makes the cap large enough that, after shrinking, 1.5 is still left on each
    // side of the text. A text 60 wide needs 68 at rest but ceil(63 / 0.92) = 69 for the pressed
    // state, so 69 is used; held down that is 63.48.
    return std::max({minimum, text + 2 * capPadding, std::ceil((text + 2 * heldPadding) / pressedScale)});
}

qreal capHeight(const QFontMetricsF& metrics) { return capLength(capSide, std::ceil(metrics.height())); }

// The top of the list, which the column of the list and the caps under it centres in the scene.
qreal listTop(qreal keysHeight) {
    return (TourScene::drawn.height() - (listSize.height() + columnSpacing + keysHeight)) / 2;
}

} // namespace

const QList<ClipboardScene::Item>& ClipboardScene::demoItems() {
    // Oldest first: look() lists the indices downwards, so the last entry ends up on top and is
    // the one picked.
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
    // With 4 items, phase 2 lists 1, 0 and every phase from 4 on lists 3, 2, 1, 0. Phase 0 starts
    // at -1 and lists nothing.
    for (int index = std::min(itemCount, phase) - 1; index >= 0; --index)
        shown.rows.push_back(index);
    shown.picked = phase > itemCount && itemCount > 0;
    // The paste moment; the phase after it lets the keys go with the newest still picked, and the step
    // on to phase 0 empties the list.
    shown.keysDown = phase == itemCount + 1;
    return shown;
}

const QStringList& ClipboardScene::pasteKeys() {
    static const QStringList keys{QStringLiteral("Ctrl"), QStringLiteral("Super"), QStringLiteral("V")};
    return keys;
}

QFont ClipboardScene::keyFont() { return KitFont::make(13, QFont::Bold, KitFont::Design::rounded); }

QList<QRectF> ClipboardScene::keyCapRects(bool keysDown) {
    const QFontMetricsF metrics(keyFont());
    const qreal height = capHeight(metrics);
    QList<qreal> widths;
    // Starts one gap below zero because the loop adds a gap after each cap, the last included:
    // three caps of 52 give -4 + 3 * 56 = 164.
    qreal rowWidth = -capGap;
    for (const QString& key : pasteKeys()) {
        widths.push_back(capLength(capWidth, std::ceil(metrics.horizontalAdvance(key))));
        rowWidth += widths.back() + capGap;
    }
    const qreal top = listTop(height) + listSize.height() + columnSpacing;
    qreal x = (drawn.width() - rowWidth) / 2;
    QList<QRectF> caps;
    for (const qreal width : widths) {
        QRectF cap(x, top, width, height);
        if (keysDown) {
            const QPointF centre = cap.center();
            cap.setSize(cap.size() * pressedScale);
            cap.moveCenter(centre);
        }
        caps.push_back(cap);
        // Advances by the resting width, so pressed caps shrink in place and do not close up.
        x += width + capGap;
    }
    return caps;
}

// The loop's counts come from m_items, since the parameter has been moved from by then; m_items
// must stay declared ahead of m_loop. Four items give 7 phases, and the last argument, 5, is the
// phase where look() has the keys down.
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
    const QFont capFont = keyFont();
    const QPointF origin((drawn.width() - listSize.width()) / 2, listTop(capHeight(QFontMetricsF(capFont))));

    qreal y = origin.y();
    for (const int index : shown.rows) {
        // Stops at the first row that would cross the bottom of the list. Rows start 51 apart, so
        // a fourth would end at 3 * 51 + 44 = 197, past 190: three are drawn and the oldest are
        // left out.
        if (y + rowHeight > origin.y() + listSize.height())
            break;
        const Item& item = m_items[index];
        const bool highlighted = shown.picked && index == n - 1;
        const QRectF row(origin.x(), y, listSize.width(), rowHeight);
        painter.setPen(highlighted ? QPen(accent, 2) : Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, highlighted ? 255 : 230));
        // The outline is 2 wide and centred on its path, so the path moves in by 1 to keep it
        // inside the row.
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
            // The title gives way to the badge: its width falls from 236 to 204.
            titleRight = badge.left() - 10;
        }
        painter.setPen(QColor(0, 0, 0, 204));
        painter.setFont(KitFont::make(12.5, QFont::Medium));
        const QRectF title(tile.right() + 10, row.top(), titleRight - tile.right() - 10, rowHeight);
        // Elided with the painter's metrics, so the title font has to be set first.
        painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(item.title, Qt::ElideRight, int(title.width())));
        y += rowHeight + rowSpacing;
    }

    // The paste keys under the list.
    painter.setFont(capFont);
    const QList<QRectF> caps = keyCapRects(shown.keysDown);
    for (qsizetype index = 0; index < caps.size(); ++index) {
        painter.setPen(Qt::NoPen);
        // The caps stay bright for both phases after the last item is listed, though they are
        // shrunk only in the first.
        painter.setBrush(QColor(255, 255, 255, phase > n ? 89 : 38));
        painter.drawRoundedRect(caps[index], 8, 8);
        painter.setPen(Qt::white);
        painter.drawText(caps[index], Qt::AlignCenter, pasteKeys()[index]);
    }
    painter.restore();
}

} // namespace talvorn
