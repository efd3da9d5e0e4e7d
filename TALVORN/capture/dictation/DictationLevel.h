#pragma once

#include <QtGlobal>
#include <mutex>

namespace talvorn {

// The input level the overlay draws: written by the sound thread for every piece of sound, read by
// the overlay's ticker on the main thread, each under the lock for one read or write.
class DictationLevel final {
public:
    // One piece of 16-bit sound, first channel of `channels` only; nothing for an empty piece.
    void update(const qint16* samples, qsizetype count, int channels = 1);
    float value() const;
    void reset();

private:
    mutable std::mutex m_lock;
    float m_value = 0;
};

} // namespace talvorn
