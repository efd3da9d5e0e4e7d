#include "TALVORN/kit/V3OptionGroup.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSurface.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Shadow.h"
#include "TALVORN/kit/V3Palette.h"

#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr qreal surfaceRadius = 16;

} // namespace

V3OptionGroup::V3OptionGroup(const QString& title, const std::optional<QString>& note, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    m_title = new KitText(title, KitFont::make(15, QFont::Bold, KitFont::Design::rounded),
                          KitSystemColors::label(), this);
    m_title->setHeading(true);
    outer->addWidget(m_title);

    m_surface = new KitSurface(surfaceRadius, this);
    m_rows = new QVBoxLayout(m_surface);
    m_rows->setContentsMargins(16, 6, 16, 6);
    m_rows->setSpacing(0);
    outer->addWidget(m_surface);
    new V2Shadow(m_surface, surfaceRadius);

    if (note) {
        m_note = new KitText(*note, V3Palette::caption(), KitSystemColors::secondaryLabel(), this);
        auto* indent = new QVBoxLayout;
        indent->setContentsMargins(4, 0, 4, 0);
        indent->addWidget(m_note);
        outer->addLayout(indent);
    }
    // Height beyond what the group needs lands under it, so the surface never stretches. The spacer
    // does not expand: a group must not compete with the stretch of the column it sits in.
    outer->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Preferred));
    outer->setStretch(outer->count() - 1, 1);
    // Its height follows its width (the layout reports it): a policy capped at the size hint, which
    // measures every text on one line, would cut wrapping hints.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void V3OptionGroup::addContent(QWidget* content) {
    if (content)
        m_rows->addWidget(content);
}

} // namespace talvorn
