/*
 * Judges and normalises single values of the portable settings. The functions keep nothing between
 * calls, and a value that does not fit is answered with false, nullopt or wrongType instead of an
 * exception. isValidDisplayIdentity and uuidField both go through uuidFromText, so the accepted
 * UUID form is decided in one place. normalized is the one that repairs instead of refusing: it
 * replaces a label it cannot keep.
 */
#include "TALVORN/vocabulary/PortableValueChecks.h"

#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <array>
#include <cmath>
#include <utility>

namespace talvorn::portable {

namespace {

constexpr qsizetype identifierByteLimit = 255;
const QString displayPrefix = QStringLiteral("display-");

bool isIdentifierByte(char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-';
}

// Codes 36 and 76 share a label, so a label does not always lead back to one key code.
std::optional<QString> specialKeyLabel(quint32 keyCode) {
    static const std::array<std::pair<quint32, const char16_t*>, 11> labels{{
        {123, u"←"},
        {124, u"→"},
        {125, u"↓"},
        {126, u"↑"},
        {36, u"↩"},
        {76, u"↩"},
        {48, u"⇥"},
        {49, u"Space"},
        {53, u"Esc"},
        {51, u"⌫"},
        {117, u"⌦"},
    }};
    for (const auto& [code, label] : labels)
        if (code == keyCode)
            return QString::fromUtf16(label);
    return std::nullopt;
}

bool isOneCharacterWithoutControls(const QString& label) {
    if (label.isEmpty())
        return false;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, label);
    // The first boundary after the start must be the end of the text: "e" with a combining accent
    // has size 2 and its boundary at 2, so it passes, while "ab" has its boundary at 1 and fails.
    if (boundaries.toNextBoundary() != label.size())
        return false;
    for (const char32_t scalar : label.toUcs4())
        if (QChar::category(scalar) == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

bool isValidReverseDNSIdentifier(const QString& identifier) {
    const QByteArray bytes = identifier.toUtf8();
    if (bytes.size() > identifierByteLimit || !bytes.contains('.'))
        return false;
    // split keeps empty parts, so "a..b", ".a" and "a." are refused by the check below.
    for (const QByteArray& part : bytes.split('.')) {
        if (part.isEmpty())
            return false;
        for (const char byte : part)
            if (!isIdentifierByte(byte))
                return false;
    }
    return true;
}

bool isValidDisplayIdentity(const QString& identity) {
    if (uuidFromText(identity))
        return true;
    if (!identity.startsWith(displayPrefix))
        return false;
    const QString number = identity.mid(displayPrefix.size());
    if (number.isEmpty())
        return false;
    for (const QChar digit : number)
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return false;
    // toUInt reports overflow through the flag: 4294967295 fits, 4294967296 does not. The digit
    // check comes first because toUInt alone would also take a sign or surrounding blanks.
    bool fits = false;
    number.toUInt(&fits);
    return fits;
}

KeyboardShortcut normalized(const KeyboardShortcut& shortcut) {
    KeyboardShortcut result = shortcut;
    if (const auto special = specialKeyLabel(shortcut.keyCode))
        result.keyLabel = *special;
    else if (!isOneCharacterWithoutControls(shortcut.keyLabel))
        result.keyLabel = QStringLiteral("Key ") + QString::number(shortcut.keyCode);
    return result;
}

FieldPresence presence(const QJsonObject& object, const QString& key, QJsonValue::Type type) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return FieldPresence::absent;
    return value.type() == type ? FieldPresence::present : FieldPresence::wrongType;
}

std::optional<QUuid> uuidField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return uuidFromText(value.toString());
}

std::optional<QUuid> uuidFromText(const QString& text) {
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString answers the null UUID for text it cannot read, so only the spelled-out zero UUID
    // may come back null.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

std::optional<qint64> integerFromJson(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound lies just under 2^63, about 9.223e18, which keeps the cast below within range; 3.0
    // passes and 3.5 is refused.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) >= 9.2e18)
        return std::nullopt;
    return qint64(number);
}

std::unexpected<ConfigurationTransferError> unreadableField(const QString& field) {
    return std::unexpected(ConfigurationTransferError::unreadableField(field));
}

std::unexpected<ConfigurationTransferError> unreadableField(const char* field) {
    return unreadableField(QString::fromLatin1(field));
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace talvorn::portable
