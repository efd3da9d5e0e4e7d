/*
 * Converts 16-bit sound from one rate and channel count to another, buffer by buffer, as if it
 * were one stream. Matching formats pass straight through; otherwise each source frame is mixed to
 * mono, interpolated at the target rate and copied to every target channel. The read position and
 * the last mono frame link one feed() to the next, so buffers must arrive in stream order.
 */
#include "TALVORN/capture/dictation/DictationAudioFeeder.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

bool usable(DictationAudioFormat format) {
    return format.sampleRate > 0 && format.sampleRate <= 768'000 && format.channels > 0 &&
           format.channels <= DictationAudioFeeder::mostChannels;
}

} // namespace

DictationAudioFeeder::DictationAudioFeeder(DictationAudioFormat from, DictationAudioFormat to, Input input)
    : m_from(from), m_to(to), m_input(std::move(input)) {}

std::optional<DictationAudioFeeder> DictationAudioFeeder::make(DictationAudioFormat from, DictationAudioFormat to, Input input) {
    // With both rates and channel counts above zero, the divisions in feed() and capacity() never
    // meet a zero.
    if (!usable(from) || !usable(to) || !input)
        return std::nullopt;
    return DictationAudioFeeder(from, to, std::move(input));
}

qsizetype DictationAudioFeeder::capacity(int fromRate, int toRate, qsizetype frames) {
    return qsizetype(std::ceil(double(toRate) / double(fromRate) * double(frames))) + 64;
}

void DictationAudioFeeder::feed(const qint16* samples, qsizetype frames) {
    if (frames <= 0)
        return;
    if (!converts()) {
        m_input(samples, frames * m_from.channels);
        return;
    }
    const auto mono = [&](qsizetype frame) {
        double sum = 0;
        for (int channel = 0; channel < m_from.channels; ++channel)
            sum += samples[frame * m_from.channels + channel];
        return sum / m_from.channels;
    };
    const qsizetype room = capacity(m_from.sampleRate, m_to.sampleRate, frames);
    m_output.resize(std::size_t(room * m_to.channels));
    const double step = double(m_from.sampleRate) / double(m_to.sampleRate);
    // Source frame -1 is the previous buffer's last one, so an output frame between two buffers is
    // interpolated across them as it would be in one long stream.
    qsizetype made = 0;
    while (made < room) {
        const double at = m_position - (m_last ? 1.0 : 0.0);
        const qsizetype before = qsizetype(std::floor(at));
        // An output frame needs a source frame on both sides, so the last one waits as `m_last`
        // for the next buffer; a first buffer of one frame therefore gives no output yet.
        if (before + 1 >= frames)
            break;
        const double fraction = at - double(before);
        const double a = before < 0 ? *m_last : mono(before);
        const double b = mono(before + 1);
        const double value = std::clamp(std::round(a + (b - a) * fraction), -32768.0, 32767.0);
        for (int channel = 0; channel < m_to.channels; ++channel)
            m_output[std::size_t(made * m_to.channels + channel)] = qint16(value);
        ++made;
        m_position += step;
    }
    // Carry the position over: measured from this buffer's last frame from now on.
    m_position -= double(frames - (m_last ? 0 : 1));
    m_last = mono(frames - 1);
    if (made > 0)
        m_input(m_output.data(), made * m_to.channels);
}

} // namespace talvorn
