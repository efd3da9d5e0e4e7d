#pragma once

namespace talvorn::platform {

// The short click the desktop plays when the volume changes by a key, and the desktop's setting for
// it. Main thread.
class FeedbackSound {
public:
    virtual ~FeedbackSound() = default;
    // Whether the desktop wants the click; an unreadable setting counts as off.
    virtual bool enabled() const = 0;
    // Plays the click, from its start when it is still playing. Without a sound server or the sound
    // theme's click, nothing is heard.
    virtual void play() = 0;
};

} // namespace talvorn::platform
