/*
 * Builds the whole line once, in the constructor, from a look and a state, and afterwards just
 * reports clicks through moved and switched. It neither reorders nor saves anything, so whoever
 * listens has to apply the change.
 */
#include "TALVORN/shell/notch/NotchOrderRow.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

NotchOrderRow::NotchOrderRow(const Look& look, const State& state, QWidget* parent)
    : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    line->addWidget(new SymbolTile(look.symbol, 13, KitSystemColors::secondaryLabel(), QSizeF(20, 20)), 0,
                    Qt::AlignVCenter);
    m_title = new KitText(look.title, KitFont::make(13, QFont::Normal), KitSystemColors::label());
    m_title->setMaxLines(1);
    // A detail wins over a note: with both set, the note is not shown and noteText() stays null.
    if (look.detail) {
        auto* texts = new QWidget;
        auto* stack = new QVBoxLayout(texts);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(1);
        stack->addWidget(m_title);
        stack->addWidget(notchsettings::smallNote(*look.detail));
        line->addWidget(texts, 1, Qt::AlignVCenter);
    } else {
        line->addWidget(m_title, 0, Qt::AlignVCenter);
        if (look.note) {
            m_note = notchsettings::smallNote(*look.note);
            line->addWidget(m_note, 0, Qt::AlignVCenter);
        }
        // Takes the free space so the controls sit at the right edge; with a detail, the stretch
        // of 1 on the text column does the same.
        line->addStretch(1);
    }
    if (state.arrows) {
        auto* up = new V3IconButton(QStringLiteral("chevron.up"), look.upHelp, KitSystemColors::secondaryLabel());
        auto* down = new V3IconButton(QStringLiteral("chevron.down"), look.downHelp, KitSystemColors::secondaryLabel());
        // An arrow that cannot be used is disabled rather than left out, so the controls of
        // neighbouring rows stay lined up.
        up->setEnabled(state.canMoveUp);
        down->setEnabled(state.canMoveDown);
        connect(up, &QAbstractButton::clicked, this, [this] { emit moved(-1); });
        connect(down, &QAbstractButton::clicked, this, [this] { emit moved(1); });
        line->addWidget(up, 0, Qt::AlignVCenter);
        line->addWidget(down, 0, Qt::AlignVCenter);
        m_up = up;
        m_down = down;
    }
    m_switch = new KitSwitch(KitSwitch::Size::small);
    m_switch->setCheckable(true);
    m_switch->setChecked(state.on);
    m_switch->setEnabled(state.switchEnabled);
    m_switch->setAccessibleName(look.title);
    // Connected to clicked, which setChecked does not emit, so setting the initial state above or
    // from code later is not reported as a user's choice.
    connect(m_switch, &QAbstractButton::clicked, this, &NotchOrderRow::switched);
    line->addWidget(m_switch, 0, Qt::AlignVCenter);
}

} // namespace talvorn
