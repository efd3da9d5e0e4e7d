#pragma once

#include "platform/speech/SpeechRecognizer.h"

#include <QByteArray>
#include <map>
#include <optional>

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
    std::optional<QString> servingLocale(const QString& locale) const override;
    QString engineName() const override { return QStringLiteral("PocketSphinx"); }
    // The acoustic model folder's name, as Debian's packages name the language ("en-us").
    QString modelName(const QString& locale) const override;
    // The model's acoustic model with a bigram language model of the vocabulary's words and the
    // model's dictionary cut to them, written to a private temporary folder for the load.
    std::expected<std::unique_ptr<SpeechDecoder>, PlatformError> restrictedDecoder(const QString& locale,
                                                                                   const QStringList& vocabulary) override;

    // A language model and dictionary of `vocabulary` from the lines of a full dictionary: the ARPA
    // text (unigrams, and the bigrams of neighbouring words, which take nearly all of each word's context),
    // and the dictionary lines of the words kept, alternative pronunciations included. Both empty when
    // the dictionary knows none of the words.
    struct Restricted {
        QByteArray languageModel;
        QByteArray dictionary;
        QStringList words;
    };
    static Restricted restricted(const QByteArray& dictionary, const QStringList& vocabulary);

    // The model set of one folder of the model root, or nothing when its files are not all there.
    static std::optional<Model> modelIn(const QString& folder);

private:
    const Model* modelFor(const QString& locale) const;
    std::expected<std::unique_ptr<SpeechDecoder>, PlatformError> load(const QString& locale, const QByteArray& hmm,
                                                                      const QByteArray& lm, const QByteArray& dict);

    std::map<QString, Model> m_models;
};

} // namespace talvorn::platform
