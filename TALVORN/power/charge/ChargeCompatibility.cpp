/*
 * Reads the power supply entries under a root directory to learn whether a battery offers to pause
 * charging, and turns the answer into the sentence shown when a control request is refused. The
 * probe writes nothing, and another root lets it read a separate tree with the same layout.
 */
#include "TALVORN/power/charge/ChargeCompatibility.h"

#include <QDir>
#include <QFile>

namespace talvorn::ChargeCompatibilityText {

std::optional<QString> sentence(ChargeCompatibility compatibility) {
    switch (compatibility) {
    case ChargeCompatibility::eligible:
        return std::nullopt;
    case ChargeCompatibility::unsupportedMac:
        return QStringLiteral("This computer has no charging controls TALVORN's service can use. Battery monitoring remains available.");
    case ChargeCompatibility::unsupportedOS:
        return QStringLiteral("This system no longer lets apps control charging directly; TALVORN uses the system's own charge limit instead where the computer offers it.");
    }
    return std::nullopt;
}

ChargeCompatibility probe(const QString& root) {
    const QDir supplies(QDir(root).filePath(QStringLiteral("sys/class/power_supply")));
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        QFile type(supplies.filePath(name + QStringLiteral("/type")));
        // The kernel ends the value with a newline, so it is trimmed before comparing.
        if (!type.open(QIODevice::ReadOnly) || type.read(64).trimmed() != "Battery")
            continue;
        QFile behaviour(supplies.filePath(name + QStringLiteral("/charge_behaviour")));
        if (!behaviour.open(QIODevice::ReadOnly))
            continue;
        // "[auto] inhibit-charge force-discharge": the offered values, the current one in brackets.
        const QByteArray offered = behaviour.read(4096);
        // Brackets come off so the current choice counts too: "auto [inhibit-charge]" gives "auto"
        // and then "inhibit-charge", which matches.
        for (QByteArray word : offered.simplified().split(' ')) {
            if (word.startsWith('[') && word.endsWith(']'))
                word = word.mid(1, word.size() - 2);
            if (word == "inhibit-charge")
                return ChargeCompatibility::eligible;
        }
    }
    // Also the answer when there is no battery or its files cannot be opened.
    return ChargeCompatibility::unsupportedMac;
}

} // namespace talvorn::ChargeCompatibilityText
