/*
 * Shows the AI usage limits as a tile with a header and, while the feature is off, a chip to turn
 * it on. A click only calls the controller's enable(); the tile itself is redrawn when the
 * controller emits changed, which runs refresh(). The subtitle is worked out from the controller
 * each time and not stored apart from the header.
 */
#include "TALVORN/shell/tiles/AIUsageTile.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QVBoxLayout>

namespace talvorn {

AIUsageTile::AIUsageTile(AIUsageController& usage, QWidget* parent)
    : QWidget(parent), m_usage(usage),
      m_header(new TileHeader(QStringLiteral("gauge.with.needle"), DSCategory::automation, false, QStringLiteral("AI Usage"),
                              QString())),
      m_turnOn(new DSChip(QStringLiteral("Turn On"), std::nullopt, false)) {
    m_turnOn->setOneShot(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    m_turnOn->setFocusPolicy(Qt::TabFocus);
    column->addWidget(m_turnOn, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(m_turnOn, &QAbstractButton::clicked, &m_usage, &AIUsageController::enable);
    connect(&m_usage, &AIUsageController::changed, this, &AIUsageTile::refresh);
    // Fills the tile at once, without waiting for a first signal.
    refresh();
}

QString AIUsageTile::subtitle(const AIUsageController& usage) {
    if (!usage.preferences().enabled)
        return QStringLiteral("Off");
    const auto windows = usage.meterWindows();
    if (windows.isEmpty())
        return QStringLiteral("No limits yet");
    const aiusageviews::MeterReading reading = aiusageviews::meterReading(windows, usage.now());
    QStringList parts;
    // The reading is one joined string, split here to put a provider's name before each value:
    // "40% · 12%" for providers A and B becomes "A 40% · B 12%".
    const QStringList values = reading.value.split(QStringLiteral(" \u00b7 "));
    // value() gives an empty string past the end, so fewer values than windows is harmless.
    for (int i = 0; i < windows.size(); ++i)
        parts << aiusageviews::providerName(windows[i].first) + QLatin1Char(' ') + values.value(i);
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString AIUsageTile::shownSubtitle() const {
    return m_header->subtitle();
}

QAbstractButton* AIUsageTile::turnOnChip() const {
    return m_turnOn;
}

void AIUsageTile::refresh() {
    const bool on = m_usage.preferences().enabled;
    m_header->setSymbol(QStringLiteral("gauge.with.needle"), on);
    m_header->setSubtitle(subtitle(m_usage));
    m_turnOn->setVisible(!on);
    // Reads the header back, so it must follow setSubtitle().
    setAccessibleName(QStringLiteral("AI Usage, ") + m_header->subtitle());
}

} // namespace talvorn
