/*
 * Converts snap modifiers to and from their raw names through two parallel tables, searched
 * linearly when reading a name.
 */
#include "TALVORN/vocabulary/SnapModifier.h"

#include <array>

namespace talvorn {

namespace {

// Both tables must follow the enum's declaration order, because toString indexes by enumerator
// value: control is 2 and gives "control".
constexpr std::array snapModifiers{SnapModifier::shift, SnapModifier::option, SnapModifier::control,
                                   SnapModifier::command, SnapModifier::none};
constexpr std::array<const char*, snapModifiers.size()> snapModifierNames{"shift", "option", "control",
                                                                          "command", "none"};

} // namespace

QString toString(SnapModifier modifier) {
    return QString::fromLatin1(snapModifierNames[static_cast<std::size_t>(modifier)]);
}

std::optional<SnapModifier> snapModifierFromString(const QString& rawValue) {
    for (std::size_t i = 0; i < snapModifierNames.size(); ++i) {
        if (rawValue == QLatin1String(snapModifierNames[i]))
            return snapModifiers[i];
    }
    // Unknown, empty or differently cased text, such as "Shift", ends here.
    return std::nullopt;
}

std::span<const SnapModifier> allSnapModifiers() {
    return snapModifiers;
}

} // namespace talvorn
