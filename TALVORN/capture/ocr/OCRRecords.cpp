/*
 * Converts recognition options to and from JSON and holds the small text rules around a result:
 * which code payloads count as web links, how words are counted, which summary a message gets and
 * how text is cut to a byte budget. Decoding is strict, so a wrong type or unknown value gives
 * nothing instead of a default. The summary is picked by the opening words of the message, so
 * those words and the tests here must change together.
 */
#include "TALVORN/capture/ocr/OCRRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace talvorn {

QString rawValue(OCRQuality quality) {
    return quality == OCRQuality::accurate ? QStringLiteral("accurate") : QStringLiteral("fast");
}

QString rawValue(OCROutput output) {
    return output == OCROutput::markdown ? QStringLiteral("markdown") : QStringLiteral("plain");
}

qsizetype utf8Length(const QString& text) { return text.toUtf8().size(); }

bool OCROptions::isValidLanguage(const QString& identifier) {
    if (identifier == automaticLanguage)
        return true;
    const qsizetype bytes = utf8Length(identifier);
    if (bytes < 1 || bytes > languageByteLimit)
        return false;
    // Letters and digits of any script pass, since whole code points are tested, not bytes.
    for (const char32_t scalar : identifier.toUcs4()) {
        if (scalar == U'-' || scalar == U'_')
            continue;
        if (!QChar::isLetterOrNumber(scalar))
            return false;
    }
    return true;
}

std::optional<OCROptions> OCROptions::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QLatin1String("language")).isString() || !object.value(QLatin1String("correctLanguage")).isBool())
        return std::nullopt;
    OCROptions options;
    options.language = object.value(QLatin1String("language")).toString();
    options.correctLanguage = object.value(QLatin1String("correctLanguage")).toBool();
    const QJsonValue quality = object.value(QLatin1String("quality"));
    // Missing, null and "fast" all leave the default; "Accurate" with a capital, or a number,
    // fails the whole decode.
    if (quality.isString() && quality.toString() == QLatin1String("accurate"))
        options.quality = OCRQuality::accurate;
    else if (!(quality.isUndefined() || quality.isNull() || (quality.isString() && quality.toString() == QLatin1String("fast"))))
        return std::nullopt;
    const QJsonValue output = object.value(QLatin1String("output"));
    if (output.isString() && output.toString() == QLatin1String("markdown"))
        options.output = OCROutput::markdown;
    else if (!(output.isUndefined() || output.isNull() || (output.isString() && output.toString() == QLatin1String("plain"))))
        return std::nullopt;
    return options;
}

QByteArray OCROptions::encode() const {
    QJsonObject object;
    object.insert(QLatin1String("language"), language);
    object.insert(QLatin1String("correctLanguage"), correctLanguage);
    object.insert(QLatin1String("quality"), rawValue(quality));
    object.insert(QLatin1String("output"), rawValue(output));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QUrl> OCRCode::url() const {
    // Strict mode refuses malformed input instead of repairing it. "example.com" still parses but
    // has no scheme, so the test below turns it away.
    const QUrl link(payload.trimmed(), QUrl::StrictMode);
    if (!link.isValid())
        return std::nullopt;
    const QString scheme = link.scheme().toLower();
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || link.host().isEmpty())
        return std::nullopt;
    return link;
}

// Counts the steps from white space into a word, so "a  b" gives 2 and blank text 0.
int ocrWordCount(const QString& text) {
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

QString ocrCopiedMessage(const QString& text) {
    return QStringLiteral("Text copied · %1 words").arg(QLocale().toString(ocrWordCount(text)));
}

QString ocrIslandSummary(const std::optional<QString>& message, bool failed, const QString& text) {
    if (!message)
        return failed ? QStringLiteral("Couldn’t read text") : QStringLiteral("Reading stopped");
    if (message->startsWith(QStringLiteral("Text copied ·")))
        return *message;
    // Tested before the failed flag, so a cancelled run is not announced as a failure even when
    // that flag is set.
    if (message->startsWith(QLatin1String("Cancelled")))
        return QStringLiteral("Reading cancelled");
    if (failed)
        return QStringLiteral("Couldn’t read text");
    if (message->startsWith(QLatin1String("No text")))
        return QStringLiteral("No text found");
    if (message->startsWith(QLatin1String("Text recognized.")) || message->startsWith(QLatin1String("Text shortened")))
        return QStringLiteral("Text ready · %1 words").arg(QLocale().toString(ocrWordCount(text)));
    return QStringLiteral("Reading stopped");
}

QString ocrByteCut(const QString& text, qsizetype limit, bool* shortened) {
    const QByteArray bytes = text.toUtf8();
    if (shortened)
        *shortened = bytes.size() > limit;
    if (bytes.size() <= limit)
        return text;
    // With "aé" (bytes 61 C3 A9) and a limit of 2, the byte at 2 is a continuation byte, so the
    // cut moves back to 1 and leaves "a". The index is in range because the text is longer than
    // the limit here.
    qsizetype end = std::max<qsizetype>(limit, 0);
    // Back off continuation bytes so that no character is cut in half.
    while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(bytes.left(end));
}

} // namespace talvorn
