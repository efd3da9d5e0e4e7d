/*
 * Turns one saved text into JSON and back, and checks it against the limits it must keep. Reading
 * tests only that the keys are present and of the right kind, while lengths, template and
 * abbreviation are left to isValid, so a snippet that reads without error can still be invalid.
 * The keyword check is a free function that isValid calls for a present abbreviation.
 */
#include "TALVORN/clipboard/snippets/TextSnippet.h"

#include "TALVORN/clipboard/snippets/SnippetTemplate.h"
#include "TALVORN/shortcuts/TextLength.h"

#include <QJsonValue>
#include <QTextBoundaryFinder>

namespace talvorn {

QJsonObject TextSnippet::toJson() const {
    // The id is written as 36 characters without braces, the one length fromJson accepts.
    QJsonObject object{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("title"), title},
        {QStringLiteral("collection"), collection},
        {QStringLiteral("text"), text},
    };
    if (abbreviation)
        object.insert(QStringLiteral("abbreviation"), *abbreviation);
    return object;
}

std::expected<TextSnippet, QString> TextSnippet::fromJson(const QJsonObject& object) {
    const auto requiredString = [&](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    };
    TextSnippet snippet;
    const auto idText = requiredString("id");
    // QUuid::fromString also takes the form in braces, which is 38 characters long; the length
    // test keeps that form out.
    if (!idText || idText->size() != 36)
        return std::unexpected(QStringLiteral("A saved text has no valid \"id\"."));
    snippet.id = QUuid::fromString(*idText);
    // A failed parse and an id of all zeros both give a null QUuid, so the text itself is compared
    // to tell them apart.
    if (snippet.id.isNull() && *idText != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::unexpected(QStringLiteral("A saved text has no valid \"id\"."));
    for (const auto& [key, field] : {std::pair{"title", &snippet.title}, std::pair{"collection", &snippet.collection},
                                     std::pair{"text", &snippet.text}}) {
        const auto value = requiredString(key);
        if (!value)
            return std::unexpected(QStringLiteral("A saved text has no \"%1\" text.").arg(QLatin1String(key)));
        *field = *value;
    }
    const QJsonValue abbreviation = object.value(QStringLiteral("abbreviation"));
    // An empty string still counts as a present abbreviation; it is read here and then fails
    // isValid, as its length 0 is below 2.
    if (abbreviation.isString())
        snippet.abbreviation = abbreviation.toString();
    else if (!abbreviation.isUndefined() && !abbreviation.isNull())
        return std::unexpected(QStringLiteral("A saved text's \"abbreviation\" is not text."));
    return snippet;
}

bool TextSnippet::isValid() const {
    // Trimming serves only the blank test: spaces around the title count towards the 80.
    if (title.trimmed().isEmpty() || userPerceivedLength(title) > 80)
        return false;
    if (userPerceivedLength(collection) > 40)
        return false;
    // Measured in bytes, not characters: "é" as one code point takes two.
    const qsizetype bytes = text.toUtf8().size();
    if (bytes == 0 || bytes > SnippetTemplate::maximumTextBytes)
        return false;
    if (!SnippetTemplate::tokens(text))
        return false;
    if (abbreviation) {
        if (!isValidSnippetKeyword(*abbreviation))
            return false;
        const auto inputs = SnippetTemplate::inputNames(text);
        if (!inputs || !inputs->isEmpty())
            return false;
    }
    return true;
}

bool isValidSnippetKeyword(const QString& keyword) {
    const qsizetype count = userPerceivedLength(keyword);
    if (count < 2 || count > 32)
        return false;
    bool hasNonLetter = false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, keyword);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        const QString character = keyword.mid(start, next - start);
        start = next;
        const char32_t first = character.toUcs4().value(0);
        switch (first) {
        case U'\n': case U'\v': case U'\f': case U'\r': case 0x85: case 0x2028: case 0x2029:
            return false;
        default:
            break;
        }
        for (const char32_t c : character.toUcs4())
            if (QChar::isSpace(c))
                return false;
        // Only the first code point decides, so "e" with a combining accent is still a letter.
        // "ab" is therefore refused, while "a1" and ";ab" pass.
        if (!QChar::isLetter(first))
            hasNonLetter = true;
    }
    return hasNonLetter;
}

} // namespace talvorn
