/*
 * Builds the page view through the row's factory and lays it out edge to edge in a frame that
 * carries the title, background and category. The view is made in the initialiser list, before the
 * frame is set up, and becomes its child when the layout takes it.
 */
#include "TALVORN/shell/mainwindow/DestinationPage.h"

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"

#include <QVBoxLayout>

namespace talvorn {

DestinationPage::DestinationPage(AppModel& model, NavigationRouter& router, const DestinationPageRow& row,
                                 QWidget* parent)
    : QWidget(parent)
    , m_destination(row.destination)
    , m_content(row.make(model, router)) {
    setObjectName(QStringLiteral("destinationPage"));
    setWindowTitle(destinationTitle(m_destination));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Set before the content is attached, so its components find the category from their first paint.
    KitEnvironment::setPageCategory(this, destinationCategory(m_destination));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Replaces the view's own policy, so it can grow past its size hint.
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_content, 1);
}

} // namespace talvorn
