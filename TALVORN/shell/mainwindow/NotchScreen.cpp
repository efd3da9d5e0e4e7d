/*
 * Converts the choice of notch display to its stored name and back through one table.
 */
#include "TALVORN/shell/mainwindow/NotchScreen.h"

#include <array>

namespace talvorn {

namespace {
// The position is the enum value, so reordering either side alone would change what stored names
// mean: "pointer" is index 2.
constexpr std::array<const char*, 3> names{"builtIn", "menuBar", "pointer"};
}

QString notchScreenName(NotchScreen screen) {
    return QString::fromLatin1(names[static_cast<size_t>(screen)]);
}

std::optional<NotchScreen> notchScreenFromName(const QString& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1StringView(names[i]))
            return static_cast<NotchScreen>(i);
    }
    return std::nullopt;
}

} // namespace talvorn
