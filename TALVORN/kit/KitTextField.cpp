/*
 * Draws a stock QLineEdit on the kit's bezel. Construction and each environment change run
 * followAppearance(), which reloads the palette with a clear base; each paint then lays the bezel
 * down first and lets QLineEdit put the text over it.
 */
#include "TALVORN/kit/KitTextField.h"

#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

KitTextField::KitTextField(const QString& accessibleName, const QString& placeholder, QWidget* parent)
    : QLineEdit(parent) {
    setAccessibleName(accessibleName);
    setPlaceholderText(placeholder);
    setFont(V3Palette::body());
    setFrame(false);
    setTextMargins(padding, 0, padding, 0);
    setFixedHeight(controlHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followAppearance();
}

QSize KitTextField::sizeHint() const {
    return {200, controlHeight};
}

bool KitTextField::event(QEvent* event) {
    // The base class still gets the event: recolouring comes in addition to its handling.
    if (event->type() == KitEnvironment::changeEventType())
        followAppearance();
    return QLineEdit::event(event);
}

void KitTextField::followAppearance() {
    // The bezel is drawn behind the text, so Qt's own panel stays clear; text colours follow the
    // window's palette.
    QPalette clear = KitEnvironment::palette(KitEnvironment::appearance(this));
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

void KitTextField::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before QLineEdit opens its own: a widget takes one
        // active painter at a time.
        QPainter painter(this);
        KitBezel::paint(painter, QRectF(rect()), cornerRadius, KitEnvironment::appearance(this),
                        {false, hasFocus(), isEnabled()});
    }
    QLineEdit::paintEvent(event);
}

} // namespace talvorn
