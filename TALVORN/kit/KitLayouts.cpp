/*
 * Takes widgets out of layouts without deleting them while their own event may still be running,
 * and builds simple horizontal rows.
 */
#include "TALVORN/kit/KitLayouts.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QWidget>

namespace talvorn {

void discardLater(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void emptyLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            discardLater(widget);
        } else if (QLayout* inner = item->layout()) {
            // This only empties the inner layout; the layout is itself the item, so the delete
            // below frees it.
            emptyLayout(inner);
        }
        delete item;
    }
}

QWidget* kitRow(std::initializer_list<QWidget*> widgets, int stretchAfter, int spacing) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    int index = 0;
    for (QWidget* widget : widgets) {
        line->addWidget(widget, 0, Qt::AlignVCenter);
        // Counting starts at 0, so -1 never matches.
        if (index++ == stretchAfter)
            line->addStretch(1);
    }
    return holder;
}

} // namespace talvorn
