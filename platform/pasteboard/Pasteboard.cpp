/*
 * Gets plain text by matching a fixed preference list against the offered types, reading through
 * the subclass's types() and data().
 */
#include "platform/pasteboard/Pasteboard.h"

namespace talvorn::platform {

const QStringList& Pasteboard::plainTextTypes() {
    static const QStringList types{QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8"),
                                   QStringLiteral("text/plain"), QStringLiteral("STRING"), QStringLiteral("TEXT")};
    return types;
}

std::optional<QString> Pasteboard::string() const {
    const auto offered = types();
    if (!offered)
        return std::nullopt;
    // This list's order decides, not the owner's: offered STRING and UTF8_STRING, it tries
    // UTF8_STRING first.
    for (const QString& type : plainTextTypes()) {
        if (!offered->contains(type))
            continue;
        const auto bytes = data(type);
        // A failed read moves on to the next type, but empty data ends the search with an empty
        // string.
        if (!bytes)
            continue;
        // STRING is Latin-1 by ICCCM; every other text type here is UTF-8.
        return type == QStringLiteral("STRING") ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}

} // namespace talvorn::platform
