#pragma once

#include "TALVORN/power/keepawake/KeepAwakeManaging.h"

#include <QString>
#include <optional>

namespace talvorn {

namespace platform {
class KeepAwake;
} // namespace platform

// The power activity over the platform's keep-awake lock. Main thread; ends a held activity when it
// goes.
class KeepAwakeService final : public KeepAwakeManaging {
public:
    // `keepAwake` must outlive the service.
    explicit KeepAwakeService(platform::KeepAwake& keepAwake);
    ~KeepAwakeService() override;

    KeepAwakeService(const KeepAwakeService&) = delete;
    KeepAwakeService& operator=(const KeepAwakeService&) = delete;

    bool isActive() const override;
    bool begin(bool keepDisplayAwake) override;
    void end() override;

    // Why the last begin was refused, for the log; none after a granted one.
    const std::optional<QString>& lastRefusal() const { return m_lastRefusal; }

private:
    platform::KeepAwake& m_keepAwake;
    std::optional<QString> m_lastRefusal;
};

} // namespace talvorn
