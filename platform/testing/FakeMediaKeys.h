#pragma once

#include "platform/mediakeys/MediaKeys.h"

#include <QList>

namespace talvorn::platform {

// Media keys recorded instead of sent; access and failure are what the test sets.
class FakeMediaKeys final : public MediaKeys {
public:
    bool canPostKeys() const override { return access; }
    bool post(Key key) override {
        if (!access)
            return false;
        posted.append(key);
        return !failsToPost;
    }

    bool access = true;
    bool failsToPost = false;
    QList<Key> posted;
};

} // namespace talvorn::platform
