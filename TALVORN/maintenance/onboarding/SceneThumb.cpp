/*
 * Paints a tour scene, scaled to the thumbnail's width, over a gradient and a soft light inside a
 * rounded clip. Show and hide events tell the scene when it may move, and its changed signal
 * schedules the repaint in which paintEvent() has it draw itself. The widget owns the scene, which
 * must not be null.
 */
#include "TALVORN/maintenance/onboarding/SceneThumb.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "platform/appearance/Appearance.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace talvorn {

SceneThumb::SceneThumb(QList<QColor> colors, Anchor anchor, QSizeF size, qreal cornerRadius,
                       std::unique_ptr<TourScene> scene, QWidget* parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
    , m_anchor(anchor)
    , m_size(size)
    , m_cornerRadius(cornerRadius)
    , m_scene(std::move(scene)) {
    setFixedSize(m_size.toSize());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A picture of the tool, not part of the page's reading order.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
    setFocusPolicy(Qt::NoFocus);
    connect(m_scene.get(), &TourScene::changed, this, qOverload<>(&QWidget::update));
}

SceneThumb::~SceneThumb() = default;

bool SceneThumb::reduceMotion() const { return KitEnvironment::appearance(this).reduceMotion; }

void SceneThumb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_scene->setShown(true, reduceMotion());
}

void SceneThumb::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_scene->setShown(false, reduceMotion());
}

void SceneThumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, m_size.width(), m_size.height());
    const QPainterPath shape = KitShapes::continuousRoundedRect(frame, m_cornerRadius);
    painter.setClipPath(shape);

    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    // Spreads the stops evenly: two colours sit at 0 and 1, three at 0, 0.5 and 1. A single colour
    // is set apart because it would divide 0 by 0.
    for (qsizetype index = 0; index < m_colors.size(); ++index)
        gradient.setColorAt(m_colors.size() == 1 ? 0 : double(index) / double(m_colors.size() - 1), m_colors[index]);
    painter.fillRect(frame, gradient);
    QRadialGradient light(frame.topLeft(), 220);
    // The light is at full strength up to 10 from the corner and fades to nothing at 220.
    light.setColorAt(10.0 / 220, QColor(255, 255, 255, 71));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(frame, light);

    // As wide as the thumbnail; centred, or with its top at the thumbnail's top.
    const double scale = m_size.width() / TourScene::drawn.width();
    const double scaledHeight = TourScene::drawn.height() * scale;
    // A 201 by 120 thumbnail halves the scene to 191 tall: centred, its top lies at (120 - 191) /
    // 2 = -35.5, and the clip cuts both ends.
    const double top = m_anchor == Anchor::top ? 0 : (m_size.height() - scaledHeight) / 2;
    painter.save();
    painter.translate(0, top);
    painter.scale(scale, scale);
    m_scene->paint(painter, reduceMotion());
    painter.restore();

    // The border is drawn unclipped, and the half-point inset keeps its 1-point line inside the
    // widget.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 56), 1));
    painter.drawPath(KitShapes::continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius));
}

} // namespace talvorn
