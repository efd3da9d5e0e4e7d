/*
 * Paints one image, scaled to fit and centred, or nothing while the image is null. setPicture()
 * stores the image and its flip flag, then asks the layout for a new height, which
 * heightForWidth() works out, and for a repaint.
 */
#include "TALVORN/devices/devicepages/CameraPicture.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvorn {

CameraPicture::CameraPicture(qreal radius, int minimumHeight, int maximumHeight, const QString& accessibleName,
                             QWidget* parent)
    : QWidget(parent), m_radius(radius) {
    setMinimumHeight(minimumHeight);
    setMaximumHeight(maximumHeight);
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CameraPicture::setPicture(const QImage& image, bool mirrored) {
    m_image = image;
    m_mirrored = mirrored;
    updateGeometry();
    update();
}

int CameraPicture::heightForWidth(int width) const {
    if (m_image.isNull() || m_image.width() < 1)
        return minimumHeight();
    // At width 480 a 1920 × 1080 picture gives 480 × 1080 / 1920 = 270, then kept within the
    // bounds. Multiplying first avoids integer division losing the ratio.
    return std::clamp(width * m_image.height() / m_image.width(), minimumHeight(), maximumHeight());
}

void CameraPicture::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter.setClipPath(clip);
    if (m_mirrored) {
        // Together these map x to twice the centre minus x: in a target from 10 to 110, 10 lands
        // on 110.
        painter.translate(target.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(target, m_image);
}

} // namespace talvorn
