/*
 * Makes labels in the shared text styles. They have no parent, so the caller must put them in a
 * layout or otherwise own them.
 */
#include "TALVORN/windows/pages/WindowPageText.h"

#include "TALVORN/kit/KitFont.h"

#include <QLabel>
#include <QPalette>

namespace talvorn {

QLabel* WindowPageText::title(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(KitFont::make(22, QFont::Bold));
    label->setAccessibleName(text);
    return label;
}

QLabel* WindowPageText::secondary(const QString& text, int pixels) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(KitFont::make(pixels, QFont::Normal));
    label->setForegroundRole(QPalette::PlaceholderText);
    // Left to detect the format itself, QLabel could render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* WindowPageText::caption(const QString& text) {
    return secondary(text, 11);
}

} // namespace talvorn
