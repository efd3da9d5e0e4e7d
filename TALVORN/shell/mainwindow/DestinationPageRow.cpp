/*
 * Builds the table of pages on first use and looks destinations up in it. The home row is written
 * here, the others are gathered from the tool registrations, and the result is sorted once and
 * then shared by all callers. Rows hold factories, so building the table creates no page.
 */
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"

#include "TALVORN/shell/home/HomeView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/PageHeader.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <algorithm>
#include <QVBoxLayout>
#include <vector>

namespace talvorn {

std::span<const DestinationPageRow> destinationPageRows() {
    static const std::vector<DestinationPageRow> rows = [] {
        // Home is the shell's own page; every other page comes with its tool.
        std::vector<DestinationPageRow> gathered{
            {TalvornDestination::home,
             [](AppModel& model, NavigationRouter& router) -> QWidget* {
                 // Home alone has its header drawn by the window; the board scrolls beneath it.
                 auto* page = new QWidget;
                 page->setObjectName(QStringLiteral("homePage"));
                 auto* column = new QVBoxLayout(page);
                 column->setContentsMargins(0, 0, 0, 0);
                 column->setSpacing(0);
                 column->addWidget(new PageHeader(TalvornDestination::home));
                 // The check is passed on as a function, not called while the table is being
                 // built: it goes through destinationPageRows() itself, and re-entering the
                 // initialisation of that static would be undefined behaviour.
                 auto* home = new HomeView(model, router, model.interfaceSettings(), hasDestinationPage);
                 home->setSessionNote(HomeView::sessionNote(
                     platform::DisplaySession::decide(platform::DisplaySession::current())));
                 column->addWidget(home, 1);
                 return page;
             }},
        };
        for (const DestinationPageRow& row : gatherToolRows(&ToolRegistration::pages))
            gathered.push_back(row);
        // In the destinations' declaration order, which the sidebar and the Go menu follow.
        std::stable_sort(gathered.begin(), gathered.end(), [](const DestinationPageRow& a, const DestinationPageRow& b) {
            // The sort is stable, so if two rows named the same destination, the one gathered
            // first would stay in front and be the one the lookup finds.
            return static_cast<int>(a.destination) < static_cast<int>(b.destination);
        });
        return gathered;
    }();
    return rows;
}

// The result points into the given rows and is valid only as long as they are.
const DestinationPageRow* findDestinationPageRow(std::span<const DestinationPageRow> rows,
                                                 TalvornDestination destination) {
    for (const DestinationPageRow& row : rows) {
        if (row.destination == destination)
            return &row;
    }
    return nullptr;
}

bool hasDestinationPage(TalvornDestination destination) {
    return findDestinationPageRow(destinationPageRows(), destination) != nullptr;
}

} // namespace talvorn
