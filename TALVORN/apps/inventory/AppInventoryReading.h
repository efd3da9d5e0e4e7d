#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QStringList>
#include <atomic>
#include <optional>

namespace talvorn {

// What the installed apps controller holds to scan: one walk of the application folders. Blocking;
// the controller runs it on its own serial worker. None when `cancelled` was set before the walk ended.
class AppInventoryReading {
public:
    virtual ~AppInventoryReading() = default;
    virtual std::optional<AppInventorySnapshot> scan(const QStringList& folders, const std::atomic<bool>& cancelled) = 0;
};

} // namespace talvorn
