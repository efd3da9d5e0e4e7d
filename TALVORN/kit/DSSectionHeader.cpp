/*
 * Lays out a heading, a flexible gap and an optional trailing control in one row without outer
 * margins; all the work happens in the constructor.
 */
#include "TALVORN/kit/DSSectionHeader.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>

namespace talvorn {

DSSectionHeader::DSSectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_trailing(trailing) {
    m_title = new KitText(title, V3Palette::heading(), KitSystemColors::label(), this);
    m_title->setHeading(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Qt's box layouts align no baselines; the title and the control share their vertical centre.
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    // Index 1 is the spacer, whether or not a trailing control follows. It absorbs the spare
    // width, which keeps the control at the far end.
    row->setStretch(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace talvorn
