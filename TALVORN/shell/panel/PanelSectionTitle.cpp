/*
 * Holds one caption text in a layout whose only margin is 2 points at the top, so its size follows
 * from the text plus that margin.
 */
#include "TALVORN/shell/panel/PanelSectionTitle.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QVBoxLayout>

namespace talvorn {

PanelSectionTitle::PanelSectionTitle(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_text(
          new KitText(title, KitFont::make(11, QFont::DemiBold), KitSystemColors::secondaryLabel(), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(m_text);
}

} // namespace talvorn
