#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class AudioSystem;
class SpeechRecognizer;
} // namespace platform

class DictationLevel;
class DictationRecorder;

// The microphone, the recogniser and the output's mute for dictation, on a thread of their own
// ("app.talvorn.dictation.speech"): nothing here blocks the main thread. Sound is recorded from the
// default input at 16 kHz mono and decoded as it comes; the running text and the final text come back
// to the main thread as signals, tagged with the session they belong to, so a late result of an
// abandoned session is recognisable.
class DictationSpeechEngine final : public QObject {
    Q_OBJECT

public:
    DictationSpeechEngine(std::shared_ptr<platform::AudioSystem> audio, std::shared_ptr<platform::SpeechRecognizer> speech,
                          std::shared_ptr<DictationLevel> meter, QObject* parent = nullptr);
    ~DictationSpeechEngine() override;

    // Loads the model for `locale` ahead of the first session (it takes a moment).
    void prepare(const QString& locale);
    // Opens the microphone and starts recognising; `started` runs on the main thread with nothing, or
    // the sentence that says why it did not start. The sound heard goes to `recorder` too, when there
    // is one, until the session stops or the recorder is closed.
    // With a `vocabulary` (words in the order they are expected, as a script has them) the recogniser
    // hears only those words; the decoder made for them is kept while they stay the same.
    void start(quint64 session, const QString& locale, std::shared_ptr<DictationRecorder> recorder,
               std::function<void(std::optional<QString> failure)> started, QStringList vocabulary = {});
    // Ends the sound; finished() follows with the final text.
    void stop(quint64 session);
    // Ends the sound and forgets the text.
    void cancel(quint64 session);
    // Mutes the default output unless it is muted already; `done` gets the output muted by us.
    void muteOutput(std::function<void(std::optional<quint32> mutedSink)> done);
    // Unmutes what muteOutput muted; `done` runs on the main thread once the server answered (or not).
    void restoreOutput(quint32 sink, std::function<void()> done = {});

    static constexpr int sampleRate = 16000;
    static constexpr int channels = 1;

signals:
    void partialChanged(quint64 session, const QString& text);
    void finished(quint64 session, const QString& text);
    // The microphone went away mid-session; what was heard so far is in the last partialChanged.
    void interrupted(quint64 session, const QString& message);

private:
    struct Worker;
    std::shared_ptr<Worker> m_worker;
};

} // namespace talvorn
