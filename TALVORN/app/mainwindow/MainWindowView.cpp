#include "TALVORN/app/mainwindow/MainWindowView.h"

#include "TALVORN/app/entry/scenes/SafeModeBanner.h"
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/app/shortcutspage/ShortcutManagerView.h"

#include <QHBoxLayout>
#include <QScrollArea>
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

    // The shortcuts page belongs in the settings window; until that window exists it is the one page
    // here, so the window shortcuts can be seen and changed.
    auto* shortcuts = new QScrollArea;
    shortcuts->setObjectName(QStringLiteral("shortcutsPage"));
    shortcuts->setWidgetResizable(true);
    shortcuts->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(24, 24, 24, 24);
    contentLayout->addWidget(new ShortcutManagerView(model), 0, Qt::AlignTop | Qt::AlignHCenter);
    shortcuts->setWidget(content);
    m_pages->addWidget(shortcuts);
}

} // namespace talvorn
