/*
 * Supplies the accent colours, small text, rows and warnings of the notch settings, and turns the
 * saved preferences into the island's behaviour.
 */
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/shell/model/IslandNotchPreferences.h"

#include <QHBoxLayout>
#include <QWidget>

namespace talvorn::notchsettings {

const AdaptiveColor& accent() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const AdaptiveColor color{QColor(0x0E8C80), QColor(0x2CC7B6), QColor(0x0A7369), QColor(0x2CC7B6)};
    return color;
}

const AdaptiveColor& deepAccent() {
    // Unlike accent(), the second and fourth colours repeat the first and third.
    static const AdaptiveColor color{QColor(0x0E8C80), QColor(0x0E8C80), QColor(0x0A7369), QColor(0x0A7369)};
    return color;
}

IslandBehavior behavior(const InterfacePreferences& preferences) {
    return IslandBehavior::from(islandOptions(preferences));
}

KitText* smallNote(const QString& text) {
    return new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
}

QWidget* row(std::initializer_list<QWidget*> widgets, int stretchAfter, int spacing) {
    return kitRow(widgets, stretchAfter, spacing);
}

void clear(QLayout* layout) {
    emptyLayout(layout);
}

QWidget* warning(const QString& text, QWidget* control) {
    auto* sign = new SymbolTile(QStringLiteral("exclamationmark.triangle.fill"), 12, KitSystemColors::orange(),
                                QSizeF(16, 16));
    // The holder has no parent yet: the caller must place it in a layout or own it. The sign, the
    // note and the control become its children through the layout.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(sign, 0, Qt::AlignVCenter);
    // The note alone stretches, which keeps a control at the trailing edge.
    line->addWidget(smallNote(text), 1, Qt::AlignVCenter);
    if (control)
        line->addWidget(control, 0, Qt::AlignVCenter);
    return holder;
}

} // namespace talvorn::notchsettings
