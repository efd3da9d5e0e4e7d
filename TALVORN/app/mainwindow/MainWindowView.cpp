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
    m_pages->addWidget(hostPage(new ShortcutManagerView(model), QStringLiteral("shortcutsPage")));
}

QScrollArea* MainWindowView::hostPage(QWidget* page, const QString& name) {
    auto* scroller = new QScrollArea;
    scroller->setObjectName(name);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(0);
    // An aligned item is laid out at its size hint, which left a page at the width of its widest line
    // and, measured at that narrow width, with every row stretched. Expanding between two spacers that
    // grow only once it is at its maximum, the page takes the whole width, centred beyond the maximum
    // it sets for itself; the stretch below keeps its rows at their natural height.
    page->setSizePolicy(QSizePolicy::Expanding, page->sizePolicy().verticalPolicy());
    auto* across = new QHBoxLayout;
    across->setSpacing(0);
    across->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    across->addWidget(page);
    across->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    column->addLayout(across);
    column->addStretch(1);
    scroller->setWidget(content);
    return scroller;
}

} // namespace talvorn
