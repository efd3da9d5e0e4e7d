#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>

namespace talvorn {

// How the island's content comes in: blurred by a radius (its edges fading into transparency rather
// than into a solid border), faded and scaled about an anchor, going to radius 0, full opacity and
// scale 1 as it settles.
struct IslandBlur {
    double radius = 0;
    double opacity = 1;
    double scale = 1;
    // Where the scale is anchored, as a fraction of the content's size: (0.5, 0) is the top centre.
    QPointF anchor{0.5, 0.5};

    bool isIdentity() const { return radius <= 0 && opacity >= 1 && scale == 1; }
    // `source` blurred by `radius` points, on a transparent canvas grown by twice the radius each side.
    static QImage blurred(const QImage& source, double radius);
    // The image drawn in `target` (its size), blurred, faded and scaled about the anchor.
    void draw(QPainter& painter, const QImage& content, const QPointF& at) const;
};

// The same for a child widget (the open island's content) while it comes in.
class IslandBlurEffect final : public QGraphicsEffect {
public:
    explicit IslandBlurEffect(QObject* parent = nullptr)
        : QGraphicsEffect(parent) {}
    void setBlur(const IslandBlur& blur);
    const IslandBlur& blur() const { return m_blur; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    IslandBlur m_blur;
};

} // namespace talvorn
