#pragma once

#include "TALVORN/capture/recording/RecordingSoundSource.h"

#include <memory>

namespace talvorn {

namespace platform {
class AudioSystem;
}

// The recording's sound from the session's sound server: system audio is what the default output
// plays (its monitor), the microphone is the default input. Opening never waits on the server: each
// source connects on the thread pool, and one that cannot connect, or that the server ends, stops the
// recording with the server's sentence rather than leaving a silent track.
class AudioRecordingSoundInputs final : public RecordingSoundInputs {
public:
    explicit AudioRecordingSoundInputs(std::shared_ptr<platform::AudioSystem> audio);

    bool available(Input input) const override;
    std::expected<std::unique_ptr<RecordingSoundSource>, QString> open(Input input) override;

private:
    std::shared_ptr<platform::AudioSystem> m_audio;
};

} // namespace talvorn
