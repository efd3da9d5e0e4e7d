#include "TALVORN/capture/recording/RecordingSoundInputsAudio.h"

#include "TALVORN/capture/recording/ScreenRecordingStream.h"
#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"
#include "platform/audio/AudioSystem.h"

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <mutex>

namespace talvorn {

namespace {

constexpr int rate = ScreenRecordingVideoWriter::soundRate;
constexpr int channels = ScreenRecordingVideoWriter::soundChannels;
// Sound the encoder has not taken yet is kept for this long at most; older sound is dropped, so a
// stalled encoder cannot grow the buffer without end.
constexpr qsizetype keptSamples = qsizetype(rate) * channels * 10;
constexpr platform::AudioSystem::Timeout openTimeout{3000};

// What the server's thread, the opening task and the encoder share. The recording is declared last so
// it stops, and its handlers stop running, before the rest goes.
struct SoundState {
    std::mutex mutex;
    std::deque<float> arrived;
    QString failure;
    // When the encoder first asked for sound (the first picture), and whether sound came since.
    std::optional<std::chrono::steady_clock::time_point> firstPicture;
    bool sounding = false;
    bool abandoned = false;
    QObject* context = nullptr;
    std::unique_ptr<platform::AudioSystem::Recording> recording;

    ~SoundState()
    {
        recording.reset();
        if (context)
            context->deleteLater();
    }

    void receive(const qint16* samples, qsizetype count)
    {
        std::lock_guard lock(mutex);
        if (!firstPicture)
            return; // sound from before the first picture belongs to no picture
        if (!sounding) {
            // The server's first sound came this long after the first picture: it is put that far into
            // the track. The recording itself fills silence behind its slack, so only up to the slack.
            sounding = true;
            const double late = std::chrono::duration<double>(std::chrono::steady_clock::now() - *firstPicture).count();
            const qint64 frames = qint64(std::min(late, ScreenRecordingStream::soundSlackSeconds) * rate);
            arrived.insert(arrived.end(), size_t(frames * channels), 0.0f);
        }
        for (qsizetype i = 0; i < count; ++i)
            arrived.push_back(float(samples[i]) / 32768.0f);
        if (qsizetype(arrived.size()) > keptSamples)
            arrived.erase(arrived.begin(), arrived.begin() + (qsizetype(arrived.size()) - keptSamples));
    }
    void fail(const QString& sentence)
    {
        std::lock_guard lock(mutex);
        if (failure.isEmpty())
            failure = sentence;
    }
};

class AudioRecordingSoundSource final : public RecordingSoundSource {
public:
    explicit AudioRecordingSoundSource(std::shared_ptr<SoundState> state)
        : m_state(std::move(state))
    {
    }
    ~AudioRecordingSoundSource() override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->abandoned = true;
    }

    qint64 take(float* interleaved, qint64 maxFrames) override
    {
        std::lock_guard lock(m_state->mutex);
        auto& arrived = m_state->arrived;
        if (!m_state->firstPicture) {
            m_state->firstPicture = std::chrono::steady_clock::now();
            return 0;
        }
        const qint64 frames = std::min<qint64>(maxFrames, qint64(arrived.size()) / channels);
        std::copy_n(arrived.begin(), frames * channels, interleaved);
        arrived.erase(arrived.begin(), arrived.begin() + qsizetype(frames * channels));
        return frames;
    }
    QString failure() const override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->failure;
    }

private:
    std::shared_ptr<SoundState> m_state;
};

} // namespace

AudioRecordingSoundInputs::AudioRecordingSoundInputs(std::shared_ptr<platform::AudioSystem> audio)
    : m_audio(std::move(audio))
{
}

bool AudioRecordingSoundInputs::available(Input) const
{
    // Whether a server answers, and has the input, is only known off the main thread: a source that
    // finds neither stops the recording with the server's sentence.
    return m_audio && m_audio->unsupportedReason().isEmpty();
}

std::expected<std::unique_ptr<RecordingSoundSource>, QString> AudioRecordingSoundInputs::open(Input input)
{
    if (!available(input))
        return std::unexpected(NoRecordingSoundInputs::unavailable());
    auto state = std::make_shared<SoundState>();
    // The server's word that it ended the stream comes to the main thread.
    state->context = new QObject;
    if (QCoreApplication::instance())
        state->context->moveToThread(QCoreApplication::instance()->thread());
    QThreadPool::globalInstance()->start([audio = m_audio, state, input] {
        platform::AudioSystem::RecordingHandlers handlers;
        SoundState* raw = state.get();
        handlers.samples = [raw](const qint16* samples, qsizetype count) { raw->receive(samples, count); };
        handlers.context = state->context;
        handlers.ended = [weak = std::weak_ptr<SoundState>(state)](const platform::PlatformError& error) {
            if (auto alive = weak.lock())
                alive->fail(error.message);
        };
        const platform::AudioSystem::RecordingFormat format{rate, channels};
        auto recording = input == Input::systemAudio ? audio->recordDefaultOutput(format, std::move(handlers), openTimeout)
                                                     : audio->recordDefaultSource(format, std::move(handlers), openTimeout);
        std::unique_lock lock(state->mutex);
        if (!recording) {
            if (state->failure.isEmpty())
                state->failure = recording.error().message;
            return;
        }
        if (state->abandoned) {
            lock.unlock();
            return; // `recording` stops as it goes out of scope.
        }
        state->recording = std::move(*recording);
    });
    return std::make_unique<AudioRecordingSoundSource>(std::move(state));
}

} // namespace talvorn
