/*
 * Checks a key combination against the rules for a shortcut, builds its display text and converts
 * it to and from JSON. Reading and validity are separate steps: fromJson() refuses wrong types and
 * numbers that do not fit the fields, and leaves the narrower ranges to isValid(). A record with
 * key code 200 therefore loads but is not valid.
 */
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include "TALVORN/shortcuts/ShortcutKeys.h"
#include "TALVORN/shortcuts/TextLength.h"

#include <cmath>
#include <optional>

namespace talvorn {

namespace {

constexpr quint32 highestKeyCode = 127;
constexpr int longestLabel = 32;

// A JSON number that is a whole value within [0, upperBound), as a decoder of unsigned integers
// accepts it; fractions, negatives and out-of-range values are refused rather than truncated.
std::optional<quint64> wholeNumber(const QJsonValue& value, double upperBound) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too. Passing it also makes the cast below well defined.
    if (!(number >= 0 && number < upperBound) || std::floor(number) != number)
        return std::nullopt;
    return static_cast<quint64>(number);
}

} // namespace

bool KeyboardShortcut::isValid() const {
    if (keyCode > highestKeyCode)
        return false;
    const int labelLength = userPerceivedLength(keyLabel, longestLabel);
    if (labelLength < 1 || labelLength > longestLabel)
        return false;
    // An unknown bit fails the whole shortcut instead of being masked off, so a record is never
    // silently taken for a different combination.
    if ((modifiers.rawValue & ~ShortcutModifiers::knownMembers) != 0)
        return false;
    return modifiers.contains(ShortcutModifiers::command) || modifiers.contains(ShortcutModifiers::option) ||
           modifiers.contains(ShortcutModifiers::control);
}

QString KeyboardShortcut::displayText() const {
    QStringList parts = modifiers.names();
    parts.append(ShortcutKeys::displayLabel(keyLabel));
    return parts.join(QLatin1Char('+'));
}

QJsonObject KeyboardShortcut::toJson() const {
    // QJsonObject writes its keys sorted, which is also the stored order: keyCode, keyLabel, modifiers.
    return QJsonObject{
        {QStringLiteral("keyCode"), static_cast<qint64>(keyCode)},
        {QStringLiteral("keyLabel"), keyLabel},
        {QStringLiteral("modifiers"), static_cast<double>(modifiers.rawValue)},
    };
}

std::expected<KeyboardShortcut, ShortcutRecordError> KeyboardShortcut::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(
            ShortcutRecordError(QStringLiteral("The keyboard shortcut is not a JSON object.")));
    const QJsonObject object = value.toObject();

    // The bound is 2^32 and exclusive, so 4294967295 is accepted and the later cast to quint32
    // loses nothing. A missing key yields an undefined value, which fails in the same way as a
    // wrong type.
    const auto keyCode = wholeNumber(object.value(QStringLiteral("keyCode")), 4294967296.0);
    if (!keyCode)
        return std::unexpected(ShortcutRecordError(QStringLiteral(
            "The keyboard shortcut has no key code that is a whole number from 0 to 4294967295.")));

    const QJsonValue label = object.value(QStringLiteral("keyLabel"));
    if (!label.isString())
        return std::unexpected(
            ShortcutRecordError(QStringLiteral("The keyboard shortcut has no key label text.")));

    // The bound is 2^64 because a double holds that exactly, whereas 2^64 - 1 would round up to
    // it.
    const auto modifiers = wholeNumber(object.value(QStringLiteral("modifiers")), 18446744073709551616.0);
    if (!modifiers)
        return std::unexpected(ShortcutRecordError(
            QStringLiteral("The keyboard shortcut has no modifiers that are a whole, non-negative number.")));

    return KeyboardShortcut{static_cast<quint32>(*keyCode), label.toString(), ShortcutModifiers(*modifiers)};
}

} // namespace talvorn
