/*
 * Stacks content from the top of a padded column, using an inner layout for the content and a
 * trailing stretch in the outer one.
 */
#include "TALVORN/kit/V3Card.h"

#include "TALVORN/kit/V2Shadow.h"

#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

V3Card::V3Card(qreal padding, QWidget* parent)
    : KitSurface(cornerRadius, parent) {
    // Rounded to a whole number, so 12.5 gives 13; a negative, infinite or NaN padding gives 0.
    const int inset = std::isfinite(padding) && padding > 0 ? static_cast<int>(std::lround(padding)) : 0;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(inset, inset, inset, inset);
    outer->setSpacing(0);
    m_stack = new QVBoxLayout;
    m_stack->setSpacing(spacing);
    outer->addLayout(m_stack);
    outer->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new V2Shadow(this, cornerRadius);
}

void V3Card::addContent(QWidget* content) {
    if (content)
        m_stack->addWidget(content);
}

} // namespace talvorn
