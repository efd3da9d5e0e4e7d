/*
 * Sums up the software dimming of all screens in one line and offers a chip to end it. The chip
 * calls clearAll on the controller and changes nothing in the tile itself; the controller's
 * changed signal leads to refresh, which reads the levels again. The controller may be null from
 * the start or go away later, so the click handler and refresh both test the guarded pointer.
 */
#include "TALVORN/shell/tiles/DisplaysTile.h"

#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace talvorn {

DisplaysTile::DisplaysTile(SoftwareDimmingController* dimming, QWidget* parent)
    : QWidget(parent)
    , m_dimming(dimming)
    , m_header(new TileHeader(QStringLiteral("sun.max.fill"), DSCategory::devices, false, QStringLiteral("Displays"), QString()))
    , m_clear(new DSChip(QStringLiteral("Clear Dimming"), QStringLiteral("sun.max"), false)) {
    m_clear->setOneShot(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(DSChip::itemSpacing);
    m_clear->setFocusPolicy(Qt::TabFocus);
    chips->addWidget(m_clear);
    chips->addStretch(1);
    column->addLayout(chips);
    column->addStretch(1);
    setToolTip(QStringLiteral("Dim a display"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_dimming)
            m_dimming->clearAll(QStringLiteral("All TALVORN software dimming is cleared."));
    });
    // With no controller there is nothing to follow, and the refresh below settles the tile on its
    // X11 text with the chip hidden.
    if (dimming)
        connect(dimming, &SoftwareDimmingController::changed, this, &DisplaysTile::refresh);
    refresh();
}

QString DisplaysTile::subtitle() const {
    return m_header->subtitle();
}

QAbstractButton* DisplaysTile::clearChip() const {
    return m_clear;
}

void DisplaysTile::refresh() {
    if (!m_dimming) {
        m_header->setSubtitle(QStringLiteral("Dimming works in an X11 session"));
        m_clear->setVisible(false);
        return;
    }
    const QHash<quint32, SoftwareDimmingLevel>& levels = m_dimming->levels();
    // The subtitle names the strongest dimming, not a sum or an average: levels of 20 and 45
    // percent read "Dimmed 45%".
    int darkest = 0;
    for (const SoftwareDimmingLevel& level : levels)
        darkest = std::max(darkest, level.percent);
    // A preview without a kept level reads as normal, with the chip to end it.
    const QString subtitle = levels.isEmpty() ? QStringLiteral("Normal brightness") : QStringLiteral("Dimmed %1%").arg(darkest);
    m_header->setSymbol(QStringLiteral("sun.max.fill"), !levels.isEmpty());
    m_header->setSubtitle(subtitle);
    setAccessibleName(QStringLiteral("Displays, ") + subtitle);
    m_clear->setVisible(m_dimming->hasActiveDimming());
}

} // namespace talvorn
