/*
 * Lays a value item's content out as a tree of pieces and draws it, into a caller's painter or
 * into a new transparent image. A piece pairs a size worked out beforehand with a function that
 * paints it at a top-left point; stacks add up their children's sizes and later hand each child
 * its place. layout builds the tree for the look's style and fitted shrinks it to the bar's
 * height. size and paint both build it anew from the same content, look and ink, so their widths
 * agree. squareImage works out a scale, lets image draw at it and centres the result.
 */
#include "TALVORN/statistics/valueitems/MenuBarItemGlyph.h"

#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/statistics/valueitems/MenuBarBatteryGlyph.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace talvorn {

namespace {

// Fonts are sized in points and drawn one point to one logical pixel: images are made at 72 dots per
// inch and scaled by their device pixel ratio.
constexpr int dotsPerMeterAt72Dpi = 2835;
// In points, at both ends. squareImage has to count it as image does, because it derives its scale
// from the padded width.
constexpr double horizontalPadding = 1;

// Font metrics depend on the density of the device they are asked for, so texts are measured
// against a one-pixel image with the same density as the images drawn later. It is built on first
// use and kept.
QImage& measuringDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
        image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
        return image;
    }();
    return device;
}

// What a text needs to be measured and drawn; textWidth, textHeight and paintText take the same
// spec, so they cannot disagree on the font. With digits set, 0 to 9 get a fixed advance. A
// tracking of 0 leaves the font's own letter spacing alone.
struct TextSpec {
    QString text;
    double size = 12;
    QFont::Weight weight = QFont::DemiBold;
    double tracking = 0;
    bool digits = false;
    QColor color;
};

// The family comes from the application's font; size, weight and spacing are replaced.
QFont fontOf(const TextSpec& spec) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(spec.size);
    font.setWeight(spec.weight);
    if (spec.tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spec.tracking);
    return font;
}

// The advance every digit gets: the widest digit's.
double digitAdvance(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar::fromLatin1(digit)));
    return widest;
}

// Splits the text into runs of digits and runs of anything else, so digits can be placed one by one.
double textWidth(const TextSpec& spec) {
    // With digits set, "11%" and "42%" measure the same: two digit advances plus the width of "%".
    // paintText splits the text in the same way, and a change to one needs the same change in the
    // other, or the drawing leaves its measured box.
    const QFont font = fontOf(spec);
    const QFontMetricsF metrics(font, &measuringDevice());
    if (!spec.digits)
        return metrics.horizontalAdvance(spec.text);
    const double advance = digitAdvance(metrics);
    double width = 0;
    QString run;
    for (const QChar c : spec.text) {
        // isDigit also accepts the digits of other scripts. digitAdvance looks at 0 to 9 alone, so
        // the others stay in the run and keep their natural width.
        if (c.isDigit() && c.unicode() < 128) {
            width += metrics.horizontalAdvance(run) + advance;
            run.clear();
        } else {
            run.append(c);
        }
    }
    return width + metrics.horizontalAdvance(run);
}

// Depends on the font and not on the text, so an empty caption still takes up its line in a stack.
double textHeight(const TextSpec& spec) {
    const QFontMetricsF metrics(fontOf(spec), &measuringDevice());
    return metrics.ascent() + metrics.descent();
}

void paintText(QPainter& painter, QPointF topLeft, const TextSpec& spec) {
    const QFont font = fontOf(spec);
    // The metrics come from the device painted on. They match the measured ones when that device
    // has the same density, as the images made here do.
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(spec.color);
    // drawText places text by its baseline, so the ascent is added to get there from the top edge.
    const double baseline = topLeft.y() + metrics.ascent();
    if (!spec.digits) {
        painter.drawText(QPointF(topLeft.x(), baseline), spec.text);
        return;
    }
    const double advance = digitAdvance(metrics);
    double x = topLeft.x();
    QString run;
    // Draws the text gathered since the last digit and moves x past it. It has to run before a
    // digit is placed, and once more at the end for a tail such as "%".
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        painter.drawText(QPointF(x, baseline), run);
        x += metrics.horizontalAdvance(run);
        run.clear();
    };
    for (const QChar c : spec.text) {
        if (c.isDigit() && c.unicode() < 128) {
            flush();
            const double own = metrics.horizontalAdvance(c);
            // A narrow digit is centred in its slot: with an advance of 8 and an own width of 5 it
            // starts 1.5 further right, while x still moves on by 8.
            painter.drawText(QPointF(x + (advance - own) / 2, baseline), QString(c));
            x += advance;
        } else {
            run.append(c);
        }
    }
    flush();
}

// One laid-out piece: its ideal size and how it draws at a top-left point.
struct Piece {
    // Spacing and position are left to whoever holds the piece. The paint function owns copies of
    // what it draws, so a piece can be kept after the function that made it has returned.
    QSizeF size;
    std::function<void(QPainter&, QPointF)> paint;
};

Piece textPiece(TextSpec spec) {
    // Measured before the spec is moved into the paint function, which leaves nothing to measure
    // here.
    const QSizeF size(textWidth(spec), textHeight(spec));
    return {size, [spec = std::move(spec)](QPainter& painter, QPointF at) {
                paintText(painter, at, spec);
            }};
}

// As wide as its widest piece, with all pieces aligned left. Spacing goes between pieces only and
// may be negative to pull lines together: heights of 9 and 14 with a spacing of -1 make 22.
Piece verticalStack(std::vector<Piece> pieces, double spacing) {
    double width = 0;
    double height = 0;
    for (const Piece& piece : pieces)
        width = std::max(width, piece.size.width());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        height += pieces[i].size.height() + (i > 0 ? spacing : 0);
    return {QSizeF(width, height), [pieces = std::move(pieces), spacing](QPainter& painter, QPointF at) {
                double y = at.y();
                for (const Piece& piece : pieces) {
                    piece.paint(painter, QPointF(at.x(), y));
                    y += piece.size.height() + spacing;
                }
            }};
}

// Widths add up with spacing between them, and the height is that of the tallest piece. Lower
// pieces are centred: one 15 high in a row 22 high starts 3.5 down.
Piece horizontalStack(std::vector<Piece> pieces, double spacing) {
    double width = 0;
    double height = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        width += pieces[i].size.width() + (i > 0 ? spacing : 0);
        height = std::max(height, pieces[i].size.height());
    }
    return {QSizeF(width, height),
            [pieces = std::move(pieces), spacing, height](QPainter& painter, QPointF at) {
                double x = at.x();
                for (const Piece& piece : pieces) {
                    piece.paint(painter, QPointF(x, at.y() + (height - piece.size.height()) / 2));
                    x += piece.size.width() + spacing;
                }
            }};
}

Piece levelBar(double width, double height, std::optional<double> level, QColor ink, QColor accent) {
    return {QSizeF(width, height), [=](QPainter& painter, QPointF at) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                QColor track = ink;
                // Multiplied into the ink's own alpha, so a translucent ink gets a track that is
                // fainter still.
                track.setAlphaF(float(ink.alphaF() * 0.3));
                const double radius = height / 2;
                painter.setBrush(track);
                painter.drawRoundedRect(QRectF(at, QSizeF(width, height)), radius, radius);
                // Without a level only the track shows. A level of 0 still fills a dot as wide as
                // the bar is high, which tells an empty bar from an unknown one.
                const double fill = MenuBarItemGlyph::levelFillWidth(width, height, level);
                if (fill > 0) {
                    painter.setBrush(accent);
                    painter.drawRoundedRect(QRectF(at, QSizeF(fill, height)), radius, radius);
                }
                painter.restore();
            }};
}

Piece batteryPiece(const MenuBarItemContent::Battery& battery, QColor ink, QColor accent) {
    std::optional<MenuBarBatteryGlyph::Badge> badge;
    // Charging wins over merely being plugged in; with neither, the battery has no badge.
    if (battery.charging)
        badge = MenuBarBatteryGlyph::Badge::bolt;
    else if (battery.plugged)
        badge = MenuBarBatteryGlyph::Badge::plug;
    const MenuBarBatteryGlyph glyph(battery.level, badge, ink, accent);
    return {MenuBarBatteryGlyph::size, [glyph](QPainter& painter, QPointF at) {
                glyph.paint(painter, at);
            }};
}

Piece symbolPiece(const QString& symbol, double fontSize, QColor color) {
    // The symbol gets a square box whose side follows from the font size, and the same side is
    // used for layout and for painting.
    const double side = KitSymbols::sideForFont(fontSize);
    return {QSizeF(side, side), [=](QPainter& painter, QPointF at) {
                KitSymbols::paint(painter, QRectF(at, QSizeF(side, side)), symbol, side, color);
            }};
}

} // namespace

MenuBarItemGlyph::MenuBarItemGlyph(MenuBarItemContent content, MenuBarLook look, QColor ink)
    : m_content(std::move(content))
    , m_look(std::move(look))
    , m_ink(ink) {}

QColor MenuBarItemGlyph::accent() const {
    // The ink is returned before the alert is looked at, so an alert changes no colour in an
    // uncoloured look. In a coloured one the alert comes before the tint.
    if (!m_look.colored)
        return m_ink;
    if (m_content.alert)
        return QColor(int(alertRed[0]), int(alertRed[1]), int(alertRed[2]));
    return QColor(m_content.tint.red, m_content.tint.green, m_content.tint.blue);
}

// The fill's corners have a radius of half the height, so it needs at least the height as its
// width to stay round. In a bar of 28 by 4, a level of 0.5 gives 14, 0.05 gives 1.4 raised to 4,
// 1.3 gives 28, and zero, negative or NaN gives 4.
double MenuBarItemGlyph::levelFillWidth(double width, double height, std::optional<double> level) {
    if (!level)
        return 0;
    const double v = *level;
    if (std::isnan(v) || v <= 0)
        return height;
    if (v > 1)
        return std::max(width, height);
    return std::max(height, width * v);
}

namespace {

// Turns a style into pieces. The accent marks one part and the rest stays in ink: the caption when
// stacked, the symbol, the bars' fill, or the graph's line. In the icon and meter styles a battery
// is checked first and takes the place of symbol and bars.
Piece layout(const MenuBarItemContent& content, const MenuBarLook& look, QColor ink, QColor accent) {
    using Style = MenuBarLook::Style;
    const QString caption = look.captionText(content.caption);
    const auto valueText = [&](double size, QColor color) {
        return textPiece({content.value, size, QFont::DemiBold, 0, true, color});
    };
    // The spacing of -1 lets the two line boxes overlap by a point, which saves height.
    const auto captionOver = [&](QColor color) {
        return verticalStack(
            {textPiece({caption, 7.5, QFont::DemiBold, 0.2, false, color}), valueText(11.5, ink)}, -1);
    };
    switch (look.style) {
    case Style::stacked:
        return captionOver(accent);
    case Style::icon:
        if (content.battery)
            return horizontalStack({valueText(12, ink), batteryPiece(*content.battery, ink, accent)}, 4);
        // Without a value, as for a timer while none runs, the symbol stands alone; an empty text
        // piece would still add the spacing to the width.
        if (content.value.isEmpty())
            return horizontalStack({symbolPiece(content.symbol, 12.5, accent)}, 3);
        return horizontalStack({symbolPiece(content.symbol, 12.5, accent), valueText(12, ink)}, 3);
    case Style::value:
        // The caption steps in for an empty value, so the item does not shrink to nothing.
        return textPiece(
            {content.value.isEmpty() ? caption : content.value, 12.5, QFont::DemiBold, 0, true, accent});
    case Style::meter: {
        if (content.battery)
            return batteryPiece(*content.battery, ink, accent);
        // Several levels get narrower and thinner bars than the single one below. Two of them add
        // 2 × (1.5 + 3) = 9 points under the caption. An absent level in the list keeps its place
        // as a bare track.
        if (!content.bars.isEmpty()) {
            std::vector<Piece> pieces{textPiece({caption, 7.5, QFont::Bold, 0.3, false, ink})};
            for (const std::optional<double>& bar : content.bars)
                pieces.push_back(levelBar(22, 3, bar, ink, accent));
            return verticalStack(std::move(pieces), 1.5);
        }
        return verticalStack({textPiece({caption, 7.5, QFont::DemiBold, 0.2, false, ink}),
                              levelBar(28, 4, content.fraction, ink, accent)},
                             2);
    }
    case Style::graph: {
        const MenuBarSparkline line(content.history, accent);
        Piece sparkline{QSizeF(30, 15), [line](QPainter& painter, QPointF at) {
                            line.paint(painter, QRectF(at, QSizeF(30, 15)));
                        }};
        // The caption is drawn in ink here, unlike in the stacked style, because the line carries
        // the accent.
        return horizontalStack({captionOver(ink), std::move(sparkline)}, 4);
    }
    }
    return textPiece({content.value, 12, QFont::DemiBold, 0, true, ink});
}

// Line boxes are measured from the fonts Linux has, whose ascent and descent run taller than the
// type's nominal size: a caption over a value can need more than the bar's height. Such a piece is
// drawn smaller as a whole, so nothing is cut at the top or bottom and the two lines keep their ratio.
Piece fitted(Piece piece) {
    // 18 less 1 above and 1 below leaves 16 points.
    const double room = MenuBarItemGlyph::height - 2 * MenuBarItemGlyph::verticalInset;
    if (!(piece.size.height() > room))
        return piece;
    // A piece 30 wide and 20 high gets a factor of 0.8 and becomes 24 by 16. The reported size is
    // scaled along with the drawing, so the item also gets narrower.
    const double k = room / piece.size.height();
    return {piece.size * k, [k, inner = std::move(piece)](QPainter& painter, QPointF at) {
                painter.save();
                // Moving comes before scaling, so the position itself is not scaled; the inner
                // piece then draws from zero.
                painter.translate(at);
                painter.scale(k, k);
                inner.paint(painter, QPointF(0, 0));
                painter.restore();
            }};
}

} // namespace

QSizeF MenuBarItemGlyph::size() const {
    // The width is taken after fitting, while the height is the full bar's even for a lower piece,
    // which paint centres.
    return QSizeF(fitted(layout(m_content, m_look, m_ink, accent())).size.width(), height);
}

void MenuBarItemGlyph::paint(QPainter& painter, QPointF origin) const {
    const Piece piece = fitted(layout(m_content, m_look, m_ink, accent()));
    piece.paint(painter, QPointF(origin.x(), origin.y() + (height - piece.size.height()) / 2));
}

std::optional<QImage> MenuBarItemGlyph::image(const MenuBarItemContent& content, const MenuBarLook& look,
                                              bool dark, double scale) {
    const MenuBarItemGlyph glyph(content, look, dark ? QColor(Qt::white) : QColor(Qt::black));
    const QSizeF points(glyph.size().width() + 2 * horizontalPadding, height);
    // Checked before the casts below, because turning a double that is not finite into an int is
    // undefined.
    if (!std::isfinite(points.width()) || !std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    // Rounded up so that a partly covered last column is kept: a glyph 40.3 wide is 42.3 with
    // padding, and at scale 2 that is 84.6, so 85 pixels.
    const int pixelWidth = int(std::ceil(points.width() * scale));
    const int pixelHeight = int(std::ceil(points.height() * scale));
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return std::nullopt;
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
    // Set before the painter opens, so that everything below is drawn in points and lands on scale
    // times as many pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    glyph.paint(painter, QPointF(horizontalPadding, 0));
    painter.end();
    return image;
}

QString MenuBarItemGlyph::compactValue(const QString& value) {
    // "71.19 GiB" → "71G", "↓1.25 KiB/s ↑0 B/s" → "↓1.2K ↑0": whole numbers from 10 on, else one
    // fraction digit, and the unit's first letter.
    static const QRegularExpression amount(QStringLiteral("(\\d+(?:[.,]\\d+)?) ?([kKMGTP]?)i?B(?:it)?(?:/s)?"));
    QString compact;
    qsizetype from = 0;
    // Text between the amounts is copied as it stands, and so is a value without any amount, such
    // as "42%" or "12:30", since the pattern needs a B.
    for (auto it = amount.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        compact += value.mid(from, match.capturedStart() - from);
        QString number = match.captured(1);
        const qsizetype point = number.indexOf(QRegularExpression(QStringLiteral("[.,]")));
        // Digits are cut, not rounded. In "71.19" the point is at 2, so "71" stays; in "1.25" it
        // is at 1 with two digits after it, so "1.2" stays; "1.2" is left alone. Without a point
        // the index is -1 and neither case applies.
        if (point >= 2 || (point > 0 && number.size() - point > 2))
            number = point >= 2 ? number.left(point) : number.left(point + 2);
        compact += number + match.captured(2).toUpper();
        from = match.capturedEnd();
    }
    return compact + value.mid(from);
}

std::optional<QImage> MenuBarItemGlyph::squareImage(const MenuBarItemContent& full, const MenuBarLook& look,
                                                    bool dark, int side) {
    if (side <= 0)
        return std::nullopt;
    // A wide value shrunk into a square is too small to read at the sizes trays draw (32 pixels and
    // less): the square shows it in short.
    MenuBarItemContent content = full;
    // The limit is 2.4 × 18 = 43.2 points. The ink has no bearing on the width, so measuring in
    // black serves both panels.
    if (MenuBarItemGlyph(full, look, QColor(Qt::black)).size().width() > widestSquareRatio * height)
        content.value = compactValue(full.value);
    const MenuBarItemGlyph glyph(content, look, QColor(Qt::black));
    // The longer side decides the scale. For a side of 32 and a padded width of 40 it is 0.8,
    // which gives a picture of 32 by 15 pixels (14.4 rounded up), placed 8.5 down.
    const double longest = std::max(glyph.size().width() + 2 * horizontalPadding, height);
    if (!std::isfinite(longest) || longest <= 0)
        return std::nullopt;
    const std::optional<QImage> drawn = image(content, look, dark, side / longest);
    if (!drawn)
        return std::nullopt;
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    QImage placed = *drawn;
    // Makes the picture draw pixel for pixel. With its ratio of 0.8 kept, those 32 pixels would be
    // spread over 40.
    placed.setDevicePixelRatio(1);
    painter.drawImage(QPointF((side - placed.width()) / 2.0, (side - placed.height()) / 2.0), placed);
    painter.end();
    return square;
}

MenuBarSparkline::MenuBarSparkline(QList<double> values, QColor color)
    : m_values(std::move(values))
    , m_color(color) {}

void MenuBarSparkline::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.translate(rect.topLeft());
    const double w = rect.width();
    const double h = rect.height();
    QColor faint = m_color;
    // One value makes no line, and the step below would divide by zero. A faint rule along the
    // bottom marks the place of the graph.
    if (m_values.size() < 2) {
        faint.setAlphaF(float(m_color.alphaF() * 0.5));
        painter.fillRect(QRectF(0, h - 1, w, 1), faint);
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The values span the whole width whatever their number: four of them in a width of 30 are 10
    // apart.
    const double step = w / double(m_values.size() - 1);
    QPainterPath line;
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const double v = m_values[i];
        const double c = std::isnan(v) || v <= 0 ? 0 : std::min(v, 1.0);
        // Keeps 0.75 free at top and bottom, enough for half of the 1.2 wide pen. In a height of
        // 15 a level of 0 lies at 14.25 and a level of 1 at 0.75.
        const QPointF point(double(i) * step, h - c * (h - 1.5) - 0.75);
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    // A copy is closed along the bottom edge for filling. The line itself stays open, or the
    // stroke would also draw the sides and the base.
    QPainterPath area = line;
    area.lineTo(w, h);
    area.lineTo(0, h);
    area.closeSubpath();
    faint.setAlphaF(float(m_color.alphaF() * 0.35));
    // Filled first, so the line lies on top at full strength.
    painter.fillPath(area, faint);
    QPen pen(m_color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(line, pen);
    painter.restore();
}

} // namespace talvorn
