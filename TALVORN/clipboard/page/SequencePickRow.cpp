/*
 * Paints one row by hand: a circle with the pick number, then the title cut to the width left.
 * Entry and number are fixed at construction, so a changed number needs a new row, which
 * PasteInOrderSheet::refresh() creates. Colours are resolved at each paint.
 */
#include "TALVORN/clipboard/page/SequencePickRow.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/clipboard/page/ClipboardPageColors.h"

#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

namespace {

const AdaptiveColor& neutral() {
    static const AdaptiveColor color{QColor(0xF0, 0xF0, 0xF5), QColor(0x3A, 0x3A, 0x40), QColor(0xE4, 0xE4, 0xEA),
                                     QColor(0x46, 0x46, 0x4D)};
    return color;
}

} // namespace

SequencePickRow::SequencePickRow(ClipboardEntry entry, std::optional<int> number, QWidget* parent)
    : QAbstractButton(parent)
    , m_entry(std::move(entry))
    , m_number(number) {
    setObjectName(QStringLiteral("sequencePickRow"));
    setCursor(Qt::PointingHandCursor);
    // Whether the row is picked shows in m_number alone; a checked state would be a second copy to
    // keep in step.
    setCheckable(false);
    // The number is only painted, so assistive tools learn it from this name, such as "Notes,
    // number 2".
    setAccessibleName(m_number ? m_entry.title + QStringLiteral(", number ") + QString::number(*m_number) : m_entry.title);
}

QSize SequencePickRow::sizeHint() const {
    // The 26-pixel circle with 8 pixels above and below: 42.
    return {320, 26 + 16};
}

void SequencePickRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = KitEnvironment::appearance(this);
    const QRectF circle(12, (height() - 26) / 2.0, 26, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush((m_number ? ClipboardPageColors::accent() : neutral()).resolve(appearance));
    painter.drawEllipse(circle);
    if (m_number) {
        painter.setPen(Qt::white);
        painter.setFont(KitFont::make(12, QFont::Bold, KitFont::Design::rounded));
        painter.drawText(circle, Qt::AlignCenter, QString::number(*m_number));
    }
    const QFont font = KitFont::make(14, QFont::Normal);
    painter.setFont(font);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    // The circle ends at 38, so the text starts at 50. In a 320-pixel row it is 320 - 38 - 24 =
    // 258 wide and ends 12 pixels before the edge.
    const QRectF text(circle.right() + 12, 0, width() - circle.right() - 24, height());
    // Drawn as plain text: titles are copied text.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_entry.title, Qt::ElideRight, text.width()));
}

} // namespace talvorn
