#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>

namespace talvorn {

class DSCard;
class KitText;

// A titled card of a tool page: a title row (the symbol on a faintly tinted rounded square, then the
// title as a heading) above the caller's content, on the kit's card. The tint is the category colour of
// the page that shows it; only where no page category is set does the caller's colour apply.
class TalvornSurface final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int padding = 16;

    // Takes over `content`.
    TalvornSurface(const QString& title, const QString& symbol, const AdaptiveColor& color, QWidget* content,
                   QWidget* parent = nullptr);

    // The colour the title row is drawn in, where the surface stands now.
    AdaptiveColor tint() const;
    // The tint a surface standing in `widget` takes: the page category's, else `color`.
    static AdaptiveColor tintWithin(const QWidget* widget, const AdaptiveColor& color);
    // The kit's card grows no taller than its size hint, which counts wrapped text as one line: gives
    // each surface's card below `owner` (direct children only, unless `nested`) the height its content
    // needs at `width`. Call again after a resize.
    static void fitCards(QWidget& owner, int width, bool nested = false);

    QWidget* content() const { return m_content; }
    KitText* title() const { return m_title; }
    QWidget* titleSymbol() const { return m_symbol; }
    DSCard* card() const { return m_card; }

private:
    AdaptiveColor m_color;
    QWidget* m_content;
    KitText* m_title;
    QWidget* m_symbol;
    DSCard* m_card;
};

} // namespace talvorn
