/*
 * Paints a clickable card for one file recipe and hands local files dropped on it to a callback
 * given at construction. Clicks are left to the QAbstractButton base; only drags and painting are
 * handled here. Drag enter and drop share one acceptance test, and a flag they keep with drag
 * leave switches the highlighted look. The size hint and the text frames are computed from the
 * same constants, so a change to one has to be matched in the others.
 */
#include "TALVORN/files/filetools/RecipeTile.h"

#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace talvorn {

RecipeTile::RecipeTile(FileRecipe recipe, QString subtitle, std::function<void(const QStringList&)> dropped, QWidget* parent)
    : QAbstractButton(parent), m_recipe(recipe), m_subtitle(std::move(subtitle)), m_dropped(std::move(dropped))
{
    setObjectName(QStringLiteral("recipeTile-") + FileRecipes::rawValue(recipe));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(minimumTileWidth);
    // Run again on the stored text to build the tooltip and accessible name; the parameter itself
    // was moved from above.
    setSubtitle(m_subtitle);
}

void RecipeTile::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    const QString title = FileRecipes::title(m_recipe);
    setToolTip(title + QStringLiteral(": ") + subtitle + QStringLiteral(". Click to choose files, or drop them here."));
    setAccessibleName(title + QStringLiteral(", ") + subtitle);
    update();
}

namespace {

// At the standard text size: the tile's height, and the heights of the title's line and of the room
// for the subtitle's two lines in it.
constexpr int designHeight = 128;
constexpr int titleHeight = 20;
constexpr int subtitleHeight = 34;
constexpr qreal inset = 16;
constexpr qreal badgeSide = 36;

} // namespace

QSize RecipeTile::sizeHint() const
{
    // Only the growth of the text lines is added: if 20 scales to 24 and 34 to 41, the height is
    // 128 + 4 + 7 = 139. Badge and margins keep their size.
    return {170, designHeight + KitFont::textLength(titleHeight) - titleHeight + KitFont::textLength(subtitleHeight) -
                     subtitleHeight};
}

QRectF RecipeTile::titleFrame(const QSizeF& size)
{
    // Inside the card's one-pixel border, under the symbol's badge.
    return {1 + inset, 1 + inset + badgeSide + 8, size.width() - 2 - 2 * inset, qreal(KitFont::textLength(titleHeight))};
}

QRectF RecipeTile::subtitleFrame(const QSizeF& size)
{
    const QRectF title = titleFrame(size);
    // With a 128 high tile and a 20 high title, the title ends at 81, so this starts at 83 and is
    // 128 - 1 - 81 - 12 = 34 high, which is subtitleHeight.
    return {title.left(), title.bottom() + 2, title.width(), size.height() - 1 - title.bottom() - 12};
}

QStringList RecipeTile::droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    // Other URLs are skipped, so a mixed drop still delivers its local paths, in their original
    // order.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

bool RecipeTile::acceptsDrop(const QMimeData* data) const { return isEnabled() && !droppedFiles(data).isEmpty(); }

bool RecipeTile::drop(const QMimeData* data)
{
    // Tested again here, since the tile may have been disabled after the drag entered.
    if (!acceptsDrop(data))
        return false;
    if (m_dropped)
        m_dropped(droppedFiles(data));
    // An acceptable drop counts as taken even when no callback is set.
    return true;
}

void RecipeTile::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    m_targeted = true;
    update();
    event->acceptProposedAction();
}

void RecipeTile::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_targeted = false;
    update();
    event->accept();
}

void RecipeTile::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here too.
    m_targeted = false;
    update();
    if (drop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RecipeTile::paintEvent(QPaintEvent*)
{
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor accent = studioAccentColor().resolve(appearance);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in from each edge, so the two-pixel outline, centred on the path, isn't cut off by
    // the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    painter.fillPath(shape, palette().color(QPalette::Base));
    painter.setPen(QPen(m_targeted ? accent : palette().color(QPalette::Midlight), m_targeted ? 2 : 1));
    // Drawn before the opacity is lowered: a disabled tile keeps its card and border at full
    // strength and fades only the contents.
    painter.drawPath(shape);
    if (!isEnabled())
        painter.setOpacity(0.45);

    const QRectF badge(card.left() + inset, card.top() + inset, badgeSide, badgeSide);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(badge, 10, 10);
    QColor badgeFill = accent;
    if (!m_targeted)
        badgeFill.setAlphaF(0.13);
    painter.fillPath(badgeShape, badgeFill);
    KitSymbols::paint(painter, badge, FileRecipes::symbolName(m_recipe), 18, m_targeted ? QColor(Qt::white) : accent);

    painter.setPen(KitSystemColors::label().resolve(appearance));
    const QRectF titleRect = titleFrame(size());
    // A long title in a narrow tile steps down a point or two before it is cut.
    for (int points = 14; points >= 12; --points) {
        // If no size fits, the 12 point font stays set and the elision below measures with it.
        painter.setFont(KitFont::make(points, QFont::DemiBold));
        if (painter.fontMetrics().horizontalAdvance(FileRecipes::title(m_recipe)) <= titleRect.width())
            break;
    }
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(FileRecipes::title(m_recipe), Qt::ElideRight, int(titleRect.width())));
    painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    painter.setFont(KitFont::make(11, QFont::Normal));
    const QRectF subtitleRect = subtitleFrame(size());
    painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_subtitle);
    if (hasFocus()) {
        // Undoes the disabled fade so the focus ring, which covers the border, is at full
        // strength.
        painter.setOpacity(1);
        painter.setPen(QPen(accent, 2));
        painter.drawPath(shape);
    }
}

} // namespace talvorn
