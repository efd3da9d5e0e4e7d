#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace talvorn::platform {

namespace {

quint64 packed(float level, qint64 ms) {
    return (quint64(std::bit_cast<quint32>(level)) << 32) | quint64(quint32(ms));
}

} // namespace

qint64 AudioSystem::PeakLevel::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float AudioSystem::PeakLevel::decayed(quint64 word, qint64 ms) {
    const float stored = std::bit_cast<float>(quint32(word >> 32));
    // The time wraps every 49 days; the difference of the low words is right across one wrap.
    const quint32 elapsed = quint32(ms) - quint32(word);
    // A reading from "the future" (a clock read before the writer's) has not decayed yet.
    if (elapsed >= 0x8000'0000u)
        return stored;
    const double steps = double(elapsed) / double(step.count());
    const float level = float(double(stored) * std::pow(decay, steps));
    return level < silence ? 0.0f : level;
}

void AudioSystem::PeakLevel::add(float level, qint64 ms) {
    const float heard = std::isfinite(level) ? std::clamp(std::fabs(level), 0.0f, 1.0f) : 0.0f;
    const float kept = readings() > 0 ? decayed(m_word.load(std::memory_order_relaxed), ms) : 0.0f;
    m_word.store(packed(std::max(heard, kept), ms), std::memory_order_relaxed);
    m_readings.fetch_add(1, std::memory_order_release);
}

std::optional<float> AudioSystem::PeakLevel::level(qint64 ms) const {
    if (readings() == 0)
        return std::nullopt;
    return decayed(m_word.load(std::memory_order_relaxed), ms);
}

} // namespace talvorn::platform
