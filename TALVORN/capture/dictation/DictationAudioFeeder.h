#pragma once

#include "TALVORN/capture/dictation/DictationSpeechModel.h"

#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace talvorn {

// Sits where the microphone's sound arrives: converts each buffer from the microphone's format to the
// one the model takes (channels mixed down or copied, the rate changed by linear interpolation that
// carries on across buffers) and pushes it to the session's input. When the microphone already gives
// the model's format the buffer passes through untouched. Fed from one thread only; no lock.
class DictationAudioFeeder {
public:
    // Where converted sound goes: the session's input, which takes pushes from any thread.
    using Input = std::function<void(const qint16* samples, qsizetype count)>;

    // None when no conversion between the two formats can be made (a rate or channel count that no
    // sound has).
    static std::optional<DictationAudioFeeder> make(DictationAudioFormat from, DictationAudioFormat to, Input input);

    // One buffer of `frames` frames in the source format.
    void feed(const qint16* samples, qsizetype frames);

    bool converts() const { return m_from != m_to; }
    // Room made for one buffer's converted frames: what the rate change gives, rounded up, and 64 more.
    static qsizetype capacity(int fromRate, int toRate, qsizetype frames);

    static constexpr int mostChannels = 32;

private:
    DictationAudioFeeder(DictationAudioFormat from, DictationAudioFormat to, Input input);

    DictationAudioFormat m_from;
    DictationAudioFormat m_to;
    Input m_input;
    // Where the next output frame falls, in source frames after `m_last`.
    double m_position = 0;
    // The last source frame of the previous buffer, mixed to mono; none before the first.
    std::optional<double> m_last;
    std::vector<qint16> m_output;
};

} // namespace talvorn
