/*
 * Builds a row of icon, message, flexible gap and optional control, and paints a tinted background
 * behind it. The tone chooses both the symbol and the colour, and that colour serves the icon and,
 * at 12 % opacity, the background. The constructor joins the message and the control's label into
 * the accessible name, which showEvent later hands to KitAnnouncement.
 */
#include "TALVORN/kit/DSStatusStrip.h"

#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace talvorn {

namespace {

// Prefers an explicit accessible name, then a button's text. A null widget, or one with neither,
// gives an empty string, which the constructor takes as having nothing to append.
QString spokenLabel(const QWidget* widget) {
    if (!widget)
        return {};
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return {};
}

} // namespace

DSStatusStrip::DSStatusStrip(Tone tone, const QString& text, QWidget* action, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_action(action) {
    const QFont& font = V3Palette::detail();
    // The symbol is sized in pixels. Qt reports a pixelSize of -1 for a font set in points, so the
    // detail font has to be set in pixels.
    m_icon = new SymbolTile(symbol(tone), font.pixelSize(), color(tone), QSizeF(), this);
    m_text = new KitText(text, font, KitSystemColors::label(), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    if (action)
        row->addWidget(action, 0, Qt::AlignVCenter);
    // Index 2 is the spacer, after the icon and the text; its stretch keeps the action at the
    // trailing end.
    row->setStretch(2, 1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QString actionLabel = spokenLabel(action);
    // Composed once, for example "Saved, Undo". A label given to the action after construction
    // does not reach this name or the announcement.
    setAccessibleName(actionLabel.isEmpty() ? text : text + QStringLiteral(", ") + actionLabel);
}

void DSStatusStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The result it shows appears away from the focus: a reader hears it only when told.
    KitAnnouncement::tellShown(*this, accessibleName());
}

QString DSStatusStrip::symbol(Tone tone) {
    // There is no default case, so compilers that warn about unhandled enumerators can point out a
    // new tone. The return after the switch covers a value outside the enum with the info look.
    switch (tone) {
    case Tone::info:
        return QStringLiteral("info.circle.fill");
    case Tone::active:
        return QStringLiteral("dot.radiowaves.left.and.right");
    case Tone::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Tone::critical:
        return QStringLiteral("xmark.octagon.fill");
    }
    return QStringLiteral("info.circle.fill");
}

// Returns a reference, so the palette's colours must outlive the call. Its cases need to stay in
// step with symbol().
const AdaptiveColor& DSStatusStrip::color(Tone tone) {
    switch (tone) {
    case Tone::info:
        return V3Palette::blue();
    case Tone::active:
        return V3Palette::green();
    case Tone::warning:
        return V3Palette::orange();
    case Tone::critical:
        return V3Palette::red();
    }
    return V3Palette::blue();
}

QString DSStatusStrip::text() const {
    return m_text->text();
}

void DSStatusStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is resolved at paint time, so a repaint after an appearance change picks up the
    // new one.
    KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(QRectF(rect()), cornerRadius),
                           color(m_tone).withOpacity(0.12).resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
