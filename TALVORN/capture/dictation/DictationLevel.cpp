/*
 * Turns pieces of 16-bit sound into a smoothed loudness from 0 to 1 that another thread can read.
 */
#include "TALVORN/capture/dictation/DictationLevel.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

void DictationLevel::update(const qint16* samples, qsizetype count, int channels) {
    const qsizetype frames = channels > 0 ? count / channels : 0;
    if (!samples || frames <= 0)
        return;
    float sum = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const float sample = float(samples[i * channels]) / 32768.0f;
        sum += sample * sample;
    }
    const float rms = std::sqrt(sum / float(frames));
    const float level = std::min(rms * 8.0f, 1.0f);
    std::lock_guard guard(m_lock);
    // An RMS of 0.05 gives level 0.4; from 0 the value goes to 0.16, then to 0.256 if the sound
    // stays the same.
    m_value = 0.6f * m_value + 0.4f * level;
}

float DictationLevel::value() const {
    std::lock_guard guard(m_lock);
    return m_value;
}

void DictationLevel::reset() {
    std::lock_guard guard(m_lock);
    m_value = 0;
}

} // namespace talvorn
