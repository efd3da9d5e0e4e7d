#pragma once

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

} // namespace talvorn::DevicePageLayout
