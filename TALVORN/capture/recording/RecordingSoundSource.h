#pragma once

#include <QtGlobal>

namespace talvorn {

// The sound of one track of a recording (the system's output, or the microphone) as 48 kHz
// interleaved stereo floats. The recording takes what arrived and fills the rest with silence, so a
// quiet or stalled source still gives a track that runs from the start to the stop.
class RecordingSoundSource {
public:
    virtual ~RecordingSoundSource() = default;
    // Moves up to `maxFrames` sample frames that arrived since the last call into `interleaved`;
    // never waits. Called from the recording's encoder thread.
    virtual qint64 take(float* interleaved, qint64 maxFrames) = 0;
};

} // namespace talvorn
