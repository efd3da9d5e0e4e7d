#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QHash>
#include <QWidget>
#include <optional>

class QPainter;

namespace talvorn {

// A text shown verbatim in a kit font and an adaptive colour. It wraps at word boundaries (anywhere
// when a word is wider than the line), up to a line limit whose last line is cut with an ellipsis; a
// limit of one line never wraps. Its height follows its width.
class KitText final : public QWidget {
    Q_OBJECT
public:
    KitText(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const AdaptiveColor& color() const { return m_color; }
    void setColor(const AdaptiveColor& color);
    // 0: no limit.
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // A heading reads as such to assistive technologies (titles of pages, sections, groups and sheets).
    bool isHeading() const { return m_heading; }
    // Balanced text wraps into lines of even length instead of filling each line and leaving one word
    // alone on the last (a hero's title).
    void setBalanced(bool balanced);
    void setHeading(bool heading);
    // A figure that changes every second on one line ("9%", "100%", "1.2 MB/s") keeps the widest width
    // it has shown: a narrower figure then lays nothing out again, and the layout around it settles once
    // the figure has been wide. Align it to its trailing edge where figures stand in a column.
    void setKeepsWidestWidth(bool keeps);
    bool keepsWidestWidth() const { return m_keepsWidest; }

    // The lines as drawn at the current width (an ellipsis ends a cut last line).
    QStringList visibleLines() const;
    bool isTruncated() const;

    // Draws laid-out lines in `area` (at the origin) with `alignment`, one line spacing apart; the kit's
    // text widgets share it so that they place lines alike.
    static void drawLines(QPainter& painter, const QStringList& lines, const QSizeF& area,
                          Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Lines {
        QStringList lines;
        bool truncated = false;
    };
    Lines linesFor(int width) const;
    Lines layOutLines(int width) const;
    // The text, the font or the line limit changed: every measure taken is void.
    void forgetMeasures();
    void refreshPolicy();
    // The size the layouts were given is void: they ask again.
    void remeasure();
    int heightAt(int width) const;
    // Known once the size hint is: whether the text stands on one line at `width` without wrapping.
    bool fitsOnOneLine(int width) const;

    QString m_text;
    AdaptiveColor m_color;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_heading = false;
    bool m_balanced = false;
    bool m_keepsWidest = false;
    // The widest width the size hint gave while the widest width is kept.
    mutable int m_widestWidth = 0;
    // Whether the font's digits are all of one width, known once per font.
    mutable std::optional<bool> m_tabularDigits;
    // Layouts ask the height for the same few widths many times while they settle (thousands of times
    // for one settings page): each width is laid out once until the text, the font or the limit changes.
    mutable QHash<int, Lines> m_linesByWidth;
    mutable std::optional<QSize> m_sizeHint;
    // The widest line as laid out without a width limit, known with the size hint.
    mutable std::optional<qreal> m_naturalWidth;
    // The widths layouts asked the height for since the size last changed; past 16 they are not told
    // apart and any new text lays out again.
    mutable QList<int> m_askedWidths;
    mutable bool m_askedTooMany = false;
};

} // namespace talvorn
