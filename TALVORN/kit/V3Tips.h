#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace talvorn {

class V3Card;

// Short tips in a card: a grid of at most two columns (at least 240 points wide, 12 apart), each tip an
// icon in `tint` in a 20-point column (so the icons line up) and a wrapping sentence. A tip is identified
// by its sentence: the sentences of one list are distinct.
class V3Tips final {
public:
    // (symbol, sentence)
    using Tip = QPair<QString, QString>;

    static constexpr qreal minimumColumnWidth = 240;
    static constexpr qreal spacing = 12;
    static constexpr int maximumColumns = 2;
    static constexpr qreal padding = 16;

    V3Tips() = delete;

    // The card; its content is one widget laid out by an EqualGrid, one cell per tip in order.
    static V3Card* make(const QList<Tip>& tips, const AdaptiveColor& tint, QWidget* parent = nullptr);
};

} // namespace talvorn
