#pragma once

#include <QImage>
#include <QWidget>

namespace talvorn {

// A camera picture fitted into its area with its aspect kept, in a rounded rectangle, flipped left to
// right when asked; as wide as it is given, its height following the picture between its bounds.
class CameraPicture final : public QWidget {
public:
    CameraPicture(qreal radius, int minimumHeight, int maximumHeight, const QString& accessibleName,
                  QWidget* parent = nullptr);

    void setPicture(const QImage& image, bool mirrored);
    const QImage& picture() const { return m_image; }
    bool mirrored() const { return m_mirrored; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QImage m_image;
    bool m_mirrored = false;
};

} // namespace talvorn
