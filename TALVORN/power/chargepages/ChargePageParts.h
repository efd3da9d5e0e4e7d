#pragma once

#include "TALVORN/kit/KitText.h"

#include <QString>

class QAbstractButton;
class QWidget;

namespace talvorn {

// The pieces the charging views share, in the kit's look: secondary captions, callout lines, a symbol
// before a text and text buttons. Every piece carries the object name it is given so that the pages'
// tests and assistive technologies find it.
namespace ChargePageParts {

// Secondary text in caption size, wrapping.
KitText* caption(const QString& text, const QString& name = {});
// Primary text in callout size, wrapping.
KitText* callout(const QString& text, const QString& name = {});
// A symbol before a text in callout size; the row is named `name` and its text `name` + "Text". The
// symbol's name stays readable on the row as the property "symbol".
QWidget* symbolLine(const QString& symbol, const QString& text, const QString& name, const QWidget* context,
                    bool secondary = false);
// A bordered text button; the symbol, where given, is kept as the property "symbol".
QAbstractButton* button(const QString& title, const QString& name, const QString& symbol = {});
// Takes a redrawn view's old content off screen and out of its parent at once (so that lookups see only
// the new content) and deletes it once the event that may be running inside it has ended.
void retire(QWidget* content);
// The text shown by a line made by `symbolLine`, or by a KitText; empty when there is none of that name.
QString textOf(const QWidget& root, const QString& name);

} // namespace ChargePageParts

} // namespace talvorn
