/*
 * Draws a module's symbol over a faint rounded square. Both use one tint, resolved at each paint,
 * so a repaint follows the appearance in force at that moment.
 */
#include "TALVORN/shell/mainwindow/ModuleEmblem.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/vocabulary/ModuleTint.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

ModuleEmblem::ModuleEmblem(TalvornModule module, bool large, QWidget* parent)
    : QWidget(parent)
    , m_module(module)
    , m_large(large) {
    setObjectName(QStringLiteral("moduleEmblem"));
    // Mouse events pass through to whatever lies beneath, so the emblem does not swallow a press
    // on its surroundings.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side(), side());
}

QSize ModuleEmblem::sizeHint() const {
    return {side(), side()};
}

void ModuleEmblem::paintEvent(QPaintEvent*) {
    const QColor tint = moduleTint(m_module).resolve(KitEnvironment::appearance(this));
    QColor fill = tint;
    // Scales the tint's own alpha instead of replacing it: an opaque tint gives 0.12, a
    // half-transparent one 0.06.
    fill.setAlphaF(tint.alphaF() * fillOpacity);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, side(), side());
    painter.fillPath(KitShapes::continuousRoundedRect(square, cornerRadius()), fill);
    KitSymbols::paint(painter, square, moduleSymbol(m_module), KitSymbols::sideForFont(symbolPixels()), tint);
}

} // namespace talvorn
