/*
 * Measures, draws and hit-tests a capsule button whose checked state stands for its selection. The
 * size hints, the title's elision and the painting share the same helpers for symbol, chevron and
 * font, so a change to one measure must hold in all of them. Setters that alter a measure call
 * updateGeometry() as well as update(); those that alter only colours or state just repaint.
 * Clicks leave the state alone, so setSelected() has to be called for the look to change.
 */
#include "TALVORN/kit/DSChip.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

// The small image scale of a symbol next to text: four fifths of the text's symbol size.
constexpr qreal smallSymbolScale = 0.8;

} // namespace

DSChip::DSChip(const QString& title, const std::optional<QString>& symbol, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol && !symbol->isEmpty() ? symbol : std::nullopt) {
    setText(title);
    setAccessibleName(title);
    // Must come before setChecked(), which has no effect on a button that is not checkable.
    setCheckable(true);
    setChecked(selected);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_symbol)
        KitSymbols::prepare(*m_symbol, symbolSide());
}

void DSChip::setSymbol(const std::optional<QString>& symbol) {
    m_symbol = symbol && !symbol->isEmpty() ? symbol : std::nullopt;
    if (m_symbol)
        KitSymbols::prepare(*m_symbol, symbolSide());
    updateGeometry();
    update();
}

// The title turns semibold when selected and so changes width, which is why the layout is told
// too. On a one-shot chip setChecked() is ignored, and the chip stays unselected.
void DSChip::setSelected(bool selected) {
    setChecked(selected);
    updateGeometry();
    update();
}

void DSChip::setOneShot(bool oneShot) {
    if (oneShot)
        setChecked(false);
    setCheckable(!oneShot);
    update();
}

void DSChip::setTint(const std::optional<AdaptiveColor>& tint) {
    m_tint = tint;
    update();
}

void DSChip::setOpensMenu(bool menu) {
    if (m_menu == menu)
        return;
    m_menu = menu;
    if (m_menu)
        KitSymbols::prepare(QStringLiteral("chevron.down"), chevronSide);
    updateGeometry();
    update();
}

// Includes the gap before the chevron: 5 + 8.5 = 13.5 when the chip opens a menu.
qreal DSChip::chevronRoom() const {
    return m_menu ? itemSpacing + chevronSide : 0;
}

// QAbstractButton calls this when a checkable button is clicked; its own version would toggle the
// state before clicked() is emitted.
void DSChip::nextCheckState() {
    // The caller owns the selection and sets it in answer to clicked().
}

QFont DSChip::titleFont() const {
    QFont font = V3Palette::detail();
    if (isChecked())
        font.setWeight(QFont::DemiBold);
    return font;
}

qreal DSChip::symbolSide() const {
    // Uses the plain detail font, not titleFont(), so the symbol keeps its size when the selection
    // changes. The font must have its size set in pixels, as pixelSize() is -1 otherwise.
    return m_symbol ? KitSymbols::sideForFont(V3Palette::detail().pixelSize()) * smallSymbolScale : 0;
}

// Adds up the parts in a row. A symbol 10 wide, a title 40.2 wide and a chevron give 20 + 13.5 +
// 10 + 5 + 40.2 = 88.7, rounded up to 89; rounding down would leave titleRoom() too little for the
// title and cut it.
QSize DSChip::sizeHint() const {
    qreal width = 2 * horizontalPadding + chevronRoom();
    const qreal side = symbolSide();
    width += side;
    if (!text().isEmpty()) {
        if (m_symbol)
            width += itemSpacing;
        width += QFontMetricsF(titleFont()).horizontalAdvance(text());
    }
    const qreal height = std::max<qreal>(minimumHeight, std::max(side, QFontMetricsF(titleFont()).height()));
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Leaves room for an ellipsis in place of the title; the height is the same as in the full hint.
QSize DSChip::minimumSizeHint() const {
    qreal width = 2 * horizontalPadding + symbolSide() + chevronRoom();
    if (!text().isEmpty())
        width +=
            (m_symbol ? itemSpacing : 0) + QFontMetricsF(titleFont()).horizontalAdvance(QStringLiteral("…"));
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

qreal DSChip::titleRoom() const {
    qreal room = width() - 2 * horizontalPadding - symbolSide() - chevronRoom();
    if (m_symbol)
        room -= itemSpacing;
    return std::max<qreal>(0, room);
}

QString DSChip::visibleTitle() const {
    return QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, titleRoom());
}

bool DSChip::hitButton(const QPoint& position) const {
    // Tests the pixel's centre against the capsule, so clicks in the corners outside the rounded
    // ends do not count.
    return KitShapes::capsule(QRectF(rect())).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void DSChip::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const bool selected = isChecked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(KitShapes::capsule(area),
                     (selected ? m_tint.value_or(KitSystemColors::accentFill()) : V3Palette::track()).resolve(appearance));

    // A chip that cannot act now must not look as if it could (the panel's window chips with Window
    // controls off): its title and symbol fade to the tertiary label colour.
    const QColor content = (!isEnabled()  ? KitSystemColors::tertiaryLabel()
                            : selected    ? V3Palette::white()
                                          : KitSystemColors::label())
                               .resolve(appearance);
    const QString title = text().isEmpty() ? QString() : visibleTitle();
    const QFontMetricsF metrics(titleFont());
    const qreal side = symbolSide();
    // Measured from the elided title, so the group is centred by what is really drawn.
    qreal contentWidth = side + (title.isEmpty() ? 0 : metrics.horizontalAdvance(title));
    if (m_symbol && !title.isEmpty())
        contentWidth += itemSpacing;
    contentWidth += chevronRoom();
    // Centres the group in a wide chip, but never starts it inside the left padding when space is
    // short.
    qreal x = std::max<qreal>(horizontalPadding, (area.width() - contentWidth) / 2);
    if (m_symbol) {
        KitSymbols::paint(painter, QRectF(x, 0, side, area.height()), *m_symbol, side, content);
        x += side + itemSpacing;
    }
    if (!title.isEmpty()) {
        painter.setFont(titleFont());
        painter.setPen(content);
        // Centres the line box, then goes down to the baseline: in a height of 24, metrics of 16
        // with an ascent of 12 give 4 + 12 = 16.
        const qreal baseline = (area.height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(x, baseline), title);
        x += metrics.horizontalAdvance(title);
    }
    if (m_menu) {
        x += m_symbol || !title.isEmpty() ? itemSpacing : 0;
        QColor chevron = content;
        chevron.setAlphaF(chevronOpacity);
        KitSymbols::paint(painter, QRectF(x, 0, chevronSide, area.height()), QStringLiteral("chevron.down"), chevronSide, chevron);
    }
}

} // namespace talvorn
