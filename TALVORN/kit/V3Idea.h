#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace talvorn {

class KitText;

// A clickable suggestion card: an icon on a tinted circle, a pill naming the action (a plus and the
// button title), the title on one line and a wrapping sentence, content at the top. While the pointer is
// over it the 1.5-point tinted border fades in and the pill fills with the tint (over 0.12 s, at once
// with reduce motion). It fills the width and height it is offered, so cards of one grid row are equally
// tall. Emits clicked(); reads as "<title>, <text>" with the button title as its hint.
class V3Idea final : public QAbstractButton {
public:
    static constexpr qreal cornerRadius = 16;
    static constexpr int padding = 12;
    static constexpr qreal borderWidth = 1.5;
    static constexpr int hoverDurationMs = 120;

    V3Idea(const QString& symbol, const QString& title, const QString& text, const AdaptiveColor& tint,
           const QString& button, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    // Sets the hover state as the pointer would.
    void setHovering(bool hovering);
    // 0 plain … 1 hovered, as drawn now.
    qreal hoverProgress() const { return m_progress; }
    QString buttonTitle() const { return m_button; }
    KitText* titleView() const { return m_title; }
    KitText* textView() const { return m_text; }
    QWidget* pill() const { return m_pill; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QString m_button;
    AdaptiveColor m_tint;
    KitText* m_title;
    KitText* m_text;
    QWidget* m_pill;
    bool m_hovering = false;
    qreal m_progress = 0;
    QVariantAnimation m_animation;
};

} // namespace talvorn
