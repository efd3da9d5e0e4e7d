#pragma once

namespace talvorn::platform {

// The keyboard's media keys, sent as if pressed, so whatever the desktop binds to them (its media-key
// handler, a player grabbing them) reacts. Main thread.
class MediaKeys {
public:
    enum class Key { playPause, next, previous };

    virtual ~MediaKeys() = default;
    // Whether synthetic keys can be sent in this session now; asking shows nothing.
    virtual bool canPostKeys() const = 0;
    // One press and then one release of `key`; false when either could not be sent (the press stays
    // sent when only the release failed).
    virtual bool post(Key key) = 0;
};

} // namespace talvorn::platform
