/*
 * Draws a text at the largest pixel size that fits its width and shortens it only when the
 * smallest size fails. layoutFor() makes that choice; painting, the height for a width and the
 * queries all call it anew, so they agree for the same width. No layout is stored, so the setters
 * change their field and request a repaint, and setText() also asks for new geometry when the size
 * hint may have changed.
 */
#include "TALVORN/kit/FittingText.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <optional>

namespace talvorn {

namespace {

QString flattened(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

struct Wrapped {
    QStringList lines;
    bool overflows = false; // a word wider than the line
};

// Lets QTextLayout break the text into lines of at most `width` and copies out each line's
// characters. `mode` decides whether a long word may be split or has to stick out.
Wrapped wrap(const QString& text, const QFont& font, qreal width, QTextOption::WrapMode mode) {
    Wrapped result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line is measured or its text range read, since this
        // call decides where the line breaks.
        line.setLineWidth(width);
        // With WordWrap a word that is too long stays whole and exceeds the width. The 0.01
        // absorbs rounding in the font measurements.
        if (line.naturalTextWidth() > width + 0.01)
            result.overflows = true;
        result.lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (result.lines.isEmpty())
        result.lines << QString();
    return result;
}

// The size the fitting chose for the space given, not a design size to scale.
QFont sized(const QFont& base, int pixels) {
    QFont font = base;
    font.setPixelSize(std::max(1, pixels));
    return font;
}

// A font sized in points reports no pixel size, so its points are converted at 96 dots per inch:
// 12 points give 16 pixels.
int basePixels(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0)));
}

} // namespace

// A scale that is not finite counts as 1, which means no shrinking. At least one line is enforced
// because layoutFor() uses m_maxLines - 1 as an index.
FittingText::FittingText(const QString& text, const QFont& font, const AdaptiveColor& color, int maxLines,
                         qreal minimumScale, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_color(color)
    , m_maxLines(std::max(1, maxLines))
    , m_minimumScale(std::isfinite(minimumScale) ? std::clamp(minimumScale, 0.01, 1.0) : 1.0) {
    setFont(font);
    // The text is painted by hand, so assistive tools get it from the accessible name, which
    // setText() keeps in step.
    setAccessibleName(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

void FittingText::setText(const QString& text) {
    if (text == m_text)
        return;
    // A one-line figure of the same measured width ("35%" to "36%") leaves the layouts as they stand.
    const std::optional<QSize> oldHint = m_maxLines == 1 ? std::optional(sizeHint()) : std::nullopt;
    m_text = text;
    setAccessibleName(text);
    // With several lines the geometry is always renewed, because the height at the current width
    // can change even if the hint does not.
    if (!oldHint || sizeHint() != *oldHint)
        updateGeometry();
    update();
}

void FittingText::setColor(const AdaptiveColor& color) {
    m_color = color;
    update();
}

void FittingText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

// Tries each whole pixel size from full to smallest and returns the first that fits; if none does,
// it settles for the smallest size and shortens the text if it must.
FittingText::Layout FittingText::layoutFor(int width) const {
    const qreal available = std::max(0, width);
    const int full = basePixels(m_font);
    // Rounded up so that the size never falls below the scale: 15 pixels at 0.75 give 11.25, hence
    // 12. Subtracting 1e-9 keeps a floating-point error just above a whole number from adding a
    // pixel.
    const int smallest = std::max(1, static_cast<int>(std::ceil(full * m_minimumScale - 1e-9)));
    const QString text = m_maxLines == 1 ? flattened(m_text) : m_text;
    for (int pixels = full; pixels >= smallest; --pixels) {
        const QFont font = sized(m_font, pixels);
        if (m_maxLines == 1) {
            if (QFontMetricsF(font).horizontalAdvance(text) <= available + 0.01)
                return {font, {text}, false};
            continue;
        }
        const Wrapped wrapped = wrap(text, font, available, QTextOption::WordWrap);
        if (!wrapped.overflows && wrapped.lines.size() <= m_maxLines)
            return {font, wrapped.lines, false};
    }

    Layout layout{sized(m_font, smallest), {}, true};
    const QFontMetricsF metrics(layout.font);
    if (m_maxLines == 1) {
        layout.lines << metrics.elidedText(text, Qt::ElideRight, available);
        return layout;
    }
    // No size fitted with whole words, so words may now be split. If that alone brings the text
    // within the line limit, all of it is visible and it does not count as truncated.
    const Wrapped wrapped = wrap(text, layout.font, available, QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (wrapped.lines.size() <= m_maxLines) {
        layout.lines = wrapped.lines;
        layout.truncated = false;
        return layout;
    }
    for (int i = 0; i + 1 < m_maxLines; ++i)
        layout.lines << wrapped.lines[i];
    // Everything from the last allowed line on is joined and elided as one: with 3 lines allowed
    // and 5 wrapped, the first two stay and the other three are squeezed into the third.
    QString rest;
    for (qsizetype i = m_maxLines - 1; i < wrapped.lines.size(); ++i)
        rest += wrapped.lines[i];
    layout.lines << metrics.elidedText(flattened(rest), Qt::ElideRight, available);
    return layout;
}

QFont FittingText::fittedFont(int width) const {
    return layoutFor(width).font;
}

QStringList FittingText::visibleLines() const {
    return layoutFor(width()).lines;
}

bool FittingText::isTruncated() const {
    return layoutFor(width()).truncated;
}

QSize FittingText::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    qreal widest = 0;
    for (const QString& paragraph : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    if (m_maxLines == 1)
        widest = metrics.horizontalAdvance(flattened(m_text));
    // Rounded up so that a widget given its own hint has room for the full font size.
    const int width = static_cast<int>(std::ceil(widest));
    return {width,
            m_maxLines == 1 ? static_cast<int>(std::ceil(metrics.lineSpacing())) : heightForWidth(width)};
}

// One ellipsis wide and one full-size line high, so a layout may squeeze the widget far below its
// hint.
QSize FittingText::minimumSizeHint() const {
    const QFontMetricsF metrics(m_font);
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))));
    return {width, static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

int FittingText::heightForWidth(int width) const {
    const Layout layout = layoutFor(width);
    // Uses the line spacing of the fitted font, so a shrunken text also asks for less height.
    return static_cast<int>(std::ceil(layout.lines.size() * QFontMetricsF(layout.font).lineSpacing()));
}

void FittingText::paintEvent(QPaintEvent*) {
    const Layout layout = layoutFor(width());
    QPainter painter(this);
    painter.setFont(layout.font);
    painter.setPen(m_color.resolve(KitEnvironment::appearance(this)));
    KitText::drawLines(painter, layout.lines, size(), m_alignment);
}

} // namespace talvorn
