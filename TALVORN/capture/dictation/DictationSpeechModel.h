#pragma once

#include <QString>
#include <optional>

namespace talvorn {

namespace platform {
class SpeechRecognizer;
} // namespace platform

// The speech engines a dictation can run on. The two analyzer modules belong to the other desktop's
// speech framework and never serve a language here; what recognises speech on this computer is the
// recogniser with installed models (PocketSphinx, the one Debian ships), the `classic` kind.
enum class DictationEngineKind { transcriber, dictation, classic };

QString rawValue(DictationEngineKind kind);
// Exactly "transcriber", "dictation" or "classic"; any other text (another letter case included) gives none.
std::optional<DictationEngineKind> dictationEngineKindFromRawValue(const QString& text);

// The sound a model takes: signed 16-bit samples, interleaved.
struct DictationAudioFormat {
    int sampleRate = 16000;
    int channels = 1;
    bool operator==(const DictationAudioFormat&) const = default;
};

// How to build a listening session's recognition: the engine, the installed locale whose model
// serves the wanted language (it can differ from it, e.g. in region), the model set's name and the
// sound format the model takes, which microphone sound is converted to first.
struct DictationPreparedModel {
    DictationEngineKind kind = DictationEngineKind::classic;
    QString locale;
    QString model;
    QString engine;
    DictationAudioFormat format;
    bool operator==(const DictationPreparedModel&) const = default;

    // "PocketSphinx with the en-us model, on this computer"; "Classic speech recognition" when the
    // recogniser names neither itself nor its model.
    QString description() const;
};

// The model installed for `locale`; none when no installed model serves the language. Nothing is
// downloaded: the models are the system's packages. Cheap (no model is loaded); any thread.
std::optional<DictationPreparedModel> prepareDictationModel(const platform::SpeechRecognizer& speech, const QString& locale);

} // namespace talvorn
