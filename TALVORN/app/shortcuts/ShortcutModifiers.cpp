#include "TALVORN/app/shortcuts/ShortcutModifiers.h"

#include <utility>

namespace talvorn {

QString ShortcutModifiers::symbols() const {
    // Shown in the order people read them on key caps, which is neither the bit order nor sorted.
    static constexpr std::pair<Member, char16_t> glyphs[] = {
        {control, u'⌃'},
        {option, u'⌥'},
        {shift, u'⇧'},
        {command, u'⌘'},
    };
    QString text;
    for (const auto& [member, glyph] : glyphs) {
        if (contains(member))
            text.append(QChar(glyph));
    }
    return text;
}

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
