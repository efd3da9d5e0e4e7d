/*
 * Lays out a page's badge and title in one row, taking symbol, category and title text from the
 * destination once, at construction.
 */
#include "TALVORN/shell/mainwindow/PageHeader.h"

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>

namespace talvorn {

PageHeader::PageHeader(TalvornDestination destination, QWidget* parent)
    : QWidget(parent)
    , m_destination(destination)
    , m_badge(
          new DSIconBadge(destinationSymbol(destination), destinationCategory(destination), true, badgeSize))
    , m_title(new KitText(destinationTitle(destination),
                          KitFont::make(titlePixels, QFont::Bold, KitFont::Design::rounded),
                          KitSystemColors::label())) {
    setObjectName(QStringLiteral("pageHeader"));
    m_title->setMaxLines(1);
    m_title->setHeading(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, topInset, horizontalInset, bottomInset);
    row->setSpacing(spacing);
    // The badge and the title were created without a parent; adding them to the layout installed
    // on this widget makes it their parent, which then deletes them.
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // The expanding spacer takes up the spare width, so the badge and the title stay together at
    // the left.
    row->addSpacerItem(
        new QSpacerItem(minimumTrailingSpace, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

} // namespace talvorn
