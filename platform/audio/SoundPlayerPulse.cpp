/*
 * Plays a block of samples through libpulse, with a main loop, a connection and a stream for each
 * playback. play() checks the format and calls begin(), which starts the loop's thread; from there
 * callbacks carry the work: a ready context opens the stream, the stream asks for samples through
 * writable(), and the last sample starts a drain whose completion ends the playback. Every ending,
 * good or bad, passes through end(), which posts it to the application's thread. The destructor
 * takes the lock, undoes these steps in reverse and joins the thread.
 */
#include "platform/audio/SoundPlayer.h"

#include "platform/audio/PulseLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace talvorn::platform {

namespace {

const QString unreachable = QStringLiteral(
    "TALVORN can't play sound: the sound server (PulseAudio or PipeWire) didn't answer. Check that sound "
    "works in the desktop's settings, then try again.");
const QString lost = QStringLiteral("The sound server stopped playing this sound. Check that sound works in the desktop's settings.");

// The server is handed this much ahead of what it plays: little, so a picture shown beside the sound
// and a stop both stay close to what is heard.
constexpr int aheadMilliseconds = 150;

// What the thread that started a playback keeps of it; the server's thread posts through it. Only that
// thread reads or writes `alive`.
struct Owner {
    // Cleared by the destructor or just before `ended` runs, so an ending still in the event queue
    // is dropped when it arrives.
    bool alive = true;
    SoundPlayer::Handlers handlers;
};

// Every use of the context and the stream holds the main loop's lock; their callbacks run on the main
// loop's thread with it held.
class PulsePlayback final : public SoundPlayer::Playback {
public:
    PulsePlayback(const PulseFunctions& pa, SoundPlayer::Format format, std::shared_ptr<const QByteArray> sound, qint64 from,
                  const QString& title, SoundPlayer::Handlers handlers)
        : m_pa(pa)
        , m_sound(std::move(sound))
        , m_title(title.toUtf8())
        , m_owner(std::make_shared<Owner>()) {
        m_owner->handlers = std::move(handlers);
        m_spec.format = PA_SAMPLE_S16NE;
        // play() has already refused rates and channel counts out of range, so these casts lose
        // nothing and the frame size used as a divisor below isn't zero.
        m_spec.rate = quint32(format.sampleRate);
        m_spec.channels = quint8(format.channels);
        const qint64 frame = qint64(format.channels) * qint64(sizeof(qint16));
        // With two channels a frame is 4 bytes, so byte 10 becomes 10 / 4 * 4 = 8. A negative
        // offset starts at 0, and one past the end becomes the size, which leaves nothing to write
        // and goes straight to the drain.
        m_next = std::clamp(from / frame * frame, qint64(0), qint64(m_sound->size()));
        m_handed.store(m_next);
    }

    ~PulsePlayback() override {
        m_owner->alive = false;
        // begin() can fail at any step, so the teardown takes each object as possibly never made.
        if (!m_loop)
            return;
        m_pa.pa_threaded_mainloop_lock(m_loop);
        if (m_drain) {
            // A cancelled operation no longer calls back, so drained() can't run on this object
            // afterwards.
            m_pa.pa_operation_cancel(m_drain);
            m_pa.pa_operation_unref(m_drain);
        }
        if (m_stream) {
            // The callbacks are removed before disconnecting, because the disconnect changes the
            // state and would otherwise call back into an object being torn down.
            m_pa.pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            m_pa.pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            m_pa.pa_stream_disconnect(m_stream);
            m_pa.pa_stream_unref(m_stream);
        }
        if (m_context) {
            m_pa.pa_context_set_state_callback(m_context, nullptr, nullptr);
            m_pa.pa_context_disconnect(m_context);
            m_pa.pa_context_unref(m_context);
        }
        // The lock must be released before the stop: the loop's thread needs it to finish, and the
        // stop waits for that thread.
        m_pa.pa_threaded_mainloop_unlock(m_loop);
        // The thread is joined here, so nothing of the server connection is left once we return.
        m_pa.pa_threaded_mainloop_stop(m_loop);
        m_pa.pa_threaded_mainloop_free(m_loop);
    }

    qint64 position() const override { return m_handed.load(); }

    // Reaches for the server; false when the connection could not even be begun.
    bool begin() {
        m_loop = m_pa.pa_threaded_mainloop_new();
        if (!m_loop)
            return false;
        m_context = m_pa.pa_context_new(m_pa.pa_threaded_mainloop_get_api(m_loop), "TALVORN");
        if (!m_context)
            return false;
        // Set before connecting, so no change of state is missed.
        m_pa.pa_context_set_state_callback(m_context, &PulsePlayback::contextChanged, this);
        // A server that isn't running is not started for a preview's sound.
        if (m_pa.pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // Started last: until the thread runs nothing else touches these members, so begin() needs
        // no lock.
        return m_pa.pa_threaded_mainloop_start(m_loop) >= 0;
    }

private:
    static void contextChanged(pa_context* context, void* data) {
        auto* self = static_cast<PulsePlayback*>(data);
        switch (self->m_pa.pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // A stream means that the server had answered before, so the same failure is told as a
            // loss and not as a server out of reach.
            self->end(PlatformError{self->m_stream ? lost : unreachable});
            break;
        default:
            break;
        }
    }

    void openStream() {
        m_stream = m_pa.pa_stream_new(m_context, m_title.constData(), &m_spec, nullptr);
        if (!m_stream) {
            end(PlatformError{lost});
            return;
        }
        m_pa.pa_stream_set_state_callback(m_stream, &PulsePlayback::streamChanged, this);
        m_pa.pa_stream_set_write_callback(m_stream, &PulsePlayback::writable, this);
        pa_buffer_attr attributes;
        // All bits set leaves the choice of a buffer value to the server.
        const quint32 unset = std::numeric_limits<quint32>::max();
        attributes.maxlength = unset;
        // For 16000 Hz and one channel: 16000 * 1 * 2 * 150 / 1000 = 4800 bytes.
        attributes.tlength = quint32(qint64(m_spec.rate) * m_spec.channels * qint64(sizeof(qint16)) * aheadMilliseconds / 1000);
        attributes.prebuf = unset;
        attributes.minreq = unset;
        attributes.fragsize = unset;
        if (m_pa.pa_stream_connect_playback(m_stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            end(PlatformError{lost});
    }

    static void streamChanged(pa_stream* stream, void* data) {
        auto* self = static_cast<PulsePlayback*>(data);
        if (self->m_pa.pa_stream_get_state(stream) == PA_STREAM_FAILED)
            self->end(PlatformError{lost});
    }

    static void writable(pa_stream* stream, size_t bytes, void* data) {
        auto* self = static_cast<PulsePlayback*>(data);
        const qint64 left = qint64(self->m_sound->size()) - self->m_next;
        // If the server asks for 4800 bytes and 400 are left, 400 are written, and the check below
        // starts the drain in the same call.
        const qint64 count = std::min(qint64(bytes), left);
        if (count > 0) {
            // The samples are copied by the server's library: nothing here must outlive the call.
            if (self->m_pa.pa_stream_write(stream, self->m_sound->constData() + self->m_next, size_t(count), nullptr, 0,
                                           PA_SEEK_RELATIVE)
                < 0) {
                self->end(PlatformError{lost});
                return;
            }
            self->m_next += count;
            self->m_handed.store(self->m_next);
        }
        // The server may ask again while the drain runs or after the end; the two flags keep a
        // second drain from being started.
        if (self->m_next >= self->m_sound->size() && !self->m_drain && !self->m_ended)
            self->m_drain = self->m_pa.pa_stream_drain(stream, &PulsePlayback::drained, self);
    }

    static void drained(pa_stream*, int success, void* data) {
        auto* self = static_cast<PulsePlayback*>(data);
        // Released and cleared before end(), so the destructor won't cancel or release it a second
        // time.
        self->m_pa.pa_operation_unref(self->m_drain);
        self->m_drain = nullptr;
        if (success)
            self->end(std::nullopt);
        else
            self->end(PlatformError{lost});
    }

    // Once, on the server's thread: the end is posted to the thread that started the playback.
    void end(std::optional<PlatformError> error) {
        if (m_ended)
            return;
        m_ended = true;
        // The application object's thread runs the ending, so playbacks have to be started and
        // destroyed on that thread for `alive` to need no lock.
        QObject* context = QCoreApplication::instance();
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context,
            [owner = m_owner, error = std::move(error)] {
                // The lambda shares the Owner and never touches the playback, which may be gone by
                // now or may be destroyed by `ended` itself.
                if (!owner->alive || !owner->handlers.context || !owner->handlers.ended)
                    return;
                owner->alive = false;
                owner->handlers.ended(error);
            },
            Qt::QueuedConnection);
    }

    const PulseFunctions& m_pa;
    const std::shared_ptr<const QByteArray> m_sound;
    // Kept as a member because the stream is created later, on the loop's thread, when the
    // caller's title may be gone.
    const QByteArray m_title;
    const std::shared_ptr<Owner> m_owner;
    pa_sample_spec m_spec{};
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    // Under the main loop's lock.
    qint64 m_next = 0;
    bool m_ended = false;
    // A copy of m_next that position() can read from any thread without taking the loop's lock.
    std::atomic<qint64> m_handed{0};
};

class PulseSoundPlayer final : public SoundPlayer {
public:
    std::expected<std::unique_ptr<Playback>, PlatformError> play(Format format, std::shared_ptr<const QByteArray> sound, qint64 from,
                                                                 const QString& title, Handlers handlers) override {
        const auto& pa = pulseFunctions();
        if (!pa)
            return std::unexpected(pa.error());
        // Clamped before narrowing: 257 channels would otherwise wrap to 1 and look valid to
        // libpulse.
        pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, quint32(std::max(format.sampleRate, 0)), quint8(std::clamp(format.channels, 0, 255))};
        if (!sound || format.sampleRate <= 0 || format.channels <= 0 || format.channels > int(PA_CHANNELS_MAX)
            || !pa->pa_sample_spec_valid(&sampleFormat))
            return std::unexpected(PlatformError{QStringLiteral("This sound's format can't be played.")});
        auto playback = std::make_unique<PulsePlayback>(*pa, format, std::move(sound), from, title, std::move(handlers));
        if (!playback->begin())
            return std::unexpected(PlatformError{unreachable});
        return playback;
    }
};

} // namespace

std::shared_ptr<SoundPlayer> makePulseSoundPlayer() {
    return std::make_shared<PulseSoundPlayer>();
}

} // namespace talvorn::platform
