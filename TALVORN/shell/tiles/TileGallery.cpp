/*
 * Offers the hidden tiles as cards, or a line of text when none is hidden. The constructor builds
 * everything from the list it is given, and a click passes the card's tile to the add callback.
 * The click itself leaves the cards as they are.
 */
#include "TALVORN/shell/tiles/TileGallery.h"

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Idea.h"

#include <QVBoxLayout>

namespace talvorn {

TileGallery::TileGallery(const QList<ControlTile>& hidden, qreal minimum, const QString& emptyText,
                         std::function<void(ControlTile)> add, QWidget* parent)
    : QWidget(parent)
    , m_hidden(hidden) {
    setObjectName(QStringLiteral("tileGallery"));
    // Returns before the grid is made, so the text is the only content and m_cards gets no
    // entries.
    if (m_hidden.isEmpty()) {
        m_empty = new KitText(emptyText, KitFont::make(emptyTextPixels, QFont::Normal),
                              KitSystemColors::secondaryLabel());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_empty);
        return;
    }
    auto* grid = new EqualGrid(minimum, spacing, mostColumns, this);
    grid->setContentsMargins(0, 0, 0, 0);
    // as_const keeps the loop from detaching the list, which would copy it if its data is shared.
    for (ControlTile tile : std::as_const(m_hidden)) {
        auto* card = new V3Idea(controlTileSymbol(tile), controlTileTitle(tile), controlTileSubtitle(tile),
                                tint(tile), QStringLiteral("Add"));
        card->setObjectName(QStringLiteral("galleryCard-%1").arg(controlTileName(tile)));
        // Each card keeps its own copy of the callback, since the parameter ends with the
        // constructor.
        connect(card, &V3Idea::clicked, this, [add, tile] {
            if (add)
                add(tile);
        });
        grid->addWidget(card);
        m_cards.append(card);
    }
}

const AdaptiveColor& TileGallery::tint(ControlTile tile) {
    using T = ControlTile;
    // There is no default case, so a compiler that checks enum switches can report a tile left
    // out.
    switch (tile) {
    case T::keepAwake:
    case T::battery:
    case T::system:
        return DSCategory(DSCategory::power).tint();
    case T::capture:
    case T::clipboard:
    case T::windows:
    case T::cleanPaste:
    case T::dictation:
    case T::todo:
    case T::timer:
        return DSCategory(DSCategory::work).tint();
    case T::microphone:
    case T::sound:
    case T::displays:
    case T::wallpaper:
    case T::quickToggles:
        return DSCategory(DSCategory::devices).tint();
    case T::shelf:
        return DSCategory(DSCategory::files).tint();
    case T::aiUsage:
        return DSCategory(DSCategory::automation).tint();
    }
    // Reached by a value without a case, which then gets the work colour.
    return DSCategory(DSCategory::work).tint();
}

} // namespace talvorn
