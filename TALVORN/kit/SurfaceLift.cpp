#include "TALVORN/kit/SurfaceLift.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShadowPainter.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSurface.h"
#include "platform/appearance/Appearance.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <optional>
#include <utility>

namespace talvorn {

namespace {

qreal saneRadius(qreal radius) {
    return std::isfinite(radius) && radius > 0 ? radius : 0;
}

int shadowMargin(const SurfaceLift::Style& style) {
    const qreal offset = std::max(std::abs(style.offset.x()), std::abs(style.offset.y()));
    return KitShadowPainter::spread(style.blur) +
           static_cast<int>(std::ceil(std::isfinite(offset) ? offset : 0));
}

void makeDecorative(QWidget* layer) {
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer->setAttribute(Qt::WA_NoSystemBackground);
    layer->setAttribute(Qt::WA_TranslucentBackground);
    layer->setFocusPolicy(Qt::NoFocus);
}

class ShadowLayer final : public QWidget {
public:
    ShadowLayer(const SurfaceLift& lift, QWidget* parent)
        : QWidget(parent)
        , m_lift(lift) {
        makeDecorative(this);
    }

    int margin = 0;

    // Under an opaque surface the shadow shows only around it. Kept out of Qt's reach there, a new figure
    // inside a card repaints neither this layer nor what lies under it.
    void reshape() {
        const auto* surface = dynamic_cast<const KitSurface*>(m_lift.surface());
        const bool masked = surface && surface->coversInterior();
        // A surface moved while the layouts settle keeps its shape: the mask it has still holds.
        const Shape shape_{size(), margin, m_lift.radius(), masked};
        if (std::exchange(m_shape, shape_) == shape_)
            return;
        m_masked = masked;
        if (!m_masked) {
            clearMask();
            return;
        }
        const QRect shape(QPoint(margin, margin), surface->size());
        const QRegion ring = QRegion(rect()).subtracted(KitShapes::solidInterior(shape, m_lift.radius()));
        if (ring.isEmpty())
            clearMask();
        else
            setMask(ring);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const SurfaceLift::Style style = m_lift.currentStyle();
        if (style.shadow.alpha() == 0 || !m_lift.surface())
            return;
        const QRect shape(QPoint(margin, margin), m_lift.surface()->size());
        // A change inside an opaque surface (a new figure on a card) repaints what lies under it too; the
        // surface hides all of the shadow there.
        const auto* surface = dynamic_cast<const KitSurface*>(m_lift.surface());
        // A fill made see-through (or solid) since the mask was set: the surface repaints itself all over
        // then, which reaches the corners left to this layer.
        if ((surface && surface->coversInterior()) != m_masked) {
            reshape();
            update();
        }
        if (surface && surface->coversInterior() &&
            event->region().subtracted(KitShapes::solidInterior(shape, m_lift.radius())).isEmpty())
            return;
        QPainter painter(this);
        KitShadowPainter::paint(painter, shape.translated(style.offset.toPoint()), m_lift.radius(),
                                style.blur, style.shadow,
                                surface && surface->coversInterior()
                                    ? KitShapes::solidInterior(shape, m_lift.radius())
                                    : QRegion());
    }

private:
    struct Shape {
        QSize size;
        int margin = 0;
        qreal radius = -1;
        bool masked = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    const SurfaceLift& m_lift;
    bool m_masked = false;
    std::optional<Shape> m_shape;
};

class OutlineLayer final : public QWidget {
public:
    OutlineLayer(const SurfaceLift& lift, QWidget* parent)
        : QWidget(parent)
        , m_lift(lift) {
        makeDecorative(this);
    }

    // Laid over the whole surface, it would be repainted with every child; the hairline lies along the
    // edge, and only that band is left to Qt to repaint.
    void reshape() {
        const int band = bandFor(m_lift.currentStyle().outlineWidth);
        const Shape shape{size(), m_lift.radius(), band};
        if (std::exchange(m_shape, shape) == shape)
            return;
        const QRegion edge = QRegion(rect()).subtracted(KitShapes::solidInterior(rect(), m_lift.radius(), band));
        if (edge.isEmpty())
            clearMask();
        else
            setMask(edge);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const SurfaceLift::Style style = m_lift.currentStyle();
        if (style.outline.alpha() == 0 || style.outlineWidth <= 0)
            return;
        const int band = bandFor(style.outlineWidth);
        if (event->region().subtracted(KitShapes::solidInterior(rect(), m_lift.radius(), band)).isEmpty())
            return;
        QPainter painter(this);
        KitOutlinePainter::paint(painter, rect(), m_lift.radius(), style.outlineWidth, style.outline);
    }

private:
    static int bandFor(qreal width) {
        return static_cast<int>(std::ceil(std::isfinite(width) && width > 0 ? width : 0)) + 1;
    }

    struct Shape {
        QSize size;
        qreal radius = -1;
        int band = 0;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    const SurfaceLift& m_lift;
    std::optional<Shape> m_shape;
};

} // namespace

SurfaceLift::SurfaceLift(QWidget* surface, qreal radius)
    : QObject(surface)
    , m_surface(surface)
    , m_radius(saneRadius(radius)) {
    m_outlineLayer = new OutlineLayer(*this, surface);
    m_outlineLayer->setGeometry(surface->rect());
    m_outlineLayer->raise();
    m_outlineLayer->show();
    surface->installEventFilter(this);
    // No placing yet: the subclass that says how the lift looks is not built until this returns. The
    // surface's first show, move or resize places the layers.
    if (QWidget* parent = surface->parentWidget())
        m_shadowLayer = new ShadowLayer(*this, parent);
}

SurfaceLift::~SurfaceLift() {
    delete m_shadowLayer.data();
}

void SurfaceLift::setRadius(qreal radius) {
    m_radius = saneRadius(radius);
    m_outlineLayer->update();
    place();
}

SurfaceLift::Style SurfaceLift::currentStyle() const {
    return style(KitEnvironment::appearance(m_surface));
}

bool SurfaceLift::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_surface)
        return false;
    switch (event->type()) {
    case QEvent::ParentChange:
        adoptParent();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // A surface hidden before its window is first shown gets no Hide event, only this one; its shadow
    // would otherwise be drawn at whatever place the surface last had, as a band across the page.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        place();
        break;
    case QEvent::ChildAdded:
        m_outlineLayer->raise();
        break;
    default:
        if (event->type() == KitEnvironment::changeEventType())
            place();
        break;
    }
    return false;
}

void SurfaceLift::adoptParent() {
    QWidget* parent = m_surface->parentWidget();
    if (!parent) {
        delete m_shadowLayer.data();
        return;
    }
    if (!m_shadowLayer)
        m_shadowLayer = new ShadowLayer(*this, parent);
    else if (m_shadowLayer->parentWidget() != parent)
        m_shadowLayer->setParent(parent);
    place();
}

void SurfaceLift::place() {
    m_outlineLayer->setGeometry(m_surface->rect());
    static_cast<OutlineLayer*>(m_outlineLayer)->reshape();
    m_outlineLayer->raise();
    if (!m_shadowLayer)
        return;
    auto* layer = static_cast<ShadowLayer*>(m_shadowLayer.data());
    layer->margin = shadowMargin(currentStyle());
    layer->setGeometry(
        m_surface->geometry().adjusted(-layer->margin, -layer->margin, layer->margin, layer->margin));
    layer->reshape();
    layer->stackUnder(m_surface);
    layer->setVisible(m_surface->isVisibleTo(m_surface->parentWidget()));
    layer->update();
}

} // namespace talvorn
