#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QWidget>

namespace talvorn {

class AppModel;
class NavigationRouter;
struct DestinationPageRow;

// The frame of one page in the main window: the page view of the destination's row, filling the area
// from its top-left corner over the window background, with the destination's category in the kit
// environment of everything inside and the destination's title as window title. A new frame builds a
// new page, so a page shown again starts from its defaults. Main thread only.
class DestinationPage final : public QWidget {
    Q_OBJECT

public:
    DestinationPage(AppModel& model, NavigationRouter& router, const DestinationPageRow& row,
                    QWidget* parent = nullptr);

    TalvornDestination destination() const { return m_destination; }
    QWidget* content() const { return m_content; }

private:
    TalvornDestination m_destination;
    QWidget* m_content;
};

} // namespace talvorn
