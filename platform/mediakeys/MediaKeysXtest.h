#pragma once

#include "platform/mediakeys/MediaKeys.h"

#include <QString>
#include <memory>

namespace talvorn::platform {

// XF86AudioPlay, XF86AudioNext and XF86AudioPrev through the XTest extension, on a connection of our
// own, at the key codes the server's keyboard map gives them.
class MediaKeysXtest final : public MediaKeys {
public:
    // Nothing when no X server answers on `display` (empty: $DISPLAY).
    static std::unique_ptr<MediaKeysXtest> open(const QString& display = {});
    ~MediaKeysXtest() override;

    bool canPostKeys() const override;
    bool post(Key key) override;

    struct Private;

private:
    explicit MediaKeysXtest(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace talvorn::platform
