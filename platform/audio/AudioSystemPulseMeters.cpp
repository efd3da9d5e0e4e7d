#include "platform/audio/AudioSystemPulseConnection.h"

#include <atomic>
#include <cmath>

namespace talvorn::platform {

using namespace pulse;

namespace {

// One recording: the stream and who hears of it. The stream's callbacks reach it by pointer; they are
// cleared, under the lock, before it goes.
class PulseRecording final : public AudioSystem::Recording {
public:
    PulseRecording(std::shared_ptr<AudioSystemPulse::Connection> c, AudioSystem::RecordingHandlers handlers)
        : m_c(std::move(c))
        , m_handlers(std::move(handlers)) {}
    ~PulseRecording() override {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        detach();
    }

    // `device` is a source's name (null for the default input); `refused` the sentence when the server
    // will not record it.
    std::expected<void, PlatformError> open(AudioSystem::RecordingFormat format, const char* streamName,
                                            const char* device, const QString& refused,
                                            AudioSystem::Timeout timeout) {
        const PulseFunctions& pa = *m_c->pa;
        pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, uint32_t(format.sampleRate), uint8_t(format.channels)};
        m_stream = pa.pa_stream_new(m_c->context, streamName, &sampleFormat, nullptr);
        if (!m_stream)
            return std::unexpected(serverError(noServer));
        pa.pa_stream_set_state_callback(m_stream, &PulseRecording::stateChanged, this);
        pa.pa_stream_set_read_callback(m_stream, &PulseRecording::readable, this);
        // About 64 ms of sound per delivery: the running text follows speech closely without waking
        // the thread for every few samples.
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = uint32_t(format.sampleRate / 16 * format.channels * int(sizeof(qint16)));
        if (pa.pa_stream_connect_record(m_stream, device, &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
            detach();
            return std::unexpected(serverError(noServer));
        }
        bool passed = false;
        if (awaitStreamReady(*m_c, m_stream, timeout, passed)) {
            m_opened = true;
            return {};
        }
        detach();
        return std::unexpected(serverError(passed ? timedOut : refused));
    }

private:
    void detach() { dropRecordStream(*m_c->pa, m_stream); }

    static void stateChanged(pa_stream* stream, void* data) {
        auto* self = static_cast<PulseRecording*>(data);
        const pa_stream_state_t state = self->m_c->pa->pa_stream_get_state(stream);
        self->m_c->signal();
        if (!self->m_opened || (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) ||
            self->m_endedSent)
            return;
        self->m_endedSent = true;
        auto ended = self->m_handlers.ended;
        if (self->m_handlers.context && ended)
            QMetaObject::invokeMethod(
                self->m_handlers.context,
                [ended] {
                    ended(PlatformError{QStringLiteral("The sound server ended the recording.")});
                },
                Qt::QueuedConnection);
    }

    static void readable(pa_stream* stream, size_t, void* data) {
        auto* self = static_cast<PulseRecording*>(data);
        drainReadings(*self->m_c->pa, stream, [self](const void* bytes, size_t length) {
            // A hole in the stream (no data, only a length) is dropped like data.
            if (bytes && self->m_handlers.samples)
                self->m_handlers.samples(static_cast<const qint16*>(bytes),
                                         qsizetype(length / sizeof(qint16)));
        });
    }

    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    AudioSystem::RecordingHandlers m_handlers;
    pa_stream* m_stream = nullptr;
    bool m_opened = false;
    bool m_endedSent = false;
};

} // namespace

namespace {

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
record(const std::shared_ptr<AudioSystemPulse::Connection>& connection, AudioSystem::RecordingFormat format,
       AudioSystem::RecordingHandlers handlers, const char* streamName, const char* device, const QString& refused,
       AudioSystem::Timeout timeout) {
    return openOn<AudioSystem::Recording>(
        *connection, timeout,
        [&] { return std::make_unique<PulseRecording>(connection, std::move(handlers)); },
        [&](PulseRecording& recording) {
            return recording.open(format, streamName, device, refused, timeout);
        });
}

} // namespace

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
AudioSystemPulse::recordDefaultSource(RecordingFormat format, RecordingHandlers handlers, Timeout timeout) {
    return record(m_connection, format, std::move(handlers), "Dictation", nullptr,
                  QStringLiteral("The microphone couldn't start: the sound server refused the recording."), timeout);
}

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
AudioSystemPulse::recordDefaultOutput(RecordingFormat format, RecordingHandlers handlers, Timeout timeout) {
    // The server's own name for the default output's monitor follows the output when the user changes it.
    return record(m_connection, format, std::move(handlers), "System audio", "@DEFAULT_MONITOR@",
                  QStringLiteral("The system's sound couldn't be recorded: the sound server has no output to "
                                 "listen to."),
                  timeout);
}

namespace {

// One stream's meter: a record stream on its output's monitor that hears only that stream, with the
// server measuring the loudest sample of every reading. Its callbacks reach it by pointer and are
// cleared under the lock before it goes; the level lives on with whoever still reads it.
class PulseStreamMeter final : public AudioSystem::StreamMeter {
public:
    explicit PulseStreamMeter(std::shared_ptr<AudioSystemPulse::Connection> c)
        : m_c(std::move(c)) {}
    ~PulseStreamMeter() override {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        detach();
    }

    std::shared_ptr<const AudioSystem::PeakLevel> level() const override { return m_level; }
    bool ended() const override { return m_ended.load(std::memory_order_relaxed); }

    // With the lock held.
    std::expected<void, PlatformError> open(quint32 stream, AudioSystem::Timeout timeout) {
        AudioSystemPulse::Connection& c = *m_c;
        const PulseFunctions& pa = *c.pa;
        auto monitor = monitorOf(stream, timeout);
        if (!monitor)
            return std::unexpected(monitor.error());
        // The server's peak detection sends one float a reading; 25 a second is what a meter redraws.
        pa_sample_spec levels{PA_SAMPLE_FLOAT32NE, 25, 1};
        m_stream = pa.pa_stream_new(c.context, "Peak level", &levels, nullptr);
        if (!m_stream)
            return std::unexpected(serverError(noServer));
        if (pa.pa_stream_set_monitor_stream(m_stream, stream) < 0) {
            detach();
            return std::unexpected(PlatformError{gone()});
        }
        pa.pa_stream_set_state_callback(m_stream, &PulseStreamMeter::stateChanged, this);
        pa.pa_stream_set_read_callback(m_stream, &PulseStreamMeter::readable, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = sizeof(float);
        const QByteArray source = QByteArray::number(*monitor);
        const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                             PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        if (pa.pa_stream_connect_record(m_stream, source.constData(), &attributes, flags) < 0) {
            detach();
            return std::unexpected(PlatformError{gone()});
        }
        bool passed = false;
        if (awaitStreamReady(c, m_stream, timeout, passed))
            return {};
        detach();
        return std::unexpected(PlatformError{passed ? timedOut : gone()});
    }

private:
    static QString gone() {
        return QStringLiteral("The stream to measure has ended or the sound server refused to measure it.");
    }

    // With the lock held: the monitor source of the output the stream plays through.
    std::expected<quint32, PlatformError> monitorOf(quint32 stream, AudioSystem::Timeout timeout) {
        AudioSystemPulse::Connection& c = *m_c;
        auto sink = indexFrom<pa_sink_input_info>(
            c, timeout,
            [&](auto answered, void* data) {
                return c.pa->pa_context_get_sink_input_info(c.context, stream, answered, data);
            },
            [](const pa_sink_input_info& i) { return i.sink; });
        if (!sink)
            return sink;
        return indexFrom<pa_sink_info>(
            c, timeout,
            [&](auto answered, void* data) {
                return c.pa->pa_context_get_sink_info_by_index(c.context, *sink, answered, data);
            },
            [](const pa_sink_info& i) { return i.monitor_source; });
    }

    // With the lock held: `pick` of the record `start` asks for; the stream is gone when there is none.
    template <class Info, class Start, class Pick>
    static std::expected<quint32, PlatformError>
    indexFrom(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout, Start start, Pick pick) {
        quint32 index = PA_INVALID_INDEX;
        auto listed = forEachListed<Info>(c, timeout, start, [&](const Info& i) { index = pick(i); });
        if (!listed)
            return std::unexpected(listed.error());
        if (index == PA_INVALID_INDEX)
            return std::unexpected(PlatformError{gone()});
        return index;
    }

    void detach() { dropRecordStream(*m_c->pa, m_stream); }

    static void stateChanged(pa_stream* stream, void* data) {
        auto* self = static_cast<PulseStreamMeter*>(data);
        const pa_stream_state_t state = self->m_c->pa->pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->m_ended.store(true, std::memory_order_relaxed);
        self->m_c->signal();
    }

    static void readable(pa_stream* stream, size_t, void* data) {
        auto* self = static_cast<PulseStreamMeter*>(data);
        drainReadings(*self->m_c->pa, stream, [self](const void* bytes, size_t length) {
            // Each float is the loudest sample since the one before; a hole carries none.
            if (bytes && length >= sizeof(float)) {
                const auto* levels = static_cast<const float*>(bytes);
                const size_t count = length / sizeof(float);
                self->m_level->add(*std::max_element(levels, levels + count), AudioSystem::PeakLevel::nowMs());
            }
        });
    }

    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    std::shared_ptr<AudioSystem::PeakLevel> m_level = std::make_shared<AudioSystem::PeakLevel>();
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_ended = false;
};

} // namespace

std::expected<std::unique_ptr<AudioSystem::StreamMeter>, PlatformError> AudioSystemPulse::meterPlayback(quint32 stream,
                                                                                                      Timeout timeout) {
    return openOn<AudioSystem::StreamMeter>(
        *m_connection, timeout, [&] { return std::make_unique<PulseStreamMeter>(m_connection); },
        [&](PulseStreamMeter& meter) { return meter.open(stream, timeout); });
}
} // namespace talvorn::platform
