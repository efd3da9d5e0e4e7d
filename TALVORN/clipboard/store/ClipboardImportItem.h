#pragma once

#include "TALVORN/clipboard/store/ClipboardRawPayload.h"

#include <QString>
#include <optional>

namespace talvorn {

// One copy read from another clipboard application: its raw text, link or image, when that
// application says it was made, and the copying application when it recorded one.
struct ClipboardImportItem {
    ClipboardRawPayload raw;
    // Seconds since 2001-01-01 00:00:00 UTC (ClipboardDate).
    double date = 0;
    // Only a valid identifier.
    std::optional<QString> bundleID;
    std::optional<QString> appName;

    friend bool operator==(const ClipboardImportItem&, const ClipboardImportItem&) = default;
};

} // namespace talvorn
