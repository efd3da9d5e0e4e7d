/*
 * Lays out a thumbnail beside a column holding the text and, when given, the action, on a rounded
 * surface with a shadow.
 */
#include "TALVORN/maintenance/onboarding/V3DemoEmpty.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Shadow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

V3DemoEmpty::V3DemoEmpty(QList<QColor> colors, SceneThumb::Anchor anchor, const QString& text,
                         std::unique_ptr<TourScene> scene, QWidget* action, QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_action(action) {
    m_thumb = new SceneThumb(std::move(colors), anchor, thumbSize, 14, std::move(scene), this);
    m_text = new KitText(text, KitFont::make(14, QFont::Normal), KitSystemColors::secondaryLabel(), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(16);
    row->addWidget(m_thumb, 0, Qt::AlignVCenter);
    // Made without a parent: addLayout below hands the column to the row, and the widgets already
    // in it then become children of this surface.
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    column->addWidget(m_text);
    if (action)
        column->addWidget(action, 0, Qt::AlignLeft);
    // The column takes the spare width, since its stretch is 1 and the thumbnail's is 0.
    row->addLayout(column, 1);
    row->addStretch(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new V2Shadow(this, cornerRadius);
}

} // namespace talvorn
