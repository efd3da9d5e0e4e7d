/*
 * Names the engine kinds as text and back, and works out which installed model would serve a
 * language. The recogniser is asked in steps, and the first one that fails ends the preparation
 * with none.
 */
#include "TALVORN/capture/dictation/DictationSpeechModel.h"

#include "platform/speech/SpeechRecognizer.h"

namespace talvorn {

QString rawValue(DictationEngineKind kind) {
    switch (kind) {
    case DictationEngineKind::transcriber:
        return QStringLiteral("transcriber");
    case DictationEngineKind::dictation:
        return QStringLiteral("dictation");
    case DictationEngineKind::classic:
        return QStringLiteral("classic");
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return QStringLiteral("classic");
}

// Compares with rawValue, so both directions share one spelling; a new kind has to join this list
// or its text is not recognised.
std::optional<DictationEngineKind> dictationEngineKindFromRawValue(const QString& text) {
    for (const DictationEngineKind kind :
         {DictationEngineKind::transcriber, DictationEngineKind::dictation, DictationEngineKind::classic})
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

QString DictationPreparedModel::description() const {
    if (engine.isEmpty())
        return QStringLiteral("Classic speech recognition");
    if (model.isEmpty())
        return engine + QStringLiteral(", on this computer");
    return engine + QStringLiteral(" with the ") + model + QStringLiteral(" model, on this computer");
}

std::optional<DictationPreparedModel> prepareDictationModel(const platform::SpeechRecognizer& speech, const QString& locale) {
    if (!speech.unsupportedReason().isEmpty())
        return std::nullopt;
    const std::optional<QString> serving = speech.servingLocale(locale);
    if (!serving)
        return std::nullopt;
    DictationPreparedModel prepared;
    prepared.kind = DictationEngineKind::classic;
    // "en_US" becomes "en-US" in the result, while modelName below is still asked with the
    // recogniser's own spelling.
    prepared.locale = QString(*serving).replace(QLatin1Char('_'), QLatin1Char('-'));
    prepared.model = speech.modelName(*serving);
    prepared.engine = speech.engineName();
    // Every installed recogniser here decodes 16 kHz mono.
    prepared.format = DictationAudioFormat{16000, 1};
    return prepared;
}

} // namespace talvorn
