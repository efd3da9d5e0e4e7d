#pragma once

#include "platform/mediakeys/MediaKeys.h"

namespace talvorn::platform {

// A session where synthetic keys reach nobody (no X server with XTEST).
class MediaKeysUnsupported final : public MediaKeys {
public:
    bool canPostKeys() const override { return false; }
    bool post(Key) override { return false; }
};

} // namespace talvorn::platform
