/*
 * Paints a list row as two stacked, elided lines over an optional rounded fill, and reports the
 * height such a row needs. The view lays rows out from that height and hands the rectangle back
 * for painting, so the fonts and margins used in both places must agree. Colours are resolved on
 * each paint for the appearance of the widget being drawn.
 */
#include "TALVORN/clipboard/snippets/SnippetListRow.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QPainterPath>

namespace talvorn {

namespace {

constexpr int padding = 8;

} // namespace

void SnippetListRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto appearance = KitEnvironment::appearance(option.widget);
    // The font, pen and render hint change below; the matching restore gives the view its painter
    // back unchanged for the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(option.rect).adjusted(2, 1, -2, -1);
    std::optional<QColor> fill;
    // Selection is tested first, so a selected row under the pointer keeps the accent fill. A row
    // in neither state gets no fill.
    if (option.state & QStyle::State_Selected)
        fill = KitSystemColors::accent().withOpacity(0.14).resolve(appearance);
    else if (option.state & QStyle::State_MouseOver)
        fill = KitSystemColors::label().withOpacity(0.06).resolve(appearance);
    if (fill) {
        QPainterPath shape;
        shape.addRoundedRect(area, 8, 8);
        painter->fillPath(shape, *fill);
    }
    // Half the padding goes above and half below: 4 + 4 is the 8 that sizeHint adds to the two
    // line heights.
    const QRect text = option.rect.adjusted(padding, padding / 2, -padding, -padding / 2);
    const QFont titleFont = KitFont::make(13, QFont::DemiBold);
    const QFont previewFont = KitFont::make(12, QFont::Normal);
    const int titleHeight = QFontMetrics(titleFont).height();
    painter->setFont(titleFont);
    painter->setPen(KitSystemColors::label().resolve(appearance));
    painter->drawText(QRect(text.left(), text.top(), text.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter->setFont(previewFont);
    painter->setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    const QString preview = index.data(previewRole).toString();
    painter->drawText(QRect(text.left(), text.top() + titleHeight, text.width(), QFontMetrics(previewFont).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(previewFont).elidedText(preview, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize SnippetListRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int height = QFontMetrics(KitFont::make(13, QFont::DemiBold)).height()
                       + QFontMetrics(KitFont::make(12, QFont::Normal)).height() + padding;
    // Line heights of 16 and 15 would give 16 + 15 + 8 + 2 = 41. The last 2 match the one pixel by
    // which paint insets the fill at top and bottom.
    return {option.rect.width(), height + 2};
}

} // namespace talvorn
