/*
 * Converts the saved-text library to and from compact JSON, refusing a library that breaks a rule
 * as a whole instead of dropping entries. encoded holds the rules; decode checks size and shape,
 * builds the snippets, then runs encoded on the result so that reading and writing can't drift
 * apart.
 */
#include "TALVORN/clipboard/snippets/SnippetArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace talvorn {

std::expected<QByteArray, SnippetError> SnippetArchive::encoded(int version, const QList<TextSnippet>& snippets) {
    if (version != currentVersion || snippets.size() > maximumSnippets)
        return std::unexpected(SnippetError::invalidArchive());
    for (const TextSnippet& snippet : snippets)
        if (!snippet.isValid())
            return std::unexpected(SnippetError::invalidArchive());
    // Ids and abbreviations are compared exactly, so abbreviations that differ only in case count
    // as different.
    QSet<QUuid> ids;
    QSet<QString> abbreviations;
    for (const TextSnippet& snippet : snippets) {
        if (ids.contains(snippet.id))
            return std::unexpected(SnippetError::invalidArchive());
        ids.insert(snippet.id);
    }
    for (const TextSnippet& snippet : snippets) {
        // Snippets without an abbreviation are left out of the comparison, so several of them can
        // stand side by side.
        if (!snippet.abbreviation)
            continue;
        if (abbreviations.contains(*snippet.abbreviation))
            return std::unexpected(SnippetError::invalidArchive());
        abbreviations.insert(*snippet.abbreviation);
    }
    QJsonArray array;
    for (const TextSnippet& snippet : snippets)
        array.append(snippet.toJson());
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                                       {QStringLiteral("snippets"), array}})
                                 .toJson(QJsonDocument::Compact);
    // The size is known only after encoding. Exactly 2097152 bytes still pass; one more is
    // refused.
    if (bytes.size() > maximumBytes)
        return std::unexpected(SnippetError::invalidArchive());
    return bytes;
}

std::expected<SnippetArchive, SnippetError> SnippetArchive::decode(const QByteArray& bytes) {
    if (bytes.size() > maximumBytes)
        return std::unexpected(SnippetError::invalidArchive());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(SnippetError::unreadableDocument(
            QStringLiteral("The data isn't valid JSON (%1 at byte %2).").arg(parseError.errorString()).arg(parseError.offset)));
    // Shared by the checks below: the text passed in completes the sentence and names the first
    // thing found wrong.
    const auto shapeError = [](const QString& what) {
        return std::unexpected(SnippetError::unreadableDocument(
            QStringLiteral("The data isn't a saved-text library: %1").arg(what)));
    };
    if (!document.isObject())
        return shapeError(QStringLiteral("it is not a JSON object."));
    const QJsonObject root = document.object();
    // A missing key gives an undefined value, which fails the number test just as the string "1"
    // does. 1 and 1.0 pass and 1.5 doesn't; 2 passes here but is refused by encoded at the end, as
    // invalidArchive rather than a shape error.
    const QJsonValue version = root.value(QStringLiteral("version"));
    // A JSON number that is a whole number within int range, as the platform's integer decoder takes it.
    if (!version.isDouble() || version.toDouble() != double(qint64(version.toDouble()))
        || version.toDouble() > 2147483647.0 || version.toDouble() < -2147483648.0)
        return shapeError(QStringLiteral("\"version\" is missing or not a whole number."));
    const QJsonValue list = root.value(QStringLiteral("snippets"));
    if (!list.isArray())
        return shapeError(QStringLiteral("\"snippets\" is missing or not a list."));
    SnippetArchive archive;
    archive.version = int(version.toDouble());
    // One unreadable element refuses the whole document, and the snippets read so far are dropped
    // with the archive.
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            return shapeError(QStringLiteral("a saved text is not an object."));
        auto snippet = TextSnippet::fromJson(element.toObject());
        if (!snippet)
            return shapeError(snippet.error());
        archive.snippets.append(std::move(*snippet));
    }
    // Only the verdict is used; the encoded bytes are thrown away. The size limit therefore
    // applies to the re-encoded form as well as to the bytes that came in.
    if (auto checked = encoded(archive.version, archive.snippets); !checked)
        return std::unexpected(checked.error());
    return archive;
}

} // namespace talvorn
