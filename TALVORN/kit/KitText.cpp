#include "TALVORN/kit/KitText.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace talvorn {

namespace {

QString forLayout(QString text) {
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

QString forEliding(QString text) {
    return text.replace(QChar::LineSeparator, QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Whether two texts differ only in their ASCII digits, place for place: a ticking clock or figure.
bool differOnlyInDigits(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !(digit(a[i]) && digit(b[i])))
            return false;
    }
    return true;
}

// Whether every digit of the font is as wide as every other, as a font's figures are by default in
// most interface faces. Asked once per font. Main thread only, as widgets are.
bool hasTabularDigits(const QFont& font) {
    static QHash<QString, bool> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    bool tabular = true;
    for (char digit = '1'; digit <= '9' && tabular; ++digit)
        tabular = metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
    known.insert(key, tabular);
    return tabular;
}

qreal naturalWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(QWIDGETSIZE_MAX);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

QAccessibleInterface* accessibleText(const QString& key, QObject* object) {
    if (key != QLatin1String(KitText::staticMetaObject.className()))
        return nullptr;
    auto* text = static_cast<KitText*>(object);
    return new QAccessibleWidget(text, text->isHeading() ? QAccessible::Heading : QAccessible::StaticText);
}

} // namespace

KitText::KitText(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleText);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFont(font);
    setAccessibleName(text);
    refreshPolicy();
}

void KitText::setHeading(bool heading) {
    m_heading = heading;
}

void KitText::setKeepsWidestWidth(bool keeps) {
    if (m_keepsWidest == keeps)
        return;
    m_keepsWidest = keeps;
    m_widestWidth = 0;
    forgetMeasures();
    remeasure();
}

void KitText::setBalanced(bool balanced) {
    if (m_balanced == balanced)
        return;
    m_balanced = balanced;
    forgetMeasures();
    remeasure();
    update();
}

void KitText::setText(const QString& text) {
    if (text == m_text)
        return;
    // A figure that changes every second keeps its measured size as a rule ("12%" to "13%"): laying
    // out every container up to the window again would cost more than drawing the new text.
    const std::optional<QSize> oldHint = m_sizeHint;
    // One line is one line high at every width: only a wrapping text can change its heights.
    const bool wraps = m_maxLines != 1;
    // A wrapped sentence with a clock in it ("… Last measured 10:15:03.") would be wrapped again at
    // every width its layout asked for, each second. With digits of one width and the same natural
    // width, every line holds the same characters at every width: only the lines' texts are new.
    const bool sameDigitWidths = oldHint && m_naturalWidth && differOnlyInDigits(m_text, text) && [this] {
        // The font's key is long to build: asked once for this text's font.
        if (!m_tabularDigits)
            m_tabularDigits = hasTabularDigits(font());
        return *m_tabularDigits;
    }();
    // A kept widest width already has room for the same characters with other digits of the same width:
    // nothing to measure again.
    if (!wraps && m_keepsWidest && sameDigitWidths) {
        m_text = text;
        m_linesByWidth.clear();
        setAccessibleName(text);
        update();
        return;
    }
    if (wraps && sameDigitWidths) {
        const QString laidOut = forLayout(text);
        const qreal natural = naturalWidth(laidOut, font());
        if (natural == *m_naturalWidth) {
            // The lines break where they broke: each keeps its place in the text, with the new digits.
            const QString before = forLayout(m_text);
            for (auto known = m_linesByWidth.begin(); known != m_linesByWidth.end();) {
                qsizetype from = 0;
                bool placed = !known->truncated;
                for (qsizetype i = 0; placed && i < known->lines.size(); ++i) {
                    const qsizetype at = before.indexOf(known->lines[i], from);
                    placed = at >= 0;
                    if (placed) {
                        known->lines[i] = laidOut.mid(at, known->lines[i].size());
                        from = at + known->lines[i].size();
                    }
                }
                known = placed ? std::next(known) : m_linesByWidth.erase(known);
            }
            m_text = text;
            setAccessibleName(text);
            update();
            return;
        }
    }
    QList<int> oldHeights;
    if (oldHint && !m_askedTooMany && wraps) {
        oldHeights.reserve(m_askedWidths.size());
        for (const int width : std::as_const(m_askedWidths))
            oldHeights << heightAt(width);
    }
    m_text = text;
    forgetMeasures();
    setAccessibleName(text);
    bool sameMeasures = oldHint && !m_askedTooMany && sizeHint() == *oldHint;
    for (qsizetype i = 0; sameMeasures && wraps && i < m_askedWidths.size(); ++i)
        sameMeasures = heightAt(m_askedWidths[i]) == oldHeights[i];
    if (!sameMeasures)
        remeasure();
    update();
}

void KitText::remeasure() {
    m_askedWidths.clear();
    m_askedTooMany = false;
    updateGeometry();
}

int KitText::heightAt(int width) const {
    const QFontMetricsF metrics(font());
    // A text no wider than the width is one line there: no need to wrap it to count its lines, which
    // a figure changing every second would otherwise do at each width its layout asked for.
    if (m_maxLines != 1)
        sizeHint();
    if (m_maxLines == 1 || fitsOnOneLine(width))
        return static_cast<int>(std::ceil(metrics.lineSpacing()));
    return static_cast<int>(std::ceil(linesFor(width).lines.size() * metrics.lineSpacing()));
}

void KitText::setColor(const AdaptiveColor& color) {
    m_color = color;
    update();
}

void KitText::setMaxLines(int lines) {
    m_maxLines = std::max(0, lines);
    forgetMeasures();
    refreshPolicy();
    remeasure();
    update();
}

void KitText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QStringList KitText::visibleLines() const {
    return linesFor(width()).lines;
}

bool KitText::isTruncated() const {
    return linesFor(width()).truncated;
}

void KitText::refreshPolicy() {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(m_maxLines != 1);
    setSizePolicy(policy);
}

bool KitText::fitsOnOneLine(int width) const {
    return m_naturalWidth && *m_naturalWidth <= std::max(0, width) && !m_text.contains(QLatin1Char('\n')) &&
           !m_text.contains(QChar::LineSeparator);
}

void KitText::forgetMeasures() {
    m_linesByWidth.clear();
    m_sizeHint.reset();
    m_naturalWidth.reset();
}

KitText::Lines KitText::linesFor(int width) const {
    if (const auto known = m_linesByWidth.constFind(width); known != m_linesByWidth.cend())
        return *known;
    // A window dragged wider asks for every width on the way; only the last few are worth keeping.
    if (m_linesByWidth.size() >= 16)
        m_linesByWidth.clear();
    return *m_linesByWidth.insert(width, layOutLines(width));
}

KitText::Lines KitText::layOutLines(int width) const {
    Lines result;
    const QFontMetricsF metrics(font());
    const qreal available = std::max(0, width);
    if (m_maxLines == 1) {
        const QString flat = forEliding(m_text);
        // Measured already (the size hint's natural width): a text that fits is not shaped again.
        if (fitsOnOneLine(width) || metrics.horizontalAdvance(flat) <= available) {
            result.lines = {flat};
        } else {
            result.lines = {metrics.elidedText(flat, Qt::ElideRight, available)};
            result.truncated = true;
        }
        return result;
    }

    const QString text = forLayout(m_text);
    const auto wrap = [&](qreal lineWidth) {
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<std::pair<int, int>> found;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            found.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();
        return found;
    };
    std::vector<std::pair<int, int>> spans = wrap(available);
    if (m_balanced && spans.size() > 1 && (m_maxLines <= 0 || spans.size() <= std::size_t(m_maxLines))) {
        // The narrowest width that keeps the same number of lines evens them out.
        qreal low = available / spans.size();
        qreal high = available;
        while (high - low > 2) {
            const qreal middle = (low + high) / 2;
            if (wrap(middle).size() > spans.size())
                low = middle;
            else
                high = middle;
        }
        spans = wrap(high);
    }

    const std::size_t limit = m_maxLines > 0 ? static_cast<std::size_t>(m_maxLines) : spans.size();
    for (std::size_t i = 0; i < spans.size() && i < limit; ++i) {
        const bool lastShown = i + 1 == limit && spans.size() > limit;
        if (lastShown) {
            result.lines << metrics.elidedText(forEliding(text.mid(spans[i].first)), Qt::ElideRight,
                                               available);
            result.truncated = true;
        } else {
            result.lines << text.mid(spans[i].first, spans[i].second).remove(QChar::LineSeparator);
        }
    }
    if (result.lines.isEmpty())
        result.lines << QString();
    return result;
}

QSize KitText::sizeHint() const {
    if (m_sizeHint)
        return *m_sizeHint;
    // The natural width as the text layout measures it (a font-metrics advance can fall a fraction short
    // of it, which would wrap the text at its own preferred width).
    const qreal widest = naturalWidth(forLayout(m_text), font());
    m_naturalWidth = widest;
    int width = static_cast<int>(std::ceil(widest)) + 1;
    if (m_keepsWidest && m_maxLines == 1) {
        width = std::max(width, m_widestWidth);
        m_widestWidth = width;
    }
    const QFontMetricsF metrics(font());
    const int lines =
        m_maxLines == 1 || fitsOnOneLine(width) ? 1 : static_cast<int>(linesFor(width).lines.size());
    m_sizeHint = QSize(width, static_cast<int>(std::ceil(lines * metrics.lineSpacing())));
    return *m_sizeHint;
}

QSize KitText::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    // One line high: layouts ask heightForWidth for the height at the width they give.
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))));
    return {width, static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

bool KitText::hasHeightForWidth() const {
    return m_maxLines != 1;
}

int KitText::heightForWidth(int width) const {
    // Layouts keep the heights they were given: a new text must give the same at each of these widths
    // for those kept heights to stand.
    if (!m_askedTooMany && !m_askedWidths.contains(width)) {
        if (m_askedWidths.size() >= 16)
            m_askedTooMany = true;
        else
            m_askedWidths << width;
    }
    return heightAt(width);
}

void KitText::drawLines(QPainter& painter, const QStringList& lines, const QSizeF& area,
                        Qt::Alignment alignment) {
    const QFontMetricsF metrics(painter.font());
    const qreal blockHeight = lines.size() * metrics.lineSpacing();
    qreal y = 0;
    if (alignment & Qt::AlignVCenter)
        y = (area.height() - blockHeight) / 2;
    else if (alignment & Qt::AlignBottom)
        y = area.height() - blockHeight;
    // Measuring a line shapes it as drawing it does: a line drawn from the left is only drawn.
    const bool measured = alignment & (Qt::AlignHCenter | Qt::AlignRight);
    for (const QString& line : lines) {
        const qreal advance = measured ? metrics.horizontalAdvance(line) : 0;
        qreal x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (area.width() - advance) / 2;
        else if (alignment & Qt::AlignRight)
            x = area.width() - advance;
        painter.drawText(QPointF(x, y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
}

void KitText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.resolve(KitEnvironment::appearance(this)));
    drawLines(painter, linesFor(width()).lines, size(), m_alignment);
}

void KitText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_tabularDigits.reset();
        m_widestWidth = 0;
        forgetMeasures();
        remeasure();
    }
    QWidget::changeEvent(event);
}

} // namespace talvorn
