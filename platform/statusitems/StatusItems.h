#pragma once

#include "platform/statusitems/StatusItem.h"

#include <memory>

namespace talvorn::platform {

// Makes the items that the application and its menu-bar value items place in the desktop's tray.
class StatusItems {
public:
    virtual ~StatusItems() = default;

    // A new item, not yet drawn: it appears once it has an image and a tray takes it. `identifier` is
    // stable for the item's role (for example "talvorn"), so a tray can remember where it put it.
    virtual std::unique_ptr<StatusItem> create(const QString& identifier) = 0;
};

} // namespace talvorn::platform
