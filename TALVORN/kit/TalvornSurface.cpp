/*
 * Assembles a titled card: a symbol and heading in one row, the caller's content below, all
 * wrapped in one card that fills the widget. The tint is not stored but looked up through
 * tintWithin() whenever it is needed, with the constructor's colour as the fallback; the symbol
 * does this in its own paint event. fitCards() is separate from construction and works on surfaces
 * already placed under an owner, so it has to run again when the width or the content changes.
 */
#include "TALVORN/kit/TalvornSurface.h"

#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The symbol square of the title row, tinted by the surface around it whenever it paints, so a surface
// moved to another page takes that page's colour at once.
class SurfaceSymbol final : public QWidget {
public:
    static constexpr int side = 26;

    SurfaceSymbol(const QString& symbol, const AdaptiveColor& color)
        : m_symbol(symbol)
        , m_color(color) {
        setObjectName(QStringLiteral("surfaceSymbol"));
        setFixedSize(side, side);
        // Clicks on the symbol reach the title row beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor tint =
            TalvornSurface::tintWithin(this, m_color).resolve(KitEnvironment::appearance(this));
        QColor fill = tint;
        // The square takes 0.15 of the tint's own alpha, so an opaque tint gives 0.15 and a
        // half-transparent one 0.075, while the symbol on top keeps the full tint.
        fill.setAlphaF(tint.alphaF() * 0.15);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitShapes::fillInBands(painter, KitShapes::continuousRoundedRect(QRectF(rect()), 8), fill);
        KitSymbols::paint(painter, QRectF(rect()), m_symbol, KitSymbols::sideForFont(12), tint);
    }

private:
    QString m_symbol;
    AdaptiveColor m_color;
};

} // namespace

TalvornSurface::TalvornSurface(const QString& title, const QString& symbol, const AdaptiveColor& color,
                               QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_content(content)
    , m_title(new KitText(title, V3Palette::heading(), KitSystemColors::label()))
    , m_symbol(new SurfaceSymbol(symbol, color)) {
    setObjectName(QStringLiteral("talvornSurface"));
    m_title->setHeading(true);
    // Created without a parent, as are the row and the texts; adding them to the layouts gives
    // them one, and `content` then belongs to `inner` and is deleted with it.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto* titleRow = new QWidget;
    titleRow->setAccessibleName(title);
    auto* row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    // The title has the only stretch in the row, so it takes the width left beside the fixed
    // symbol.
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addWidget(titleRow);
    column->addWidget(m_content);
    m_card = new DSCard(inner, padding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
}

AdaptiveColor TalvornSurface::tint() const {
    return tintWithin(this, m_color);
}

void TalvornSurface::fitCards(QWidget& owner, int width, bool nested) {
    // Without `nested`, only surfaces whose parent is `owner` itself are found, not those inside
    // an intermediate container.
    const auto surfaces =
        owner.findChildren<TalvornSurface*>(nested ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly);
    for (TalvornSurface* surface : surfaces) {
        QWidget* card = surface->card();
        // A card without a layout counts as -1, and a height that is not positive leaves its
        // minimum untouched. Otherwise the old minimum is replaced, so a wider `width` can lower
        // it again. The same `width` is used for every card found, so it should be the width they
        // really get.
        if (const int height = card->layout() ? card->layout()->totalHeightForWidth(width) : -1; height > 0)
            card->setMinimumHeight(height);
    }
}

AdaptiveColor TalvornSurface::tintWithin(const QWidget* widget, const AdaptiveColor& color) {
    const std::optional<DSCategory> category = KitEnvironment::pageCategory(widget);
    // `color` matters only where the lookup finds no category.
    return category ? category->tint() : color;
}

} // namespace talvorn
