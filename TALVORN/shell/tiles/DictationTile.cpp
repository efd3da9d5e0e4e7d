/*
 * Shows dictation's preferences as a header and one chip, and turns a click on the chip into calls
 * on the controller. The tile caches no state: flip writes through the controller, and
 * preferencesChanged leads to refresh, which reads the preferences again and rewrites symbol,
 * subtitle and chip text. The controller is held by a guarded pointer, so both methods return
 * early once it has been destroyed.
 */
#include "TALVORN/shell/tiles/DictationTile.h"

#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/shell/tiles/TileHeader.h"

#include <QVBoxLayout>

namespace talvorn {

DictationTile::DictationTile(DictationController& dictation, QWidget* parent)
    : QWidget(parent)
    , m_dictation(&dictation)
    , m_header(new TileHeader(QStringLiteral("mic"), DSCategory::work, false, QStringLiteral("Dictation"), QString()))
    , m_switch(new DSChip(QString(), std::nullopt, false)) {
    m_switch->setOneShot(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    m_switch->setFocusPolicy(Qt::TabFocus);
    column->addWidget(m_switch, 0, Qt::AlignLeft);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Dictation"));
    connect(m_switch, &QAbstractButton::clicked, this, &DictationTile::flip);
    connect(&dictation, &DictationController::preferencesChanged, this, &DictationTile::refresh);
    // The signal reports later changes only, so the first state has to be read here.
    refresh();
}

QAbstractButton* DictationTile::switchChip() const {
    return m_switch;
}

QString DictationTile::subtitle() const {
    return m_header->subtitle();
}

void DictationTile::refresh() {
    if (!m_dictation)
        return;
    const DictationPreferences& preferences = m_dictation->preferences();
    m_header->setSymbol(preferences.enabled ? QStringLiteral("mic.fill") : QStringLiteral("mic"), preferences.enabled);
    m_header->setSubtitle(preferences.enabled
                              ? QStringLiteral("Hold ") + dictationKeyDisplayName(preferences.key) + QStringLiteral(" and speak")
                              : QStringLiteral("Off"));
    m_switch->setText(preferences.enabled ? QStringLiteral("Turn Off") : QStringLiteral("Turn On"));
}

void DictationTile::flip() {
    if (!m_dictation)
        return;
    // Taken before setEnabled, since the branch below depends on the state before the click: on
    // leads to shutDown, off to requestPermissions.
    const bool wasOn = m_dictation->preferences().enabled;
    m_dictation->setEnabled(!wasOn);
    if (wasOn)
        m_dictation->shutDown();
    else
        m_dictation->requestPermissions();
}

} // namespace talvorn
