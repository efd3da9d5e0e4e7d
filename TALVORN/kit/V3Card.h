#pragma once

#include "TALVORN/kit/KitSurface.h"

class QVBoxLayout;

namespace talvorn {

// The plain container of page sections: its content stacked (leading, 8 points apart) and inset by the
// caller's padding, on the surface colour in a rectangle of radius 18 with V2Shadow. It takes all the
// space it is offered, content at the top-leading corner; where height is unlimited (a scrolling
// column) it is as tall as its content. No border of its own, no state.
class V3Card final : public KitSurface {
public:
    static constexpr qreal cornerRadius = 18;
    static constexpr int spacing = 8;

    explicit V3Card(qreal padding, QWidget* parent = nullptr);

    // Appends to the card's stack; the card takes over the widget.
    void addContent(QWidget* content);
    QVBoxLayout* contentLayout() const { return m_stack; }

private:
    QVBoxLayout* m_stack;
};

} // namespace talvorn
