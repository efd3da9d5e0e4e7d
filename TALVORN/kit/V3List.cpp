/*
 * Stacks the rows it is given in one vertical layout; the Maximum height policy keeps it from
 * stretching past its rows, and null rows are ignored.
 */
#include "TALVORN/kit/V3List.h"

#include "TALVORN/kit/V2Shadow.h"

#include <QVBoxLayout>

namespace talvorn {

V3List::V3List(QWidget* parent)
    : KitSurface(cornerRadius, parent) {
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(padding, padding, padding, padding);
    m_rows->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    new V2Shadow(this, cornerRadius);
}

void V3List::addRow(QWidget* row) {
    if (row)
        m_rows->addWidget(row);
}

} // namespace talvorn
