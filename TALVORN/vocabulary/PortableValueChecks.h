#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

// The value checks every part of the portable settings file uses, and the field forms its records
// share: an optional field is written only when present and read as absent when missing or null.
namespace talvorn::portable {

// Fewer than 256 bytes of UTF-8, at least one dot, every dot-separated part non-empty and made only of
// ASCII letters, digits and "-".
bool isValidReverseDNSIdentifier(const QString& identifier);

// A UUID in its 36-character text form, or "display-" followed by a decimal number that fits 32 bits
// unsigned (also known as isPortableDisplayIdentity).
bool isValidDisplayIdentity(const QString& identity);

// The portable form of a shortcut: key code and modifiers kept; the label from the table of special
// keys when the key code is in it, else the given label when it is one character without a control
// character, else "Key " and the key code.
KeyboardShortcut normalized(const KeyboardShortcut& shortcut);

// What a record's field holds: present with the wanted JSON type, absent (missing or null), or of the
// wrong type, which makes the record unreadable.
enum class FieldPresence { present, absent, wrongType };
FieldPresence presence(const QJsonObject& object, const QString& key, QJsonValue::Type type);

std::optional<QUuid> uuidField(const QJsonObject& object, const QString& key);

// Hyphenated text of 36 characters, either case.
std::optional<QUuid> uuidFromText(const QString& text);

// A JSON number that is a whole 64-bit integer.
std::optional<qint64> integerFromJson(const QJsonValue& value);

// The failure of a record whose field `field` does not read, named by the field's path.
std::unexpected<ConfigurationTransferError> unreadableField(const QString& field);
std::unexpected<ConfigurationTransferError> unreadableField(const char* field);

// A record as one line of JSON, as the tools store their settings.
QByteArray compact(const QJsonObject& object);

} // namespace talvorn::portable
