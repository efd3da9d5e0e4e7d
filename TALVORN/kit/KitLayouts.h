#pragma once

#include <initializer_list>

class QLayout;
class QWidget;

namespace talvorn {

// Empties a part of a page that is drawn again: its widgets leave the screen and the layout at once
// and are deleted once the event that asked for the redraw (often a click on one of them) is over;
// nested layouts are emptied the same way.
void emptyLayout(QLayout* layout);

// Takes one widget of such a part off the screen and out of its parent at once, and deletes it once
// the event being handled (perhaps a click on it or on one of its buttons) is over.
void discardLater(QWidget* widget);

// Widgets side by side, centred vertically, `spacing` apart, with flexible space after the one at
// `stretchAfter` (none when negative).
QWidget* kitRow(std::initializer_list<QWidget*> widgets, int stretchAfter = -1, int spacing = 12);

} // namespace talvorn
