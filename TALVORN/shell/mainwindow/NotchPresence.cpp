/*
 * Converts a notch presence to its stored name and back through one table.
 */
#include "TALVORN/shell/mainwindow/NotchPresence.h"

#include <array>

namespace talvorn {

namespace {
// Must follow the enumerators' order: whileActive has the value 1 and so takes the second name.
constexpr std::array<const char*, 3> names{"changes", "whileActive", "hover"};
}

QString notchPresenceName(NotchPresence presence) {
    return QString::fromLatin1(names[static_cast<size_t>(presence)]);
}

std::optional<NotchPresence> notchPresenceFromName(const QString& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1StringView(names[i]))
            return static_cast<NotchPresence>(i);
    }
    // An unknown name gives no value, leaving the fallback to the caller; matching is
    // case-sensitive.
    return std::nullopt;
}

} // namespace talvorn
