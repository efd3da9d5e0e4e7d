/*
 * Writes a key's definition as compact JSON, reads it back, and supplies the standard Caps Lock
 * definition. Writing checks nothing, while reading tests each member and gives up at the first
 * bad one, so a caller never gets a half-filled key. The types are read before the symbols and the
 * symbols before the actions, because each count is checked against the one before.
 */
#include "platform/input/KeyDefinition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace talvorn::platform {

namespace {

constexpr int maxGroups = 4;
// No key type in any shipped keyboard map has more levels.
constexpr int maxWidth = 8;

// Absent unless the value is a whole number from 0 to max. A missing member arrives as an
// undefined value and fails the first test. With max 0xff, 255 passes, while 256, -1 and 2.5 do
// not.
std::optional<qint64> integer(const QJsonValue& value, qint64 max) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range tests come first so that the cast only sees numbers that fit qint64; the cast
    // drops any fraction, and the comparison then notices the loss.
    if (number < 0 || number > double(max) || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

} // namespace

KeyDefinition KeyDefinition::standardCapsLock() {
    KeyDefinition caps;
    caps.keyName = QStringLiteral("CAPS");
    caps.groupInfo = 1;
    caps.types = {QStringLiteral("ONE_LEVEL")};
    caps.symbols = {0xffe5};
    // LockMods on the Lock modifier (type 3; mask and real modifiers 0x02).
    caps.actions = {Action{3, 0, 0x02, 0x02, 0, 0, 0, 0}};
    caps.modifiers = 0x02;
    return caps;
}

QByteArray KeyDefinition::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("key"), keyName);
    object.insert(QStringLiteral("groupInfo"), groupInfo);
    object.insert(QStringLiteral("types"), QJsonArray::fromStringList(types));
    QJsonArray symbolList;
    // Widened to qint64, which holds every quint32 value without a change of sign.
    for (quint32 symbol : symbols)
        symbolList.append(qint64(symbol));
    object.insert(QStringLiteral("symbols"), symbolList);
    QJsonArray actionList;
    for (const Action& action : actions) {
        QJsonArray bytes;
        for (quint8 byte : action)
            bytes.append(byte);
        actionList.append(bytes);
    }
    object.insert(QStringLiteral("actions"), actionList);
    object.insert(QStringLiteral("modifiers"), modifiers);
    object.insert(QStringLiteral("virtualModifiers"), virtualModifiers);
    object.insert(QStringLiteral("explicit"), explicitComponents);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KeyDefinition> KeyDefinition::fromJson(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    KeyDefinition key;

    const QJsonValue name = object.value(QStringLiteral("key"));
    if (!name.isString() || name.toString().isEmpty() || name.toString().size() > 4)
        return std::nullopt;
    key.keyName = name.toString();

    const auto groupInfo = integer(object.value(QStringLiteral("groupInfo")), 0xff);
    const auto modifiers = integer(object.value(QStringLiteral("modifiers")), 0xff);
    const auto virtualModifiers = integer(object.value(QStringLiteral("virtualModifiers")), 0xffff);
    const auto explicitComponents = integer(object.value(QStringLiteral("explicit")), 0xff);
    // These test for absence, not for zero: a modifier mask of 0 is valid and passes.
    if (!groupInfo || !modifiers || !virtualModifiers || !explicitComponents)
        return std::nullopt;
    key.groupInfo = quint8(*groupInfo);
    key.modifiers = quint8(*modifiers);
    key.virtualModifiers = quint16(*virtualModifiers);
    key.explicitComponents = quint8(*explicitComponents);

    const QJsonValue types = object.value(QStringLiteral("types"));
    if (!types.isArray())
        return std::nullopt;
    for (const QJsonValue& type : types.toArray()) {
        if (!type.isString() || type.toString().isEmpty())
            return std::nullopt;
        key.types.append(type.toString());
    }
    // Only the low four bits must match the count: 0x41 with one type passes and keeps its high
    // bits. Refusing an empty list here also keeps the remainder below from dividing by zero.
    if (key.types.isEmpty() || key.types.size() > maxGroups || (key.groupInfo & 0x0f) != key.types.size())
        return std::nullopt;

    const QJsonValue symbols = object.value(QStringLiteral("symbols"));
    if (!symbols.isArray())
        return std::nullopt;
    for (const QJsonValue& symbol : symbols.toArray()) {
        const auto value = integer(symbol, 0x1fffffff);
        if (!value)
            return std::nullopt;
        key.symbols.append(quint32(*value));
    }
    // Every group must have the same number of levels. Two types with 8 symbols give a width of 4;
    // 7 symbols leave a remainder and 18 give a width of 9, so both are refused.
    if (key.symbols.isEmpty() || key.symbols.size() % key.types.size() != 0 || key.width() > maxWidth)
        return std::nullopt;

    const QJsonValue actions = object.value(QStringLiteral("actions"));
    if (!actions.isArray())
        return std::nullopt;
    for (const QJsonValue& action : actions.toArray()) {
        if (!action.isArray() || action.toArray().size() != 8)
            return std::nullopt;
        Action bytes{};
        for (int i = 0; i < 8; ++i) {
            const auto byte = integer(action.toArray().at(i), 0xff);
            if (!byte)
                return std::nullopt;
            bytes[std::size_t(i)] = quint8(*byte);
        }
        key.actions.append(bytes);
    }
    // An empty list is accepted, but the member itself must be there. Otherwise actions pair with
    // symbols by position, so the counts must agree.
    if (!key.actions.isEmpty() && key.actions.size() != key.symbols.size())
        return std::nullopt;
    return key;
}

} // namespace talvorn::platform
