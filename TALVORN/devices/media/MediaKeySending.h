#pragma once

#include "TALVORN/devices/media/MediaCommand.h"

namespace talvorn {

// Sends a media command as the keyboard's media key. Main thread.
class MediaKeySending {
public:
    virtual ~MediaKeySending() = default;
    // Whether keys may be sent now; asked anew every time, never prompting.
    virtual bool hasAccess() const = 0;
    // Asks for that access where the session has a way to grant it; the caller reads hasAccess after.
    virtual void requestAccess() = 0;
    // The key's press and then its release; false when either was not sent.
    virtual bool send(MediaCommand command) = 0;
};

} // namespace talvorn
