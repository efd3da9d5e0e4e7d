#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One saved text: a title, an optional collection, a text with placeholders and an optional typing
// abbreviation. Plain value; its JSON form is one object with the keys "id", "title", "collection",
// "text" and, only when present, "abbreviation".
struct TextSnippet {
    QUuid id;
    QString title;
    // Empty when the snippet is in no collection.
    QString collection;
    QString text;
    std::optional<QString> abbreviation;

    bool operator==(const TextSnippet&) const = default;

    QJsonObject toJson() const;
    // Every key but "abbreviation" is required with its kind; "abbreviation" may be missing or null.
    // Unknown keys are ignored. The message names what was wrong.
    static std::expected<TextSnippet, QString> fromJson(const QJsonObject& object);

    // A non-blank title of at most 80 characters, a collection of at most 40, a text of 1 to 65536
    // bytes of UTF-8 that parses as a template, and either no abbreviation or a valid keyword on a text
    // that asks for no input. Characters are user-perceived characters.
    bool isValid() const;
};

// 2 to 32 characters, no whitespace or line break anywhere, and at least one character that is not
// a letter, so that an ordinary word never becomes an abbreviation.
bool isValidSnippetKeyword(const QString& keyword);


} // namespace talvorn
