/*
 * Holds the rules the look editor applies when a look is changed: the styles each kind offers, the
 * cutting of a typed label and the storing of a look among the others. The functions keep no
 * state; those that change something return a new value, which the caller must store.
 */
#include "TALVORN/statistics/menubar/MenuBarLookEditing.h"

#include "TALVORN/shortcuts/TextLength.h"

#include <QTextBoundaryFinder>

namespace talvorn::menubarlook {

QString styleTitle(MenuBarLook::Style style) {
    using S = MenuBarLook::Style;
    switch (style) {
    case S::stacked:
        return QStringLiteral("Label over value");
    case S::icon:
        return QStringLiteral("Icon and value");
    case S::value:
        return QStringLiteral("Just the value");
    case S::meter:
        return QStringLiteral("Bar");
    case S::graph:
        return QStringLiteral("Chart");
    }
    return {};
}

// The editor lays out its choices in this order. For battery the icon comes first, for AI usage
// the bar; the microphone has a single style.
QList<MenuBarLook::Style> styleChoices(MenuBarValueKind kind) {
    using S = MenuBarLook::Style;
    using K = MenuBarValueKind;
    switch (kind) {
    case K::cpu:
    case K::memory:
    case K::gpu:
        return {S::stacked, S::icon, S::value, S::meter, S::graph};
    case K::sensor:
    case K::disk:
    case K::power:
    case K::thermal:
        return {S::stacked, S::icon, S::value};
    case K::network:
        return {S::stacked, S::icon, S::value, S::graph};
    case K::storage:
        return {S::stacked, S::icon, S::value, S::meter};
    case K::battery:
        return {S::icon, S::stacked, S::value, S::meter};
    case K::aiUsage:
        return {S::meter, S::stacked, S::icon, S::value};
    case K::keepAwake:
    case K::todo:
        return {S::icon, S::stacked, S::value};
    case K::microphone:
        return {S::icon};
    case K::timer:
        return {S::value, S::stacked, S::icon};
    }
    // Reached only by a value outside the cases above.
    return {S::stacked};
}

std::optional<QString> onlyWhileText(MenuBarValueKind kind) {
    switch (kind) {
    case MenuBarValueKind::keepAwake:
        return QStringLiteral("Only while the computer is kept awake");
    case MenuBarValueKind::microphone:
        return QStringLiteral("Only while the microphone is muted");
    case MenuBarValueKind::todo:
        return QStringLiteral("Only when something is due");
    case MenuBarValueKind::timer:
        return QStringLiteral("Only while a timer runs");
    default:
        return std::nullopt;
    }
}

bool showsLabelRow(MenuBarLook::Style style) {
    return style != MenuBarLook::Style::icon;
}

QString cutLabel(const QString& typed) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, typed);
    int count = 0;
    // Each step moves to the end of one grapheme, so the cut never splits a surrogate pair or a
    // combined emoji. With nine letters typed, the eighth boundary is at position 8 and the ninth
    // is dropped; shorter text runs out of boundaries and is returned whole.
    while (finder.toNextBoundary() != -1) {
        if (++count == longestLabel)
            return typed.left(finder.position());
    }
    return typed;
}

Looks storing(Looks looks, MenuBarValueKind kind, const MenuBarLook& look) {
    QMap<MenuBarValueKind, MenuBarLook> map = looks.value_or(QMap<MenuBarValueKind, MenuBarLook>{});
    // A standard look is stored as absence, so resetting the only changed kind empties the map and
    // the result is none.
    if (look == MenuBarLook::standard(kind))
        map.remove(kind);
    else
        map.insert(kind, look);
    if (map.isEmpty())
        return std::nullopt;
    return map;
}

MenuBarLook withLabel(MenuBarLook look, const QString& typed) {
    const QString cut = cutLabel(typed);
    // Only an empty text clears the label; a single space is kept as a label.
    look.label = cut.isEmpty() ? std::nullopt : std::optional<QString>(cut);
    return look;
}

} // namespace talvorn::menubarlook
