#pragma once

#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>

namespace talvorn {

// The measured content of one location: its top item's stamp and a digest over a line per walked
// entry. A move compares a fresh measurement with the reviewed one by this equality.
struct UninstallTree {
    ArchiveStamp root;
    QByteArray digest;
    qint64 entries = 0;
    qint64 bytes = 0;
    bool containsModels = false;

    friend bool operator==(const UninstallTree&, const UninstallTree&) = default;
};

} // namespace talvorn
