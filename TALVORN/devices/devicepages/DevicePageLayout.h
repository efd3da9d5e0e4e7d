#pragma once

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace talvorn::DevicePageLayout {

// A plain column of the device pages: no margins, `spacing` points between its rows.
inline QWidget* column(int spacing) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// Fills `page` with a scrolling column and returns the column's layout: the rows keep their height
// however small the window is, and the page scrolls instead.
inline QVBoxLayout* scrollingColumn(QWidget* page) {
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return new QVBoxLayout(content);
}

// Takes every item out of `layout`; their widgets are hidden at once and deleted later, so that one
// whose own signal led here is not deleted under it.
inline void clearLater(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A list drawn from a read that may no longer hold (its peer went away) is dimmed and takes no clicks:
// whatever a click asked would go to a peer that is not there. Drawn plainly again once current.
inline void showAsCurrent(QWidget* widget, bool current) {
    widget->setEnabled(current);
    if (current) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect())) {
        auto* dim = new QGraphicsOpacityEffect(widget);
        dim->setOpacity(0.45);
        widget->setGraphicsEffect(dim);
    }
}

} // namespace talvorn::DevicePageLayout
