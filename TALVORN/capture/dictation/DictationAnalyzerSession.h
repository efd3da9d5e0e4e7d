#pragma once

#include <QString>
#include <QtGlobal>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn {

namespace platform {
class SpeechDecoder;
} // namespace platform

// The two texts joined by one space, each first trimmed of spaces and tabs (never line breaks);
// either one alone when the other is empty.
QString joinTranscript(const QString& first, const QString& second);

// One listening session's recognition over a prepared model's decoder: sound in the model's format
// goes in through push(), and the decoder's results become one running text, what it has settled
// followed by its latest guess, reported after every result, and once more, final, when the sound
// has ended. Dictation and the teleprompter's voice following each build one with their own report.
//
// The decoder is borrowed, not owned: loading a model takes seconds, so the engine keeps one across
// sessions and lends it to each. Made and used on one thread (the speech engine's, off the main
// thread); `report` runs there.
class DictationAnalyzerSession {
public:
    using Report = std::function<void(const QString& text, bool isFinal)>;

    // Begins a new utterance on the decoder; the decoder's sentence when it cannot.
    static std::expected<std::unique_ptr<DictationAnalyzerSession>, QString> start(platform::SpeechDecoder& decoder,
                                                                                   Report report);

    // Sound in the model's format, in order; ignored once the input has ended.
    void push(const qint16* samples, qsizetype count);
    // Ends the input: the decoder's last result is settled and the final report goes out, once.
    void finish();
    // Gives up: the input ends with no final report.
    void cancel();

    QString runningText() const { return joinTranscript(m_settled, m_guess); }
    bool hasEnded() const { return m_ended; }

private:
    DictationAnalyzerSession(platform::SpeechDecoder& decoder, Report report);
    void result(const QString& text, bool settled);

    platform::SpeechDecoder& m_decoder;
    Report m_report;
    QString m_settled;
    QString m_guess;
    bool m_ended = false;
};

} // namespace talvorn
