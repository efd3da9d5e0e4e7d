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

} // namespace talvorn
