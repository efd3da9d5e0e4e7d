/*
 * Turns media commands into key posts on the platform object, giving up before posting when keys
 * can't be sent.
 */
#include "TALVORN/devices/media/MediaKeySender.h"

#include "platform/mediakeys/MediaKeys.h"

namespace talvorn {

bool MediaKeySender::hasAccess() const {
    return m_keys.canPostKeys();
}

bool MediaKeySender::send(MediaCommand command) {
    if (!m_keys.canPostKeys())
        return false;
    using Key = platform::MediaKeys::Key;
    switch (command) {
    case MediaCommand::previous:
        return m_keys.post(Key::previous);
    case MediaCommand::playPause:
        return m_keys.post(Key::playPause);
    case MediaCommand::next:
        // Leaves the switch for the final return, so every path returns a value.
        break;
    }
    return m_keys.post(Key::next);
}

} // namespace talvorn
