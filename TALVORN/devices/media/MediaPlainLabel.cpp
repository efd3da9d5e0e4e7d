/*
 * Makes labels with Qt::PlainText set, because QLabel otherwise guesses the format and may render
 * text that looks like rich text.
 */
#include "TALVORN/devices/media/MediaPlainLabel.h"

#include <QLabel>

namespace talvorn {

QLabel* mediaPlainLabel(const QFont& font, bool wraps, bool selectable) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    label->setFont(font);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace talvorn
