#pragma once

#include "platform/speech/SpeechRecognizer.h"

#include <map>

namespace talvorn::platform {

// PocketSphinx with the models Debian installs under /usr/share/pocketsphinx/model: one folder per
// language ("en-us"), holding the acoustic model folder of the same name, "<name>.lm.bin" and a
// ".dict" dictionary. libpocketsphinx is opened on first use (platform/libraries/SystemLibrary.h).
class SpeechRecognizerPocketSphinx final : public SpeechRecognizer {
public:
    explicit SpeechRecognizerPocketSphinx(QString modelRoot = QStringLiteral("/usr/share/pocketsphinx/model"));
    // A recogniser of one given model set only, under `locale` (a small test grammar).
    SpeechRecognizerPocketSphinx(QString locale, Model model);

    QString unsupportedReason() const override;
    QStringList locales() const override;
    std::expected<std::unique_ptr<SpeechDecoder>, PlatformError> decoder(const QString& locale) override;

    // The model set of one folder of the model root, or nothing when its files are not all there.
    static std::optional<Model> modelIn(const QString& folder);

private:
    std::map<QString, Model> m_models;
};

} // namespace talvorn::platform
