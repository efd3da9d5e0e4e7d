#pragma once

#include "TALVORN/devices/media/MediaKeySending.h"

namespace talvorn {

namespace platform {
class MediaKeys;
}

// Media commands as XF86AudioPlay, XF86AudioNext and XF86AudioPrev through the platform's media keys.
// An X11 session needs no permission for them, so asking for access changes nothing there.
class MediaKeySender final : public MediaKeySending {
public:
    // `keys` outlives the sender.
    explicit MediaKeySender(platform::MediaKeys& keys)
        : m_keys(keys) {}

    bool hasAccess() const override;
    void requestAccess() override {}
    bool send(MediaCommand command) override;

private:
    platform::MediaKeys& m_keys;
};

} // namespace talvorn
