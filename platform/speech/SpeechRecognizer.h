#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <expected>
#include <memory>
#include <optional>

namespace talvorn::platform {

// One recognition of speech, from sound fed to it to the text it heard. Used from one thread at a
// time (the caller's engine thread): feeding decodes as it goes, so it never runs on the main thread.
class SpeechDecoder {
public:
    virtual ~SpeechDecoder() = default;
    // Begins a new utterance; what an earlier one heard is forgotten.
    virtual std::expected<void, PlatformError> start() = 0;
    // Signed 16-bit mono samples at 16 kHz, in order.
    virtual void feed(const qint16* samples, qsizetype count) = 0;
    // The best text so far: words separated by single spaces, lower case, no punctuation.
    virtual QString partial() = 0;
    // Ends the utterance and gives its final text.
    virtual QString finish() = 0;
};

// Speech recognition on this computer: nothing leaves the machine. The languages are the speech
// models installed; a decoder loads its model, which takes a moment, so it is made off the main thread.
class SpeechRecognizer {
public:
    // The files of one model set: the acoustic model folder, the language model and the dictionary.
    struct Model {
        QString acousticModel;
        QString languageModel;
        QString dictionary;
    };

    virtual ~SpeechRecognizer() = default;

    // A sentence saying why nothing can be recognised here; empty when something can.
    virtual QString unsupportedReason() const = 0;
    // The locale identifiers of the installed models, with hyphens ("en-US").
    virtual QStringList locales() const = 0;
    // A decoder for `locale` (matched ignoring case; "en" matches "en-US"); any thread.
    virtual std::expected<std::unique_ptr<SpeechDecoder>, PlatformError> decoder(const QString& locale) = 0;
    // The installed locale whose model a decoder for `locale` loads, by the same match: the same
    // locale ignoring case, else the first of the same language; none when no model serves it.
    virtual std::optional<QString> servingLocale(const QString& locale) const {
        const QStringList installed = locales();
        for (const QString& one : installed)
            if (one.compare(locale, Qt::CaseInsensitive) == 0)
                return one;
        const QString language = locale.section(QLatin1Char('-'), 0, 0);
        for (const QString& one : installed)
            if (one.section(QLatin1Char('-'), 0, 0).compare(language, Qt::CaseInsensitive) == 0)
                return one;
        return std::nullopt;
    }
    // What recognises speech here, as the user may look it up ("PocketSphinx").
    virtual QString engineName() const { return {}; }
    // The name of the model set that serves `locale` ("en-us"); empty when none does or it has no name.
    virtual QString modelName(const QString& locale) const {
        (void)locale;
        return {};
    }
    // A decoder that hears only the words of `vocabulary`, given in the order they are expected to be
    // spoken (a script's words): a recogniser that can, builds its language model of them and cuts its
    // dictionary down to them, which both loads faster and mishears far less. Words it cannot
    // pronounce are left out; when it knows none, or cannot restrict itself, this is decoder(locale).
    virtual std::expected<std::unique_ptr<SpeechDecoder>, PlatformError> restrictedDecoder(const QString& locale,
                                                                                           const QStringList& vocabulary) {
        (void)vocabulary;
        return decoder(locale);
    }
};

} // namespace talvorn::platform
