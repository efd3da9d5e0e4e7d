#pragma once

#include "TALVORN/devices/displays/DisplayInventoryError.h"
#include "TALVORN/devices/displays/DisplayInventorySnapshot.h"

#include <QByteArray>
#include <expected>
#include <optional>

namespace talvorn {

// What a user takes away from the display inventory: the JSON report of a snapshot, and one display's
// facts as plain text.
namespace DisplayInventoryReport {

inline constexpr qsizetype sizeLimit = 16 * 1024 * 1024;
inline constexpr QLatin1StringView format{"app.talvorn.display-inventory"};
inline constexpr QLatin1StringView proposedName{"TALVORN-Display-Snapshot.json"};

// Pretty-printed, keys sorted at every level, dates as UTC internet date-time with whole seconds,
// forward slashes escaped; refused above 16 MB.
std::expected<QByteArray, DisplayInventoryError> makeData(const DisplayInventorySnapshot& snapshot,
                                                          bool configurationChanged);
QString detailsText(const DisplayInventoryRecord& record, const std::optional<QDateTime>& capturedAt,
                    bool configurationChanged);

} // namespace DisplayInventoryReport

} // namespace talvorn
