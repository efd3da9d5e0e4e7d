#include "TALVORN/app/mainwindow/MainWindowView.h"

#include "TALVORN/app/entry/scenes/SafeModeBanner.h"
#include "TALVORN/app/model/AppModel.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvorn {

MainWindowView::MainWindowView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The reason never changes during a run, so the banner is there from the start or never.
    if (model.safeMode()) {
        m_banner = new SafeModeBanner(model);
        layout->addWidget(m_banner);
    }
    layout->addWidget(m_pages, 1);
}

} // namespace talvorn
