#pragma once

#include <QWidget>
#include <optional>

namespace talvorn {

class KitText;

// One figure: the number (already formatted by the caller) in the figure font, or the small figure font,
// with an optional unit after it on the same baseline and an optional caption of at most two lines under
// it. Read as one element combining its texts.
class DSStat final : public QWidget {
public:
    DSStat(const QString& value, const std::optional<QString>& unit, const std::optional<QString>& caption,
           bool small, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    std::optional<QString> unit() const { return m_unit; }
    bool isSmall() const { return m_small; }
    const QFont& valueFont() const;
    // Null without a caption.
    KitText* captionView() const { return m_caption; }
    // The height of the line that holds the number and the unit.
    int figureLineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal figureLineWidth() const;

    QString m_value;
    std::optional<QString> m_unit;
    bool m_small;
    KitText* m_caption = nullptr;
    // The figure and unit never change, nor do the kit's figure fonts: measured once, not at every
    // size the layouts ask for.
    mutable std::optional<qreal> m_figureLineWidth;
};

} // namespace talvorn
