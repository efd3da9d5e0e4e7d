/*
 * Maps the two charge controls onto controller keys and reads or writes them over a connection
 * opened for each operation. The scheme, probed first, decides which key groups exist; isEngaged
 * turns a group's bytes into engaged, released or a failure, and write sets the keys and then asks
 * isEngaged for proof. Both send their calls through checkedCall, which refuses keys and commands
 * outside the fixed lists before anything goes out.
 */
#include "Quorvel/ChargeHardware.h"

namespace quorvel {

namespace {

const QStringList allowedKeys{QStringLiteral("CHTE"), QStringLiteral("CHIE"), QStringLiteral("CH0B"), QStringLiteral("CH0C")};

bool allowedCommand(std::uint8_t command) {
    return command == SmcKeyData::readBytes || command == SmcKeyData::writeBytes || command == SmcKeyData::keyInformation;
}

} // namespace

ChargeHardware::ChargeHardware(SmcService& service, StateFolder folder, std::function<bool()> isRoot)
    : ChargeHardwareAccess(std::move(folder), std::move(isRoot))
    , m_service(service) {}

SmcAccess::ChargeControlKeys ChargeHardware::scheme() {
    // A result of none is kept as well, so a probe that finds nothing is not repeated in this
    // instance.
    if (!m_scheme)
        m_scheme = SmcAccess::probeControlKeys(m_service);
    return *m_scheme;
}

bool ChargeHardware::eligible() { return scheme() != SmcAccess::ChargeControlKeys::none; }

std::optional<ChargeKeyGroup> ChargeHardware::chargeKeys() {
    switch (scheme()) {
    // A group lists its keys, their size in bytes, their type and the engaged value. The blank in
    // "ui8 " belongs to the type, which isEngaged() compares in full.
    case SmcAccess::ChargeControlKeys::chte:
        return ChargeKeyGroup{{QStringLiteral("CHTE")}, 4, QStringLiteral("ui32"), 1};
    case SmcAccess::ChargeControlKeys::ch0bAndCh0c:
        return ChargeKeyGroup{{QStringLiteral("CH0B"), QStringLiteral("CH0C")}, 1, QStringLiteral("ui8 "), 2};
    case SmcAccess::ChargeControlKeys::none:
        break;
    }
    return std::nullopt;
}

std::optional<ChargeKeyGroup> ChargeHardware::adapterKeys() {
    if (scheme() == SmcAccess::ChargeControlKeys::chte)
        return ChargeKeyGroup{{QStringLiteral("CHIE")}, 1, QStringLiteral("hex_"), 8};
    return std::nullopt;
}

std::expected<SmcKeyData, ChargeHardwareAccess::Failure>
ChargeHardware::checkedCall(SmcConnection& connection, const ChargeKeyGroup& group, const QString& key,
                            std::uint8_t command, std::uint8_t size, std::uint8_t value) {
    const auto code = SmcKeyData::fourCharacterCode(key);
    if (!allowedCommand(command) || !group.keys.contains(key) || !allowedKeys.contains(key) || !code)
        return std::unexpected(Failure::io);
    QByteArray data;
    // The value travels as one byte even where the size is 4, as for CHTE.
    if (command == SmcKeyData::writeBytes)
        data = QByteArray(1, char(value));
    const auto reply = connection.call(SmcKeyData::request(*code, command, size, data));
    if (!reply || reply->result() != 0)
        return std::unexpected(Failure::io);
    return *reply;
}

std::expected<bool, ChargeHardwareAccess::Failure> ChargeHardware::isEngaged(const ChargeKeyGroup& group) {
    if (!eligible())
        return std::unexpected(Failure::unsupported);
    if (!m_service.exists())
        return std::unexpected(Failure::unsupported);
    auto connection = m_service.open();
    if (!connection)
        return std::unexpected(Failure::io);
    std::optional<bool> common;
    bool agree = true;
    for (const QString& key : group.keys) {
        // The layout is checked before the value is read, so a key with another size or type is
        // reported as unsupported and not misread.
        const auto info = checkedCall(*connection, group, key, SmcKeyData::keyInformation, 0, 0);
        if (!info)
            return std::unexpected(info.error());
        if (info->dataSize() != group.size || !info->upperSizeBytesZero() || info->dataType() != group.type ||
            info->attributes() < 0xC0)
            return std::unexpected(Failure::unsupported);
        const auto read = checkedCall(*connection, group, key, SmcKeyData::readBytes, info->dataSize(), 0);
        if (!read)
            return std::unexpected(read.error());
        // The value sits in the first byte and the rest must be 0: for CHTE, 01 00 00 00 is
        // engaged and 00 00 00 00 released.
        const QByteArray bytes = read->data(group.size);
        for (int i = 1; i < bytes.size(); ++i)
            if (bytes[i] != 0)
                return std::unexpected(Failure::foreignState);
        const auto first = static_cast<std::uint8_t>(bytes[0]);
        bool engaged;
        if (first == 0)
            engaged = false;
        else if (first == group.value)
            engaged = true;
        else
            return std::unexpected(Failure::foreignState);
        // common holds the previous key's state. CH0B at 2 and CH0C at 0 set agree to false, and
        // the pair ends as foreignState.
        if (common && *common != engaged)
            agree = false;
        common = engaged;
    }
    if (!common || !agree)
        return std::unexpected(Failure::foreignState);
    return *common;
}

ChargeHardwareAccess::Result ChargeHardware::write(const ChargeKeyGroup& group, bool engaged) {
    if (!eligible() || !m_service.exists())
        return std::unexpected(Failure::unsupported);
    {
        // Scoped so that this connection is gone before isEngaged() opens its own.
        auto connection = m_service.open();
        if (!connection)
            return std::unexpected(Failure::io);
        for (const QString& key : group.keys) {
            const auto written = checkedCall(*connection, group, key, SmcKeyData::writeBytes, std::uint8_t(group.size),
                                             engaged ? group.value : 0);
            // Stops at the first refusal, which can leave CH0B written and CH0C not; undoing that
            // is up to the caller.
            if (!written)
                return std::unexpected(written.error());
        }
    }
    const auto state = isEngaged(group);
    if (!state || *state != engaged)
        return std::unexpected(Failure::io);
    return {};
}

} // namespace quorvel
