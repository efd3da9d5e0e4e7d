#pragma once

#include "TALVORN/kit/KitSurface.h"
#include "TALVORN/maintenance/onboarding/SceneThumb.h"

namespace talvorn {

class KitText;

// The empty state of a tool that is off: a thumbnail of the tool at work beside the explanation and
// the caller's action. Surface colour, radius 18, 16 points of padding, V2Shadow.
class V3DemoEmpty final : public KitSurface {
public:
    static constexpr qreal cornerRadius = 18;
    static constexpr int padding = 16;
    static constexpr QSizeF thumbSize{216, 136};

    // Takes over `scene` and `action` (which may be null).
    V3DemoEmpty(QList<QColor> colors, SceneThumb::Anchor anchor, const QString& text, std::unique_ptr<TourScene> scene,
                QWidget* action, QWidget* parent = nullptr);

    SceneThumb* thumb() const { return m_thumb; }
    KitText* textView() const { return m_text; }
    QWidget* action() const { return m_action; }

private:
    SceneThumb* m_thumb;
    KitText* m_text;
    QWidget* m_action;
};

} // namespace talvorn
