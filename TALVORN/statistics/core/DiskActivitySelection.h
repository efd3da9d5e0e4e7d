#pragma once

#include <QString>

namespace talvorn {

// The disk whose activity is shown and archived, held in memory only.
struct DiskActivitySelection {
    // The disk counter's identifier.
    QString id;
    // The disk's name, " · ", its kernel name.
    QString title;

    friend bool operator==(const DiskActivitySelection&, const DiskActivitySelection&) = default;
};

} // namespace talvorn
