/*
 * Parses placeholders out of a text and fills them in. One scanner decides what is valid, and both
 * the input listing and the rendering go through it, so they accept and refuse the same texts. It
 * yields positions in the original string, which rendering uses to copy the plain stretches
 * between placeholders. The first breach ends the work with an error, never with a partial result.
 */
#include "TALVORN/clipboard/snippets/SnippetTemplate.h"

#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "TALVORN/shortcuts/TextLength.h"

#include <QSet>

namespace talvorn {

namespace {

const QString inputPrefix = QStringLiteral("input:");

// The size limits are in UTF-8 bytes, while QString::size counts UTF-16 units: "é" is one unit but
// two bytes.
qsizetype utf8Size(const QString& text) {
    return text.toUtf8().size();
}

} // namespace

bool SnippetTemplate::isValidInputName(const QString& name) {
    const qsizetype count = userPerceivedLength(name);
    if (count < 1 || count > 40)
        return false;
    // Names with outer spaces are refused rather than trimmed, so "{{input: Name}}" is an error.
    if (name.trimmed() != name)
        return false;
    // Goes by whole code points, since half a surrogate pair has no letter category of its own.
    for (const char32_t c : name.toUcs4()) {
        if (c == U' ' || c == U'_' || c == U'-')
            continue;
        const QChar::Category category = QChar::category(c);
        // The range tests rely on the order of QChar::Category, where marks and numbers are
        // neighbours and the letter categories run together.
        const bool letterMarkOrNumber = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
                                        || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        if (!letterMarkOrNumber)
            return false;
    }
    return true;
}

std::expected<QList<SnippetTemplate::Token>, SnippetError> SnippetTemplate::tokens(const QString& text) {
    if (utf8Size(text) > maximumTextBytes)
        return std::unexpected(SnippetError::invalidTemplate());
    QList<Token> found;
    qsizetype cursor = 0;
    while (true) {
        const qsizetype open = text.indexOf(QStringLiteral("{{"), cursor);
        if (open < 0)
            break;
        // For "Hi {{date}}" open is 3 and close is 9, so the name is the 4 units from 5 and the
        // token spans 3 to 11. An opening without a close is an error, but a "}}" with no opening
        // before it stays plain text.
        const qsizetype close = text.indexOf(QStringLiteral("}}"), open + 2);
        if (close < 0)
            return std::unexpected(SnippetError::invalidTemplate());
        const QString name = text.mid(open + 2, close - open - 2);
        // The match is exact: "{{Date}}" and "{{ date }}" are both refused.
        const bool fixed = name == QStringLiteral("date") || name == QStringLiteral("time") || name == QStringLiteral("year");
        if (!fixed && !(name.startsWith(inputPrefix) && isValidInputName(name.mid(inputPrefix.size()))))
            return std::unexpected(SnippetError::invalidTemplate());
        if (found.size() >= maximumTokens)
            return std::unexpected(SnippetError::invalidTemplate());
        found.append(Token{open, close + 2, name});
        cursor = close + 2;
    }
    // A set, so the limit applies to distinct names; one input used 20 times counts once.
    QSet<QString> inputs;
    for (const Token& token : found)
        if (token.name.startsWith(inputPrefix))
            inputs.insert(token.name);
    if (inputs.size() > maximumInputs)
        return std::unexpected(SnippetError::invalidTemplate());
    return found;
}

std::expected<QStringList, SnippetError> SnippetTemplate::inputNames(const QString& text) {
    const auto parsed = tokens(text);
    if (!parsed)
        return std::unexpected(parsed.error());
    QStringList names;
    for (const Token& token : *parsed) {
        if (!token.name.startsWith(inputPrefix))
            continue;
        const QString name = token.name.mid(inputPrefix.size());
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

std::expected<QString, SnippetError> SnippetTemplate::render(const QString& text, const QMap<QString, QString>& inputs,
                                                             const QDateTime& moment, const QTimeZone& zone) {
    const auto parsed = tokens(text);
    if (!parsed)
        return std::unexpected(parsed.error());
    // QDateTime::toString with a format uses the C locale's digits and the Gregorian calendar.
    const QDateTime local = moment.toTimeZone(zone);
    QString result;
    qsizetype cursor = 0;
    for (const Token& token : *parsed) {
        result += QStringView(text).mid(cursor, token.begin - cursor);
        if (token.name.startsWith(inputPrefix)) {
            const QString name = token.name.mid(inputPrefix.size());
            const QString value = inputs.value(name);
            // QMap::value gives an empty string for an absent name, so a missing and an empty
            // value end in the same error.
            if (value.isEmpty())
                return std::unexpected(SnippetError::missingInput(name));
            if (utf8Size(value) > maximumValueBytes)
                return std::unexpected(SnippetError::invalidTemplate());
            // The value goes in as it is and is not scanned again: a value of "{{date}}" stays
            // those eight characters.
            result += value;
        } else if (token.name == QStringLiteral("date")) {
            result += local.toString(QStringLiteral("yyyy-MM-dd"));
        } else if (token.name == QStringLiteral("time")) {
            result += local.toString(QStringLiteral("HH:mm"));
        } else {
            // Only "year" is left here, as tokens lets no other name through.
            result += local.toString(QStringLiteral("yyyy"));
        }
        // Checked after each placeholder so that repeats cannot build a huge string first: 256
        // uses of an 8192-byte value would come to 2097152 bytes.
        if (utf8Size(result) > maximumResultBytes)
            return std::unexpected(SnippetError::invalidTemplate());
        cursor = token.end;
    }
    result += QStringView(text).mid(cursor);
    // The plain text after the last placeholder has not been counted yet.
    if (utf8Size(result) > maximumResultBytes)
        return std::unexpected(SnippetError::invalidTemplate());
    return result;
}

} // namespace talvorn
