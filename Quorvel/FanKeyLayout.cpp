/*
 * Asks the controller for key descriptions and works out from them how its fans can be forced,
 * giving up with nothing when something required is absent or has another form. The service
 * overload only opens a connection for the probe, which reads keys and writes none.
 */
#include "Quorvel/FanKeyLayout.h"

#include "Quorvel/SmcAccess.h"

namespace quorvel {

namespace {

// A key whose description could not be read counts as not writable, so a failed lookup ends up the
// same as an absent key.
bool writableByte(const std::optional<SmcAccess::KeyInfo>& info, int size) {
    return info && info->size == size && (info->attributes & 0x40) != 0;
}

} // namespace

std::optional<FanKeyLayout> FanKeyLayout::probe(SmcConnection& connection) {
    const auto fnum = SmcAccess::readBytes(QStringLiteral("FNum"), connection);
    if (!fnum)
        return std::nullopt;
    const auto count = SmcAccess::decode(*fnum, QStringLiteral("ui8 "));
    if (!count || *count < 1 || *count > 8)
        return std::nullopt;
    const auto speed = SmcAccess::keyInfo(QStringLiteral("F0Ac"), connection);
    if (!speed || (speed->type != QLatin1String("flt ") && speed->type != QLatin1String("fpe2")))
        return std::nullopt;
    FanKeyLayout layout;
    layout.count = int(*count);
    layout.speedType = speed->type;
    bool missing = false;
    for (int n = 0; n < layout.count; ++n) {
        // The lower-case spelling is tried first and the first writable one wins. With at most 8
        // fans, n is a single digit, so each name has the four bytes a key needs.
        for (const QString& key : {QStringLiteral("F%1md").arg(n), QStringLiteral("F%1Md").arg(n)}) {
            if (key.toUtf8().size() != 4)
                continue;
            if (writableByte(SmcAccess::keyInfo(key, connection), 1)) {
                layout.modeKeys[n] = key;
                break;
            }
        }
        if (!layout.modeKeys.contains(n))
            missing = true;
    }
    // One fan without a mode key is enough to make the whole layout depend on the force bits; mode
    // keys found for the other fans stay in the map.
    const bool force = writableByte(SmcAccess::keyInfo(QStringLiteral("FS! "), connection), 2);
    if (missing && !force)
        return std::nullopt;
    layout.testKey = writableByte(SmcAccess::keyInfo(QStringLiteral("Ftst"), connection), 1);
    layout.forceBits = missing;
    return layout;
}

std::optional<FanKeyLayout> FanKeyLayout::probe(SmcService& service) {
    if (!service.exists())
        return std::nullopt;
    auto connection = service.open();
    if (!connection)
        return std::nullopt;
    return probe(*connection);
}

} // namespace quorvel
