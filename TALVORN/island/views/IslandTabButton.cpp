/*
 * Makes a header button out of IslandButton by giving it a Look worked out from the tab and
 * whether it is selected, then paints a count over the base picture. badgeText alone decides
 * whether there is a badge; the width, the size hint and the painting all go through it, so the
 * room reserved and the badge drawn agree.
 */
#include "TALVORN/island/views/IslandTabButton.h"

#include "TALVORN/island/views/IslandActivityTint.h"
#include "TALVORN/island/views/IslandLabels.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

constexpr double badgeSide = 14;
constexpr double badgeGap = 5;

// Fixed, as all of the island's text (see IslandView's pixelFont): the count fits its 14-pixel badge.
QFont badgeFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(9);
    font.setWeight(QFont::Bold);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

IslandButton::Look IslandTabButton::lookFor(IslandTab tab, bool selected, bool showsTitle) {
    Look look;
    look.symbol = islandTabSymbol(tab);
    if (selected && showsTitle)
        look.title = islandTabTitle(tab);
    // Selected, the three fills are equal, so hovering or pressing changes nothing.
    look.fill = selected ? 0.16 : 0;
    look.hoverFill = selected ? 0.16 : 0.08;
    look.pressedFill = selected ? 0.16 : 0.12;
    look.content = selected ? 1 : 0.55;
    look.hoverContent = selected ? 1 : 0.85;
    return look;
}

IslandTabButton::IslandTabButton(IslandTab tab, bool selected, int badge, bool showsTitle, QWidget* parent)
    : IslandButton(lookFor(tab, selected, showsTitle), parent)
    , m_tab(tab)
    , m_selected(selected)
    , m_badge(badge) {
    setToolTip(islandTabTitle(tab));
    setAccessibleName(islandTabTitle(tab));
    setCheckable(true);
    setChecked(selected);
}

std::optional<QString> IslandTabButton::badgeText() const {
    if (m_selected || m_badge <= 0)
        return std::nullopt;
    return QString::number(m_badge);
}

double IslandTabButton::badgeWidth() const {
    const std::optional<QString> text = badgeText();
    if (!text)
        return 0;
    // At least as wide as it is high, so a single digit sits in a circle. With digits 6 wide, one
    // gives 14 and two give 20.
    return std::max(badgeSide, QFontMetricsF(badgeFont(font())).horizontalAdvance(*text) + 8);
}

QSize IslandTabButton::sizeHint() const {
    QSize size = IslandButton::sizeHint();
    // A badge 14 wide adds 19 with its gap; rounding up keeps a fraction from being lost.
    if (badgeText())
        size.rwidth() += int(std::ceil(badgeWidth() + badgeGap));
    return size;
}

void IslandTabButton::paintEvent(QPaintEvent* event) {
    IslandButton::paintEvent(event);
    const std::optional<QString> text = badgeText();
    if (!text)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = badgeWidth();
    // Placed against the right padding, in the room sizeHint added, and centred on the height.
    const QRectF badge(this->width() - look().padding - width, (height() - badgeSide) / 2, width, badgeSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(islandActivityTint(IslandActivityKind::download)
                         .resolve(platform::AppearanceState{.colorScheme = platform::ColorScheme::dark}));
    painter.drawRoundedRect(badge, badgeSide / 2, badgeSide / 2);
    painter.setFont(badgeFont(font()));
    painter.setPen(Qt::black);
    painter.drawText(badge, Qt::AlignCenter, *text);
}

} // namespace talvorn
