/*
 * Walks a fixed table whose row order, not the bit order, sets the order of the words: raw value 9
 * (shift and command) gives Shift, then Super.
 */
#include "TALVORN/shortcuts/ShortcutModifiers.h"

#include <utility>

namespace talvorn {

QStringList ShortcutModifiers::names() const {
    static constexpr std::pair<Member, QLatin1StringView> words[] = {
        {control, QLatin1StringView("Ctrl")},
        {option, QLatin1StringView("Alt")},
        {shift, QLatin1StringView("Shift")},
        {command, QLatin1StringView("Super")},
    };
    QStringList present;
    for (const auto& [member, word] : words) {
        if (contains(member))
            present.append(QString(word));
    }
    return present;
}

} // namespace talvorn
