#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace talvorn {

// This computer's speech recognition as a tool other than dictation listens through it: dictation's
// engine and the language the user chose for dictation. Dictation implements it and the shell hands it
// to the tools that follow a voice, so they need nothing else of dictation. Main thread: every call, the
// `started` answers and the signals. Sessions are told apart by number; a caller picks numbers that
// never meet dictation's own, as the engine is shared.
class SpeechListening : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The language chosen on the dictation page ("en-US"); none when the user left it to the system or
    // the stored settings can't be read.
    virtual std::optional<QString> dictationLanguage() const = 0;
    // Opens the default microphone and recognises in `locale`; `started` gets nothing, or the sentence
    // that says why it did not start. With a `vocabulary` (words in the order they are expected) only
    // those words are listened for.
    virtual void start(quint64 session, const QString& locale, std::function<void(std::optional<QString> failure)> started,
                       QStringList vocabulary) = 0;
    // Ends the sound and forgets the text.
    virtual void cancel(quint64 session) = 0;

signals:
    // The running text of a session, and its final text once the speaker paused or the sound ended.
    void partialChanged(quint64 session, const QString& text);
    void finished(quint64 session, const QString& text);
};

} // namespace talvorn
