#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// How far this computer supports Quorvel's charge control, decided once at start: eligible when a
// battery offers to pause charging (charge_behaviour lists "inhibit-charge"). The system itself never
// refuses the control here, so `unsupportedOS` is only ever given by a caller that knows better.
enum class ChargeCompatibility { eligible, unsupportedMac, unsupportedOS };

namespace ChargeCompatibilityText {
// The sentence shown instead of sending a request; none for `eligible`.
std::optional<QString> sentence(ChargeCompatibility compatibility);
// Reads <root>/sys/class/power_supply/*/charge_behaviour.
ChargeCompatibility probe(const QString& root = QStringLiteral("/"));
} // namespace ChargeCompatibilityText

} // namespace talvorn
