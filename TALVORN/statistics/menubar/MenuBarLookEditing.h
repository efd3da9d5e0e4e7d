#pragma once

#include "TALVORN/statistics/valueitems/MenuBarLook.h"
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace talvorn {

// The rules of editing one kind's look: what each kind offers, how a label is cut, and how a look is
// stored among the others (only looks that differ from the standard one, and none rather than an empty
// set).
namespace menubarlook {

using Looks = std::optional<QMap<MenuBarValueKind, MenuBarLook>>;

constexpr int longestLabel = 8;

QString styleTitle(MenuBarLook::Style style);
// The styles offered for the kind, its standard style first.
QList<MenuBarLook::Style> styleChoices(MenuBarValueKind kind);
// "Only while a timer runs", … for the four kinds that can hide while idle; none for the others.
std::optional<QString> onlyWhileText(MenuBarValueKind kind);
// Whether the style draws a caption the user can replace.
bool showsLabelRow(MenuBarLook::Style style);

// The first eight user-perceived characters as typed, spaces kept: an emoji with its modifiers or a
// letter with its accents counts once.
QString cutLabel(const QString& typed);

// `looks` with the kind's look set to `look`, or removed when it is the standard look; none when
// nothing is left.
Looks storing(Looks looks, MenuBarValueKind kind, const MenuBarLook& look);
// The look after typing `typed` in the label field: none stored for an empty text.
MenuBarLook withLabel(MenuBarLook look, const QString& typed);

} // namespace menubarlook

} // namespace talvorn
