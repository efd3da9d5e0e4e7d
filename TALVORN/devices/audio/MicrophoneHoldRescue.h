#pragma once

#include "platform/audio/AudioSystem.h"

#include <QString>
#include <chrono>
#include <expected>

namespace talvorn {

// The watcher's side of a hold to talk (talvorn-microphone-watch): it reads what the program tells it
// on a descriptor, and when that ends while a hold is armed (the program died without putting the
// mute back), mutes the input again and leaves a note for the next start. Blocks: the watcher's
// whole work.
class MicrophoneHoldRescue final {
public:
    // How long the sound server is tried for when it does not answer (it may be restarting).
    static constexpr std::chrono::milliseconds serverPatience{10000};
    static constexpr std::chrono::milliseconds retryPause{250};

    // Mutes the input the server names `uid`, or the default input when that is gone, unless it is
    // muted already. Answers the name of the input it muted (empty: muted already).
    static std::expected<QString, platform::PlatformError>
    muteAgain(platform::AudioSystem& audio, const QString& uid, platform::AudioSystem::Timeout timeout);
    // Reads lines ("arm <percent-encoded uid>", "disarm") from `fd` until it ends, then mutes the armed
    // input again (trying for `patience`) and writes `notePath`. Answers the watcher's exit status:
    // 0 nothing armed or muted again, 1 the input could not be muted.
    static int watch(int fd, platform::AudioSystem& audio, const QString& notePath,
                     std::chrono::milliseconds patience = serverPatience);
};

} // namespace talvorn
