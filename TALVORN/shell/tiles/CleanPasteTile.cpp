#include "TALVORN/shell/tiles/CleanPasteTile.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QVBoxLayout>

namespace talvorn {

CleanPasteTile::CleanPasteTile(CleanPasteController& cleaner, QWidget* parent)
    : QWidget(parent)
    , m_cleaner(&cleaner)
    , m_header(new TileHeader(QStringLiteral("wand.and.sparkles"), DSCategory::work, false, QStringLiteral("Clean Paste"),
                              QString()))
    , m_switch(new DSChip(QString(), std::nullopt, false))
    , m_cleanNow(new DSChip(QStringLiteral("Clean Now"), std::nullopt, false)) {
    m_switch->setOneShot(true);
    m_cleanNow->setOneShot(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    // "Turn On" and "Clean Now" are wider together than a half-width tile of the panel: the second
    // goes under the first rather than both being cut.
    auto* chips = new DSFlow(DSChip::itemSpacing);
    for (DSChip* chip : {m_switch, m_cleanNow}) {
        chip->setFocusPolicy(Qt::TabFocus);
        chips->addWidget(chip);
    }
    column->addLayout(chips);
    column->addStretch(1);
    connect(m_switch, &QAbstractButton::clicked, this, &CleanPasteTile::flipAutomatic);
    connect(m_cleanNow, &QAbstractButton::clicked, this, [this] {
        // The controller publishes its own message on how the cleaning went.
        if (m_cleaner)
            (void)m_cleaner->cleanNow();
    });
    connect(&cleaner, &CleanPasteController::optionsChanged, this, &CleanPasteTile::refresh);
    connect(&cleaner, &CleanPasteController::isEnabledChanged, this, &CleanPasteTile::refresh);
    refresh();
}

QAbstractButton* CleanPasteTile::switchChip() const {
    return m_switch;
}

QAbstractButton* CleanPasteTile::cleanNowChip() const {
    return m_cleanNow;
}

QString CleanPasteTile::subtitle() const {
    return m_header->subtitle();
}

void CleanPasteTile::refresh() {
    if (!m_cleaner)
        return;
    const bool automatic = m_cleaner->options().automatic;
    m_header->setSymbol(QStringLiteral("wand.and.sparkles"), automatic);
    m_header->setSubtitle(automatic ? QStringLiteral("Every copy is cleaned") : QStringLiteral("Copies stay as they are"));
    setAccessibleName(QStringLiteral("Clean Paste"));
    m_switch->setText(automatic ? QStringLiteral("Turn Off") : QStringLiteral("Turn On"));
    m_switch->setEnabled(m_cleaner->isEnabled());
    m_cleanNow->setEnabled(m_cleaner->isEnabled());
}

// Through the controller's one way to change its settings, which stores them and restarts the watch.
void CleanPasteTile::flipAutomatic() {
    if (!m_cleaner)
        return;
    CleanPasteOptions options = m_cleaner->options();
    options.automatic = !options.automatic;
    m_cleaner->setOptions(options);
}

} // namespace talvorn
