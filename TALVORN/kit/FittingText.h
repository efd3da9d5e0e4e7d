#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QFont>
#include <QWidget>

namespace talvorn {

// A text shown verbatim that shrinks before it is cut: at a given width it is drawn at the largest
// size, from its full font size down to `minimumScale` of it, at which it fits within `maxLines` lines
// without breaking a word; when even the smallest size does not fit, the last line ends in an ellipsis.
class FittingText final : public QWidget {
public:
    FittingText(const QString& text, const QFont& font, const AdaptiveColor& color, int maxLines,
                qreal minimumScale, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const AdaptiveColor& color);
    void setAlignment(Qt::Alignment alignment);
    int maxLines() const { return m_maxLines; }
    qreal minimumScale() const { return m_minimumScale; }

    // The font drawn at `width`.
    QFont fittedFont(int width) const;
    // The lines as drawn at the current width, and whether the text was cut.
    QStringList visibleLines() const;
    bool isTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QFont font;
        QStringList lines;
        bool truncated = false;
    };
    Layout layoutFor(int width) const;

    QString m_text;
    QFont m_font;
    AdaptiveColor m_color;
    int m_maxLines;
    qreal m_minimumScale;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace talvorn
