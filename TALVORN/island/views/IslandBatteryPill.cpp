/*
 * Draws a battery snapshot as a small capsule with a percentage and sometimes a bolt. setSnapshot
 * stores the snapshot, and text, showsBolt and isLow derive their answers from it on each call, so
 * visibility, size and painting agree without further state. sizeHint and paintEvent add up the
 * same paddings and font and have to change together.
 */
#include "TALVORN/island/views/IslandBatteryPill.h"

#include "TALVORN/kit/KitSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

constexpr double pillHeight = 22;
constexpr double padding = 7;
constexpr double boltSide = 9;
constexpr double gap = 4;

// Fixed, as all of the island's text (see IslandView's pixelFont): the pill has the notch's height.
QFont percentFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

IslandBatteryPill::IslandBatteryPill(QWidget* parent)
    : QWidget(parent) {
    setVisible(false);
}

void IslandBatteryPill::setSnapshot(const std::optional<BatterySnapshot>& snapshot) {
    m_snapshot = snapshot;
    setToolTip(tooltipFor(snapshot ? snapshot->minutesRemaining : std::nullopt));
    // Visibility follows the same test that paintEvent uses. The bolt and the digits change the
    // width, hence the new geometry as well as the repaint.
    setVisible(text().has_value());
    updateGeometry();
    update();
}

std::optional<QString> IslandBatteryPill::text() const {
    // An unknown presence counts as absent, while a charge of 0 is a value like another and shows
    // as 0%.
    if (!m_snapshot || !m_snapshot->isPresent.value_or(false) || !m_snapshot->percentage)
        return std::nullopt;
    return QStringLiteral("%1%").arg(*m_snapshot->percentage);
}

bool IslandBatteryPill::showsBolt() const {
    return m_snapshot && (m_snapshot->isCharging.value_or(false) || m_snapshot->isExternalPower.value_or(false));
}

bool IslandBatteryPill::isLow() const {
    // An unknown power source counts as battery power, so 20 with no word of an adapter is low and
    // 21 is not.
    return m_snapshot && m_snapshot->percentage && *m_snapshot->percentage <= 20 &&
           !m_snapshot->isExternalPower.value_or(false);
}

QString IslandBatteryPill::tooltipFor(std::optional<int> minutesRemaining) {
    if (!minutesRemaining)
        return QStringLiteral("Battery");
    // 135 minutes give "2 h 15 min left".
    return QString::asprintf("%lld h %lld min left", static_cast<long long>(*minutesRemaining / 60),
                             static_cast<long long>(*minutesRemaining % 60));
}

QSize IslandBatteryPill::sizeHint() const {
    const std::optional<QString> shown = text();
    if (!shown)
        return QSize(0, 0);
    double width = 2 * padding + QFontMetricsF(percentFont(font())).horizontalAdvance(*shown);
    // The bolt takes 9 plus a gap of 4, the same 13 by which paintEvent moves the text.
    if (showsBolt())
        width += boltSide + gap;
    return QSize(int(std::ceil(width)), int(pillHeight));
}

void IslandBatteryPill::paintEvent(QPaintEvent*) {
    const std::optional<QString> shown = text();
    if (!shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred, should the layout make the widget higher than the pill: at a height of 30 it starts
    // at 4.
    const QRectF area(0, (height() - pillHeight) / 2, width(), pillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    painter.drawRoundedRect(area, pillHeight / 2, pillHeight / 2);
    double left = padding;
    if (showsBolt()) {
        KitSymbols::paint(painter, QRectF(left, area.top(), boltSide, pillHeight), QStringLiteral("bolt.fill"), boltSide,
                          QColor(0x30, 0xD1, 0x58));
        left += boltSide + gap;
    }
    painter.setFont(percentFont(font()));
    painter.setPen(isLow() ? QColor(0xFF, 0x45, 0x3A) : QColor::fromRgbF(1, 1, 1, 0.8f));
    painter.drawText(QRectF(left, area.top(), width() - left, pillHeight), Qt::AlignLeft | Qt::AlignVCenter, *shown);
}

} // namespace talvorn
