/*
 * Turns microphone sound into text on a serial queue of its own and tells the owner's thread
 * through queued calls and signals. The public methods only post tasks, so they return at once and
 * their work runs in the order of the calls. During a session the audio server's thread puts
 * converted samples into `pending`, and a drain on the queue passes them to the optional recorder
 * and the analyzer, whose reports become partial and final texts. The session number ties these
 * together: stop and cancel ignore any number but the latest started. The engine can also mute the
 * output and restore it.
 */
#include "TALVORN/capture/dictation/DictationSpeechEngine.h"

#include "TALVORN/capture/dictation/DictationAnalyzerSession.h"
#include "TALVORN/capture/dictation/DictationAudioFeeder.h"
#include "TALVORN/capture/dictation/DictationLevel.h"
#include "TALVORN/capture/dictation/DictationRecorder.h"
#include "TALVORN/capture/recording/RecordingSerialQueue.h"
#include "platform/audio/AudioSystem.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QMetaObject>
#include <QPointer>
#include <mutex>
#include <vector>

namespace talvorn {

// Lives on the engine's queue: every member below but `pending` is touched there only.
struct DictationSpeechEngine::Worker {
    std::shared_ptr<platform::AudioSystem> audio;
    std::shared_ptr<platform::SpeechRecognizer> speech;
    std::shared_ptr<DictationLevel> meter;
    std::shared_ptr<RecordingSerialQueue> queue;
    DictationSpeechEngine* owner = nullptr;

    // The locale and vocabulary below record what this decoder was made for, so that loadDecoder()
    // can tell whether it still fits.
    std::unique_ptr<platform::SpeechDecoder> decoder;
    QString decoderLocale;
    QStringList decoderVocabulary;
    // The running session's recognition over `decoder`; none between sessions.
    std::unique_ptr<DictationAnalyzerSession> analyzer;
    std::unique_ptr<platform::AudioSystem::Recording> recording;
    std::shared_ptr<DictationRecorder> recorder;
    // The output this engine muted and has not unmuted yet: unmuted when the engine goes, whatever
    // the main thread heard of it.
    std::optional<quint32> mutedSink;
    quint64 session = 0;
    QString lastPartial;

    // Sound handed over by the server's thread, waiting to be decoded.
    std::mutex pendingLock;
    std::vector<qint16> pending;
    // True from the first block of a batch until drain() takes the batch. If three blocks arrive
    // before the drain runs, the first queues it and the others only append.
    bool drainQueued = false;

    // The main thread hears of results through the owner, which joins the queue before it goes.
    template <class F>
    void toMain(F f) {
        QMetaObject::invokeMethod(owner, std::move(f), Qt::QueuedConnection);
    }

    // Returns nothing on success, otherwise the failure's text. A decoder is reused only for the
    // same locale and the same words in the same order. The analyzer goes first because it runs
    // over the decoder being replaced. After a failure no decoder is left, so the next call tries
    // again even for the same locale.
    std::optional<QString> loadDecoder(const QString& locale, const QStringList& vocabulary = {}) {
        if (decoder && decoderLocale == locale && decoderVocabulary == vocabulary)
            return std::nullopt;
        analyzer.reset();
        decoder.reset();
        auto made = vocabulary.isEmpty() ? speech->decoder(locale) : speech->restrictedDecoder(locale, vocabulary);
        if (!made)
            return made.error().message;
        decoder = std::move(*made);
        decoderLocale = locale;
        decoderVocabulary = vocabulary;
        return std::nullopt;
    }

    void drain() {
        std::vector<qint16> samples;
        {
            // The swap keeps the lock short, so the server's thread does not wait for decoding.
            // Clearing the flag under the same lock means that a block arriving afterwards queues
            // a new drain.
            std::lock_guard guard(pendingLock);
            samples.swap(pending);
            drainQueued = false;
        }
        if (!analyzer || !recording || samples.empty())
            return;
        // The recorder counts frames and the analyzer samples, hence the division here only.
        if (recorder)
            recorder->write(samples.data(), qsizetype(samples.size()) / channels);
        analyzer->push(samples.data(), qsizetype(samples.size()));
    }

    // The session's reports, on this queue: the running text while it changes, then the final one.
    DictationAnalyzerSession::Report reportTo(quint64 current) {
        // The number is fixed when the session starts, so a report that arrives late still names
        // the session it came from.
        return [this, current](const QString& text, bool isFinal) {
            DictationSpeechEngine* target = owner;
            if (isFinal) {
                toMain([target, current, text] { emit target->finished(current, text); });
                return;
            }
            if (text == lastPartial)
                return;
            lastPartial = text;
            toMain([target, current, text] { emit target->partialChanged(current, text); });
        };
    }

    // Leaves `pending` filled; start() and cancel() empty it themselves. The recorder is only let
    // go here, not closed.
    void closeRecording() {
        recording.reset();
        recorder.reset();
        std::lock_guard guard(pendingLock);
        // What came before the stream closed is still this session's sound.
        drainQueued = false;
    }
};

DictationSpeechEngine::DictationSpeechEngine(std::shared_ptr<platform::AudioSystem> audio,
                                             std::shared_ptr<platform::SpeechRecognizer> speech,
                                             std::shared_ptr<DictationLevel> meter, QObject* parent)
    : QObject(parent)
    , m_worker(std::make_shared<Worker>()) {
    m_worker->audio = std::move(audio);
    m_worker->speech = std::move(speech);
    m_worker->meter = std::move(meter);
    m_worker->queue = RecordingSerialQueue::make("app.talvorn.dictation.speech");
    m_worker->owner = this;
}

// The cleanup is queued behind earlier tasks, so a start still waiting runs first and its
// recording is then closed here. The analyzer goes before the decoder it uses.
DictationSpeechEngine::~DictationSpeechEngine() {
    auto worker = m_worker;
    worker->queue->async([worker] {
        worker->closeRecording();
        worker->analyzer.reset();
        worker->decoder.reset();
        if (worker->mutedSink)
            static_cast<void>(worker->audio->setSinkMute(*worker->mutedSink, false, platform::AudioSystem::defaultTimeout));
    });
    // Runs what is queued and ends the thread: no task reaches this object afterwards.
    auto queue = std::move(worker->queue);
    queue.reset();
}

// Loads the decoder ahead of time, so that a start with the same locale and no vocabulary finds it
// ready. A failure is dropped here; start() tries again and reports it.
void DictationSpeechEngine::prepare(const QString& locale) {
    auto worker = m_worker;
    worker->queue->async([worker, locale] { static_cast<void>(worker->loadDecoder(locale)); });
}

// `started` must be callable: it runs once on the owner's thread, with nothing when capture is
// running or with the reason it is not. The session number is taken before anything can fail, so
// even a failed start makes stop and cancel ignore the session before it.
void DictationSpeechEngine::start(quint64 session, const QString& locale, std::shared_ptr<DictationRecorder> recorder,
                                  std::function<void(std::optional<QString>)> started, QStringList vocabulary) {
    auto worker = m_worker;
    worker->queue->async([worker, session, locale, recorder = std::move(recorder), started = std::move(started),
                          vocabulary = std::move(vocabulary)] {
        const auto report = [worker, started](std::optional<QString> failure) {
            worker->toMain([started, failure] { started(failure); });
        };
        worker->closeRecording();
        worker->session = session;
        worker->lastPartial.clear();
        // Two answers are kept apart: the question itself failed, or it succeeded and there is no
        // microphone.
        const auto microphone = worker->audio->hasDefaultSource(platform::AudioSystem::defaultTimeout);
        if (!microphone)
            return report(QStringLiteral("The microphone couldn't start: ") + microphone.error().message);
        if (!*microphone)
            return report(QStringLiteral("No microphone is available."));
        if (auto failure = worker->loadDecoder(locale, vocabulary))
            return report(*failure);
        // Still set when the decoder was reused. The earlier session is cancelled before a new one
        // starts over the same decoder.
        if (worker->analyzer)
            worker->analyzer->cancel();
        auto analyzer = DictationAnalyzerSession::start(*worker->decoder, worker->reportTo(session));
        if (!analyzer)
            return report(analyzer.error());
        worker->analyzer = std::move(*analyzer);
        // Sound is asked of the server as the model takes it; the feeder converts whatever differs.
        const DictationAudioFormat heard{sampleRate, channels};
        const std::optional<DictationPreparedModel> prepared = prepareDictationModel(*worker->speech, locale);
        // The worker owns the recording whose handler leads to this callback; a strong reference
        // could keep both alive in a circle.
        std::weak_ptr<Worker> weakWorker = worker;
        std::weak_ptr<RecordingSerialQueue> wakeQueue = worker->queue;
        // The server's thread: hand the sound over and wake the queue once per batch.
        auto feeder = DictationAudioFeeder::make(
            heard, prepared ? prepared->format : heard, [weakWorker, wakeQueue](const qint16* samples, qsizetype count) {
                const auto w = weakWorker.lock();
                if (!w)
                    return;
                bool wake = false;
                {
                    std::lock_guard guard(w->pendingLock);
                    w->pending.insert(w->pending.end(), samples, samples + count);
                    wake = !w->drainQueued;
                    w->drainQueued = true;
                }
                if (const auto queue = wakeQueue.lock(); wake && queue)
                    queue->async([w] { w->drain(); });
            });
        // A session that never heard anything is given up, with no final report.
        const auto giveUp = [worker](const QString& why) {
            worker->analyzer->cancel();
            worker->analyzer.reset();
            return why;
        };
        if (!feeder)
            return report(giveUp(QStringLiteral("The microphone's sound can't be converted for the speech model.")));
        {
            std::lock_guard guard(worker->pendingLock);
            // Samples left from an earlier recording would otherwise be decoded as the beginning
            // of this session.
            worker->pending.clear();
        }
        worker->meter->reset();
        platform::AudioSystem::RecordingHandlers handlers;
        std::shared_ptr<DictationLevel> meter = worker->meter;
        // Shared, so that copies of the handler keep using one feeder.
        auto feeding = std::make_shared<DictationAudioFeeder>(std::move(*feeder));
        handlers.samples = [meter, feeding](const qint16* samples, qsizetype count) {
            meter->update(samples, count);
            feeding->feed(samples, count / channels);
        };
        handlers.context = worker->owner;
        DictationSpeechEngine* target = worker->owner;
        handlers.ended = [target, session](const platform::PlatformError& error) {
            emit target->interrupted(session, error.message);
        };
        auto recording = worker->audio->recordDefaultSource({sampleRate, 1}, std::move(handlers),
                                                            platform::AudioSystem::defaultTimeout);
        if (!recording)
            return report(giveUp(QStringLiteral("The microphone couldn't start: ") + recording.error().message));
        // Blocks that arrive before these assignments wait in `pending`. Their drain runs on this
        // queue after the present task, so it finds both the recording and the recorder in place.
        worker->recording = std::move(*recording);
        worker->recorder = recorder;
        report(std::nullopt);
    });
}

void DictationSpeechEngine::stop(quint64 session) {
    auto worker = m_worker;
    worker->queue->async([worker, session] {
        // Does nothing for an older session, or when the start failed or the session was already
        // stopped; no `finished` signal follows then.
        if (worker->session != session || !worker->recording)
            return;
        worker->drain();
        worker->recording.reset();
        worker->drain();
        std::vector<qint16> rest;
        {
            std::lock_guard guard(worker->pendingLock);
            rest.swap(worker->pending);
        }
        if (worker->recorder && !rest.empty())
            worker->recorder->write(rest.data(), qsizetype(rest.size()) / channels);
        // Let go before the final report is asked for, so the engine writes nothing more once the
        // owner hears of the end.
        worker->recorder.reset();
        // A prepare() for another locale during the session removes the analyzer. The empty text
        // still tells the owner that the session has ended.
        if (!worker->analyzer) {
            DictationSpeechEngine* target = worker->owner;
            worker->toMain([target, session] { emit target->finished(session, QString()); });
            return;
        }
        if (!rest.empty())
            worker->analyzer->push(rest.data(), qsizetype(rest.size()));
        // The final report carries the text to the main thread.
        worker->analyzer->finish();
        worker->analyzer.reset();
    });
}

// Unlike stop(), drops the waiting sound and cancels the analyzer instead of finishing it.
void DictationSpeechEngine::cancel(quint64 session) {
    auto worker = m_worker;
    worker->queue->async([worker, session] {
        if (worker->session != session)
            return;
        worker->closeRecording();
        {
            std::lock_guard guard(worker->pendingLock);
            worker->pending.clear();
        }
        if (worker->analyzer)
            worker->analyzer->cancel();
        worker->analyzer.reset();
    });
}

// `done` gets the output that was muted, or nothing. An output that was already muted counts as
// nothing, so a mute the user set is not lifted later.
void DictationSpeechEngine::muteOutput(std::function<void(std::optional<quint32>)> done) {
    auto worker = m_worker;
    worker->queue->async([worker, done = std::move(done)] {
        std::optional<quint32> muted;
        // Any failure leaves the output as it was, and nothing to restore.
        if (const auto sink = worker->audio->defaultSinkMute(platform::AudioSystem::defaultTimeout); sink && !sink->muted) {
            if (worker->audio->setSinkMute(sink->sink, true, platform::AudioSystem::defaultTimeout))
                muted = sink->sink;
        }
        // Changed only on success: a second call that finds the output already muted keeps the
        // earlier one on record.
        if (muted)
            worker->mutedSink = muted;
        worker->toMain([done, muted] { done(muted); });
    });
}

// Takes the number muteOutput() reported, not the current default, which may have changed since.
// The record is cleared only when it names this output. `done` may be empty here, unlike in
// muteOutput().
void DictationSpeechEngine::restoreOutput(quint32 sink, std::function<void()> done) {
    auto worker = m_worker;
    worker->queue->async([worker, sink, done = std::move(done)] {
        static_cast<void>(worker->audio->setSinkMute(sink, false, platform::AudioSystem::defaultTimeout));
        if (worker->mutedSink == sink)
            worker->mutedSink.reset();
        if (done)
            worker->toMain([done] { done(); });
    });
}

} // namespace talvorn
