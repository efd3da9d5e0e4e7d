/*
 * Wraps one SnapPreviewSurface in a layout without margins and passes the reduce-transparency
 * setting on to it, once at construction from the parent's appearance and later from event().
 */
#include "TALVORN/windows/snapping/SnapPreviewView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/windows/snapping/SnapPreviewSurface.h"
#include "platform/appearance/Appearance.h"

#include <QVBoxLayout>

namespace talvorn {

SnapPreviewView::SnapPreviewView(WindowArrangement arrangement, std::optional<QString> regionName, int sizes,
                                 int step, QWidget* parent)
    : QWidget(parent)
    , m_surface(new SnapPreviewSurface(arrangement, std::move(regionName), sizes, step,
                                       KitEnvironment::appearance(parent).reduceTransparency, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_surface);
}

bool SnapPreviewView::event(QEvent* event) {
    // A new parent can bring another appearance, so ParentChange reads the setting again too; the
    // surface ignores an unchanged value.
    if (event->type() == KitEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        m_surface->setReduceTransparency(KitEnvironment::appearance(this).reduceTransparency);
    return QWidget::event(event);
}

} // namespace talvorn
