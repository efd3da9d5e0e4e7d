#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/V3Step.h"

#include <QList>

class QWidget;

namespace talvorn {

class V3Card;

// A numbered sequence of steps in a card: a grid of equal cells (at least 170 points wide, 12 apart, at
// most one column per step), each with the step's icon on a tinted tile carrying its number in a badge,
// its title and its sentence. Each cell reads as one element combining title and sentence.
class V3Steps final {
public:
    static constexpr qreal minimumColumnWidth = 170;
    static constexpr qreal spacing = 12;
    static constexpr qreal padding = 16;

    V3Steps() = delete;

    // The card; its content is one widget laid out by an EqualGrid, one cell per step in order.
    static V3Card* make(const QList<V3Step>& steps, const AdaptiveColor& tint, QWidget* parent = nullptr);
    // The badge of the step at `position` (counted from 0): the position plus one.
    static QString badgeText(int position);
};

} // namespace talvorn
