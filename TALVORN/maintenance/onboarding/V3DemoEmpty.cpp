#include "TALVORN/maintenance/onboarding/V3DemoEmpty.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Shadow.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The scene's backdrop: the gradient in a rounded rectangle, the scene on top.
class Thumbnail final : public QWidget {
public:
    Thumbnail(QList<QColor> colors, QPointF anchor, QWidget* scene)
        : m_colors(std::move(colors))
        , m_anchor(anchor) {
        setFixedSize(V3DemoEmpty::thumbnailSize);
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        if (scene)
            stack->addWidget(scene);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        const QPointF start(area.width() * m_anchor.x(), area.height() * m_anchor.y());
        const QPointF end(area.width() - start.x(), area.height() - start.y());
        QLinearGradient gradient(start, start == end ? QPointF(start.x(), area.height()) : end);
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            gradient.setColorAt(m_colors.size() == 1 ? 0 : qreal(i) / qreal(m_colors.size() - 1), m_colors[i]);
        QPainterPath shape;
        shape.addRoundedRect(area, 12, 12);
        painter.fillPath(shape, gradient);
    }

private:
    QList<QColor> m_colors;
    QPointF m_anchor;
};

} // namespace

V3DemoEmpty::V3DemoEmpty(QList<QColor> colors, QPointF anchor, const QString& text, QWidget* scene, QWidget* action,
                         QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_scene(scene)
    , m_action(action) {
    auto* thumbnail = new Thumbnail(std::move(colors), anchor, scene);
    m_text = new KitText(text, KitFont::make(14, QFont::Normal), KitSystemColors::secondaryLabel());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(16);
    row->addWidget(thumbnail, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    if (action)
        row->addWidget(action, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new V2Shadow(this, cornerRadius);
}

} // namespace talvorn
