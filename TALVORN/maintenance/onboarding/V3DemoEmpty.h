#pragma once

#include "TALVORN/kit/KitSurface.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

namespace talvorn {

class KitText;

// What a page shows in place of its content while its feature is off: a card (padding 16) with a
// small thumbnail that draws `scene` on a gradient of `colors` running from `anchor` (a unit point of
// the thumbnail, (0.5, 0) for the top), the explanation in the secondary style, and the caller's
// action. Takes over `scene` and `action` (the action may be null).
class V3DemoEmpty final : public KitSurface {
public:
    static constexpr qreal cornerRadius = 18;
    static constexpr int padding = 16;
    static constexpr QSize thumbnailSize{132, 76};

    V3DemoEmpty(QList<QColor> colors, QPointF anchor, const QString& text, QWidget* scene, QWidget* action,
                QWidget* parent = nullptr);

    QWidget* scene() const { return m_scene; }
    KitText* textView() const { return m_text; }
    QWidget* action() const { return m_action; }

private:
    QWidget* m_scene;
    KitText* m_text;
    QWidget* m_action;
};

} // namespace talvorn
