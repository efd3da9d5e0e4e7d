/*
 * Builds a list row as a button, with its drawn parts in a horizontal layout over a rounded
 * background filled in paintEvent(). The constructor settles texts, colours and check mark from
 * its arguments, and the row does not change them afterwards. Mouse input on the drawn parts falls
 * through to the button, which runs the action.
 */
#include "TALVORN/shell/panel/PanelRow.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Clicks on the drawn parts belong to the row.
template <typename Widget> Widget* passClicks(Widget* widget) {
    // The attribute covers a widget's children too. The widget is returned so that it can be
    // created and prepared in one expression.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

} // namespace

PanelRow::PanelRow(const QString& symbol, const QString& title, const std::optional<QString>& subtitle,
                   bool selected, const AdaptiveColor& tint, std::function<void()> action, QWidget* trailing,
                   QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_trailing(trailing) {
    // paintEvent() does not draw this text; the visible title is the KitText below.
    setText(title);
    // A title "Speakers" with the subtitle "Desk" is read as "Speakers, Desk".
    setAccessibleName(subtitle ? title + QStringLiteral(", ") + *subtitle : title);
    // Checkable only so assistive technologies read the selected state; a click never changes it.
    setCheckable(true);
    setChecked(selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    m_icon = passClicks(new SymbolTile(symbol, 13, selected ? V3Palette::white() : KitSystemColors::label(),
                                       QSizeF(iconSide, iconSide)));
    m_icon->setBackground(SymbolTile::Shape::roundedRect, selected ? tint : V3Palette::track(), 9);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = passClicks(new QWidget);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = passClicks(new KitText(title, KitFont::make(13, QFont::Normal), KitSystemColors::label()));
    m_title->setMaxLines(1);
    column->addWidget(m_title);
    if (subtitle) {
        m_subtitle = passClicks(
            new KitText(*subtitle, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
        m_subtitle->setMaxLines(1);
        column->addWidget(m_subtitle);
    }
    // The texts take the flexible room; the row's spacing keeps more than the least 6 points.
    row->addWidget(texts, 1, Qt::AlignVCenter);
    // Not sent through passClicks(), so a control placed here can take its own clicks.
    if (m_trailing)
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    if (selected) {
        m_check = passClicks(new SymbolTile(QStringLiteral("checkmark"), 12, tint, QSizeF(14, 14)));
        row->addWidget(m_check, 0, Qt::AlignVCenter);
    }
    // An empty action is not connected, because calling an empty std::function throws.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// The base class would flip the checked state on a click, and assistive technologies would then
// read a selection that m_selected and the check mark do not show.
void PanelRow::nextCheckState() {
    // The caller decides the selection and builds the row again.
}

// QAbstractButton leaves painting to its subclasses. The colour is resolved at each paint, so it
// matches the appearance of that moment.
void PanelRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), cornerRadius),
                     V3Palette::hover().resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
