#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QList>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace talvorn {

// What the snap preview draws over the frame a dragged window would take: a tinted rounded area with
// a card in its centre naming the destination and, for a zone of several sizes, which size is current
// and that holding still offers another. Pure drawing; the tint is the accent colour.
class SnapPreviewSurface final : public QWidget {
public:
    static constexpr qreal outerPadding = 6;
    static constexpr qreal areaRadius = 16;
    static constexpr qreal cardRadius = 14;
    static constexpr qreal wideCapsule = 16;
    static constexpr qreal narrowCapsule = 6;
    static constexpr qreal capsuleHeight = 6;
    static constexpr qreal capsuleSpacing = 5;

    SnapPreviewSurface(WindowArrangement arrangement, std::optional<QString> regionName, int sizes, int step,
                       bool reduceTransparency, QWidget* parent = nullptr);

    WindowArrangement arrangement() const { return m_arrangement; }
    // The region's name when set, otherwise the arrangement's title.
    QString title() const;
    int sizes() const { return m_sizes; }
    int step() const { return m_step; }
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool reduce);
    // Moves the wide capsule, sliding unless reduce motion is on.
    void setStep(int step);
    // Only for zones of two sizes or more.
    bool showsSizes() const { return m_sizes >= 2; }

    // Where the tinted area lies: the widget less 6 points on every edge.
    QRectF areaRect() const;
    // The card, centred in the area.
    QRectF cardRect() const;
    // One capsule per size, in index order, once the wide capsule has settled.
    QList<QRectF> capsuleRects() const;
    // The opacity of the tint over the area: 0.14, twice that with reduce transparency.
    qreal areaTintOpacity() const { return m_reduceTransparency ? 0.28 : 0.14; }

    static QString holdStillHint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF cardSize() const;
    QList<QRectF> capsuleRectsAt(qreal position) const;

    WindowArrangement m_arrangement;
    std::optional<QString> m_regionName;
    int m_sizes;
    int m_step;
    bool m_reduceTransparency;
    qreal m_shownStep;
    QVariantAnimation m_slide;
};

} // namespace talvorn
