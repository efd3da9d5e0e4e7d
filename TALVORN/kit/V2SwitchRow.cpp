/*
 * Builds a settings row whose switch is the only holder of the shown value: isChecked() and
 * setChecked() go straight to it. A user's flip travels from the switch's clicked() to the row's
 * toggled(), and the caller stores the setting.
 */
#include "TALVORN/kit/V2SwitchRow.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Shadow.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

V2SwitchRow::V2SwitchRow(const QString& title, const std::optional<QString>& subtitle,
                         const std::optional<QString>& symbol, bool isOn, QWidget* parent)
    : KitSurface(cornerRadius, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    if (symbol) {
        m_symbol = new SymbolTile(*symbol, 15, KitSystemColors::secondaryLabel(), QSizeF(24, 0), this);
        row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    // Stretches centre the column: an aligned nested layout would ignore its height for its width.
    texts->addStretch(1);
    m_title = new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label(), this);
    texts->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new KitText(*subtitle, V3Palette::detail(), KitSystemColors::secondaryLabel(), this);
        texts->addWidget(m_subtitle);
    }
    texts->addStretch(1);
    // The texts take all the spare width, which pushes the switch to the trailing edge.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_switch = new KitSwitch(KitSwitch::Size::regular, this);
    m_switch->setChecked(isOn);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // It listens to clicked(), not to changes of the checked state, so a value set through
    // setChecked() does not come back to the caller as toggled().
    connect(m_switch, &KitSwitch::clicked, this, [this](bool checked) { Q_EMIT toggled(checked); });

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // No pointer is kept because the surface owns its shadow. The radius is the surface's own, so
    // outline and corners match.
    new V2Shadow(this, cornerRadius);
}

bool V2SwitchRow::isChecked() const {
    return m_switch->isChecked();
}

void V2SwitchRow::setChecked(bool checked) {
    m_switch->setChecked(checked);
}

} // namespace talvorn
