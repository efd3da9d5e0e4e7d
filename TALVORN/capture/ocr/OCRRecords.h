#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace talvorn {

enum class OCRQuality { fast, accurate };
enum class OCROutput { plain, markdown };

QString rawValue(OCRQuality quality);
QString rawValue(OCROutput output);

// How a picture is read; also its stored form under "talvorn.ocr.options.v1".
struct OCROptions {
    static inline const QString automaticLanguage = QStringLiteral("automatic");
    static constexpr qsizetype languageByteLimit = 64;

    QString language = automaticLanguage;
    bool correctLanguage = true;
    OCRQuality quality = OCRQuality::fast;
    OCROutput output = OCROutput::plain;

    // "automatic" as written, or 1 to 64 UTF-8 bytes of letters, digits, "-" and "_".
    static bool isValidLanguage(const QString& identifier);
    // Nothing unless "language" and "correctLanguage" are there; a missing quality or output is Fast or
    // Plain, any other value of theirs fails.
    static std::optional<OCROptions> decode(const QByteArray& json);
    QByteArray encode() const;

    friend bool operator==(const OCROptions&, const OCROptions&) = default;
};

// One recognised line; `box` is 0 to 1 on both axes with its origin at the lower left, so a line
// higher on the picture has a larger y.
struct OCRLine {
    QString text;
    QRectF box;

    friend bool operator==(const OCRLine&, const OCRLine&) = default;
};

// A code found in the picture; two codes are the same when payload and kind are.
struct OCRCode {
    static constexpr qsizetype payloadByteLimit = 4096;

    QUuid id;
    QString payload;
    QString kind;

    // A web link the page may open: http or https with a host, the payload trimmed; nothing else.
    std::optional<QUrl> url() const;

    friend bool operator==(const OCRCode& a, const OCRCode& b) { return a.payload == b.payload && a.kind == b.kind; }
};

struct OCRResult {
    static constexpr qsizetype textByteLimit = 262'144;

    QUuid imageID;
    QDateTime completedAt;
    QString text;
    int lineCount = 0;
    int lowConfidenceLines = 0;
    bool truncated = false;
    OCROptions options;
    int engineRevision = 0;
    QList<OCRCode> codes;

    friend bool operator==(const OCRResult&, const OCRResult&) = default;
};

struct OCRLanguage {
    QString id;
    QString name;

    friend bool operator==(const OCRLanguage&, const OCRLanguage&) = default;
};

// The pieces between whitespace.
int ocrWordCount(const QString& text);
// "Text copied · 12 words", the count in the user's number format.
QString ocrCopiedMessage(const QString& text);
// The island's one line about the tool.
QString ocrIslandSummary(const std::optional<QString>& message, bool failed, const QString& text);
// At most `limit` UTF-8 bytes of `text`, never half a character.
QString ocrByteCut(const QString& text, qsizetype limit, bool* shortened = nullptr);
qsizetype utf8Length(const QString& text);

} // namespace talvorn
