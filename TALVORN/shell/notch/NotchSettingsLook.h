#pragma once

#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/kit/AdaptiveColor.h"

#include <QString>
#include <initializer_list>

class QLayout;
class QWidget;

namespace talvorn {

class KitText;
struct InterfacePreferences;

// What the Notch page and its cards share: their colours, the behaviour the island derives from the
// saved record (so an unset option reads as its default) and their few kinds of text and row.
namespace notchsettings {

const AdaptiveColor& accent();
const AdaptiveColor& deepAccent();

IslandBehavior behavior(const InterfacePreferences& preferences);

// The kit's 11-point text in the secondary style, wrapping over as many lines as it needs.
KitText* smallNote(const QString& text);
// A horizontal row, centred vertically, `spacing` apart, with flexible space after the item at
// `stretchAfter` (none when negative).
QWidget* row(std::initializer_list<QWidget*> widgets, int stretchAfter = -1, int spacing = 12);
// Empties a card that is drawn again: its widgets leave at once and go once the event that asked for
// the redraw (often a click on one of them) is over.
void clear(QLayout* layout);
// The orange warning sign and its sentence, with the caller's trailing control when there is one.
QWidget* warning(const QString& text, QWidget* control = nullptr);

} // namespace notchsettings

} // namespace talvorn
