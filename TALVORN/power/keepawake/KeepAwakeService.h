#pragma once

#include "TALVORN/power/keepawake/KeepAwakeManaging.h"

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
    std::expected<void, platform::PlatformError> begin(bool keepDisplayAwake) override;
    void end() override;

private:
    platform::KeepAwake& m_keepAwake;
};

} // namespace talvorn
