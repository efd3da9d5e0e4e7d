#pragma once

#include "platform/indicatorkeys/IndicatorKeys.h"

namespace talvorn::platform {

// Sessions where other programs' keys can't be taken (Wayland, no display): the island shows levels
// only as it hears them.
class IndicatorKeysUnsupported final : public IndicatorKeys {
public:
    bool isSupported() const override { return false; }
    std::expected<std::unique_ptr<Grab>, PlatformError> grab(const QList<Key>&, std::function<void(const Press&)>) override {
        return std::unexpected(PlatformError{QStringLiteral("The volume and brightness keys can't be taken in this session.")});
    }
};

} // namespace talvorn::platform
