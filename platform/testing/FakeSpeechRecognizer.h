#pragma once

#include "platform/speech/SpeechRecognizer.h"

#include <mutex>

namespace talvorn::platform {

// A recogniser that "hears" a scripted text: each `samplesPerWord` samples fed reveal one more word of
// it in partial(), and finish() gives the words revealed so far (all of them once enough was fed).
// Thread-safe; counts the decoders made and the samples fed.
class FakeSpeechRecognizer final : public SpeechRecognizer {
public:
    QString unsupportedReason() const override { return {}; }
    QStringList locales() const override;
    std::expected<std::unique_ptr<SpeechDecoder>, PlatformError> decoder(const QString& locale) override;

    void setLocales(QStringList locales);
    void setTranscript(QString text, qsizetype samplesPerWord = 1600);
    qsizetype samplesFed() const;
    int decodersMade() const;

private:
    class FakeDecoder;
    mutable std::mutex m_mutex;
    QStringList m_locales{QStringLiteral("en-US")};
    QString m_text;
    qsizetype m_samplesPerWord = 1600;
    qsizetype m_fed = 0;
    int m_made = 0;
};

} // namespace talvorn::platform
