#pragma once

#include "platform/indicatorkeys/IndicatorKeys.h"

#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// Passive key grabs on the root window of the shared X connection, by the XF86 key symbols.
class IndicatorKeysXcb final : public IndicatorKeys {
public:
    explicit IndicatorKeysXcb(std::shared_ptr<XcbEventDispatcher> x);
    ~IndicatorKeysXcb() override;

    bool isSupported() const override;
    std::expected<std::unique_ptr<Grab>, PlatformError> grab(const QList<Key>& keys,
                                                             std::function<void(const Press&)> pressed) override;

private:
    std::shared_ptr<XcbEventDispatcher> m_x;
};

} // namespace talvorn::platform
