/*
 * Draws a small mark with an optional sign to its right, and delivers the result as a raster
 * image, an SVG or, for the mark alone, a widget. signWidth() drives the layout: size() adds it to
 * the mark's width, and paint() stops after the mark when it is zero. statusImage() and
 * symbolicSvg() both take their canvas from size() and then call paint(), so the two outputs share
 * one geometry and differ in ink and in the colour of the recording dot. The painting functions
 * restore the painter's state before they return, and nothing is kept between calls.
 */
#include "TALVORN/kit/TalvornGlyph.h"

#include "TALVORN/kit/StaticImage.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>

namespace talvorn {

namespace {

// Layout in the glyph's own units: a sign starts at x = 10 + 2 = 12, and its height has to stay
// within 16.
constexpr qreal markWidth = 10;
constexpr qreal glyphHeight = 16;
constexpr qreal signSpacing = 2;

QFont sequenceFont() {
    // Drawn in the glyph's fixed 16 px height, beside its mark: a larger desktop text would not fit it.
    QFont font;
    // A pixel size, unlike a point size, does not change with the screen's DPI, so the text keeps
    // its proportion to the mark.
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    // The desktop's sans-serif faces draw digits at one width already, so the text does not jitter
    // as the position counts up.
    return font;
}

// The fixed widths must match the box sides used in paint(): a larger box there would reach past
// the canvas that size() reports. A sequence is measured in the font it is drawn with and rounded
// up, so the canvas width stays whole and the last digit is not cut. An empty sequence text
// measures 0 and leaves the mark alone, as idle does.
qreal signWidth(const TalvornGlyphState& state) {
    using Kind = TalvornGlyphState::Kind;
    switch (state.kind) {
    case Kind::idle:
        return 0;
    case Kind::awake:
    case Kind::attention:
        return 9;
    case Kind::recording:
        return 7;
    case Kind::microphoneMuted:
        return 10;
    case Kind::sequence:
        return std::ceil(QFontMetricsF(sequenceFont()).horizontalAdvance(state.text));
    }
    // Reached only by a value outside the enumeration, which is then laid out like idle.
    return 0;
}

// A crescent: a disc with a smaller disc taken out towards the top right.
void paintMoon(QPainter& painter, const QRectF& box, const QColor& ink) {
    QPainterPath disc;
    disc.addEllipse(box);
    QPainterPath bite;
    // The cut is the same box moved right by 0.38 of its width and up by 0.3 of its height: 3.42
    // and 2.7 for the 9-unit box. What remains is thickest at the lower left.
    bite.addEllipse(box.translated(box.width() * 0.38, -box.height() * 0.3));
    painter.fillPath(disc.subtracted(bite), ink);
}

// The mark is subtracted from the disc instead of painted over it, so the background shows through
// and one ink is enough. The bar runs from 0.2 to 0.58 of the width and the dot from 0.66 to 0.82,
// which leaves a gap of 0.08 between them.
void paintExclamationCircle(QPainter& painter, const QRectF& box, const QColor& ink) {
    QPainterPath disc;
    disc.addEllipse(box);
    const qreal w = box.width();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(box.center().x() - w * 0.07, box.top() + w * 0.2, w * 0.14, w * 0.38), w * 0.07,
                        w * 0.07);
    mark.addEllipse(QPointF(box.center().x(), box.top() + w * 0.74), w * 0.08, w * 0.08);
    painter.fillPath(disc.subtracted(mark), ink);
}

// A microphone capsule and stand with a stroke through it.
void paintMutedMicrophone(QPainter& painter, const QRectF& box, const QColor& ink) {
    const qreal w = box.width();
    const qreal h = box.height();
    // The pen and brush set below are undone by the restore at the end, so the caller's own
    // settings survive.
    painter.save();
    QPen pen(ink, w * 0.12, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(box.left() + w * 0.32, box.top(), w * 0.36, h * 0.58), w * 0.18, w * 0.18);
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree and run counter-clockwise from three o'clock, so this
    // is the lower half of the ellipse. It bottoms out at 0.2 + 0.55 = 0.75 of the height, where
    // the stand begins.
    painter.drawArc(QRectF(box.left() + w * 0.15, box.top() + h * 0.2, w * 0.7, h * 0.55), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(box.center().x(), box.top() + h * 0.75), QPointF(box.center().x(), box.bottom()));
    painter.drawLine(QPointF(box.left() + w * 0.05, box.top() + h * 0.05),
                     QPointF(box.right() - w * 0.05, box.bottom() - h * 0.1));
    painter.restore();
}

} // namespace

// The sequence text is appended as it stands, so "2/5" is read as "TALVORN, paste sequence 2/5".
// The same string becomes the image's description and the SVG's title.
QString TalvornGlyphState::accessibilityLabel() const {
    switch (kind) {
    case Kind::idle:
        return QStringLiteral("TALVORN");
    case Kind::awake:
        return QStringLiteral("TALVORN, keeping this computer awake");
    case Kind::recording:
        return QStringLiteral("TALVORN, recording the screen");
    case Kind::microphoneMuted:
        return QStringLiteral("TALVORN, microphone muted");
    case Kind::attention:
        return QStringLiteral("TALVORN, needs attention");
    case Kind::sequence:
        return QStringLiteral("TALVORN, paste sequence ") + text;
    }
    return QStringLiteral("TALVORN");
}

QPainterPath TalvornMarkShape::path(const QRectF& rect) const {
    // The outline is designed on a grid 256 wide and 416 high, and the tighter side sets the
    // scale. For the 10 by 16 mark, 10/256 is about 0.0391 and 16/416 about 0.0385, so the height
    // decides: the grid becomes about 9.85 wide and starts about 0.08 from the left.
    const qreal s = std::min(rect.width() / 256, rect.height() / 416);
    const qreal x0 = rect.center().x() - 128 * s;
    const qreal y0 = rect.center().y() - 208 * s;
    const auto at = [&](qreal x, qreal y) { return QPointF(x0 + x * s, y0 + y * s); };

    QPainterPath path;
    if (part == Part::fold) {
        path.moveTo(at(46, 214));
        path.lineTo(at(126, 179));
        path.lineTo(at(208, 214));
        path.lineTo(at(126, 238));
        path.closeSubpath();
        return path;
    }
    // Two parallel strips, the lower one the upper moved down by 186 units.
    for (const qreal dy : {0.0, 186.0}) {
        path.moveTo(at(30, 113 + dy));
        path.lineTo(at(221, 20 + dy));
        path.quadTo(at(240, 11 + dy), at(240, 32 + dy));
        path.lineTo(at(240, 98 + dy));
        path.quadTo(at(240, 112 + dy), at(227, 118 + dy));
        path.lineTo(at(31, 206 + dy));
        path.quadTo(at(16, 213 + dy), at(16, 194 + dy));
        path.lineTo(at(16, 137 + dy));
        path.quadTo(at(16, 121 + dy), at(30, 113 + dy));
        path.closeSubpath();
    }
    return path;
}

// The gap counts only when there is a sign: idle gives 10 by 16, recording 10 + 2 + 7 = 19 by 16.
QSizeF TalvornGlyph::size(const TalvornGlyphState& state) {
    const qreal sign = signWidth(state);
    return {markWidth + (sign > 0 ? signSpacing + sign : 0), glyphHeight};
}

void TalvornGlyph::paintMark(QPainter& painter, const QRectF& rect, const QColor& ink) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fold = ink;
    // Scales the ink's own alpha instead of replacing it, so a translucent ink keeps the same
    // contrast between fold and bands.
    fold.setAlphaF(ink.alphaF() * 0.55);
    painter.fillPath(TalvornMarkShape{TalvornMarkShape::Part::fold}.path(rect), fold);
    // The bands come after the fold because its right tip reaches into the lower band, where full
    // ink has to cover it.
    painter.fillPath(TalvornMarkShape{TalvornMarkShape::Part::bands}.path(rect), ink);
    painter.restore();
}

void TalvornGlyph::paint(QPainter& painter, const TalvornGlyphState& state, const QColor& ink,
                         const std::optional<QColor>& signColor) {
    using Kind = TalvornGlyphState::Kind;
    paintMark(painter, QRectF(0, 0, markWidth, glyphHeight), ink);
    const qreal width = signWidth(state);
    // Returning here is balanced: paintMark() has restored its own state, and the save below has
    // not happened yet.
    if (width <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal left = markWidth + signSpacing;
    // A square at the sign's left edge, centred in the height: side 7 starts at y = (16 - 7) / 2 =
    // 4.5.
    const auto box = [&](qreal side) { return QRectF(left, (glyphHeight - side) / 2, side, side); };
    switch (state.kind) {
    case Kind::awake:
        paintMoon(painter, box(9), ink);
        break;
    case Kind::attention:
        paintExclamationCircle(painter, box(9), ink);
        break;
    case Kind::recording:
        painter.setPen(Qt::NoPen);
        painter.setBrush(signColor.value_or(ink));
        painter.drawEllipse(box(7));
        break;
    case Kind::microphoneMuted:
        paintMutedMicrophone(painter, box(10), ink);
        break;
    case Kind::sequence:
        painter.setPen(ink);
        painter.setFont(sequenceFont());
        painter.drawText(QRectF(left, 0, width, glyphHeight), Qt::AlignLeft | Qt::AlignVCenter, state.text);
        break;
    case Kind::idle:
        break;
    }
    painter.restore();
}

std::optional<QImage> TalvornGlyph::statusImage(const TalvornGlyphState& state, bool dark) {
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    std::optional<QColor> signColor;
    if (state.kind == TalvornGlyphState::Kind::recording)
        signColor = QColor(255, 59, 48);
    // The canvas has exactly the size paint() fills for this state, so the sign is neither cropped
    // nor followed by empty space.
    std::optional<QImage> image = StaticImage::render(
        size(state), [&](QPainter& painter) { paint(painter, state, ink, signColor); });
    if (image)
        image->setText(QStringLiteral("Description"), state.accessibilityLabel());
    return image;
}

QByteArray TalvornGlyph::symbolicSvg(const TalvornGlyphState& state) {
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    // Device, size, view box and title have to be set before the painter begins, as the generator
    // does not accept changes while it is drawing.
    generator.setOutputDevice(&buffer);
    const QSizeF points = size(state);
    generator.setSize(points.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), points));
    generator.setTitle(state.accessibilityLabel());
    QPainter painter;
    // The caller gets an empty array when drawing cannot start.
    if (!painter.begin(&generator))
        return {};
    // The grey symbolic icons are drawn in, which hosts replace by their own foreground.
    paint(painter, state, QColor(0xbe, 0xbe, 0xbe), std::nullopt);
    // The generator writes the document to the buffer when painting ends, so `svg` must not be
    // returned before this.
    painter.end();
    return svg;
}

QString TalvornGlyph::symbolicName(const TalvornGlyphState& state) {
    using Kind = TalvornGlyphState::Kind;
    QString kind;
    switch (state.kind) {
    case Kind::idle:
        break;
    case Kind::awake:
        kind = QStringLiteral("awake");
        break;
    case Kind::recording:
        kind = QStringLiteral("recording");
        break;
    case Kind::microphoneMuted:
        kind = QStringLiteral("microphone-muted");
        break;
    case Kind::attention:
        kind = QStringLiteral("attention");
        break;
    case Kind::sequence: {
        // "2/5" becomes "sequence-2-of-5"; nothing of the text but digits reaches the name.
        kind = QStringLiteral("sequence-");
        for (const QChar c : state.text) {
            // isDigit() also accepts the digits of other scripts; the second test keeps the name
            // to ASCII.
            if (c.isDigit() && c.unicode() < 128)
                kind += c;
            else if (c == QLatin1Char('/'))
                kind += QStringLiteral("-of-");
        }
        break;
    }
    }
    QString name = QStringLiteral("app.talvorn.TALVORN");
    // Idle has no kind part and gives "app.talvorn.TALVORN-symbolic"; a sequence at "2/5" gives
    // "app.talvorn.TALVORN-sequence-2-of-5-symbolic".
    if (!kind.isEmpty())
        name += QLatin1Char('-') + kind;
    return name + QStringLiteral("-symbolic");
}

TalvornMark::TalvornMark(QWidget* parent) : QWidget(parent) {
    setAccessibleName({});
    // Clicks on the mark go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TalvornMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The colour is read from the palette at each paint, so nothing has to be updated when the
    // palette changes.
    TalvornGlyph::paintMark(painter, QRectF(rect()), palette().color(QPalette::WindowText));
}

} // namespace talvorn
