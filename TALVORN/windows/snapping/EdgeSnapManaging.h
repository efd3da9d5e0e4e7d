#pragma once

#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/windows/snapping/EdgeSnapRequest.h"

#include <functional>

namespace talvorn {

// What the application model keeps of edge snapping. Main thread.
class EdgeSnapManaging {
public:
    // Applies a confirmed snap and calls `finished` once it is done; no press starts a new drag until
    // then.
    using SnapHandler = std::function<void(const EdgeSnapRequest& request, std::function<void()> finished)>;

    virtual ~EdgeSnapManaging() = default;

    virtual void setOnSnap(SnapHandler handler) = 0;
    // Installs or removes the monitors; answers whether monitoring is on afterwards.
    virtual bool setMonitoring(bool on) = 0;
    // A record that is not valid is ignored; a valid one drops a drag in progress.
    virtual void updatePreferences(const WindowManagementPreferences& preferences) = 0;
};

} // namespace talvorn
