/*
 * Wraps a tile's own view in a card and, where the tile has a page that exists, adds an open
 * button in the corner. The tools supply the rows, findRow() picks one, and the constructor calls
 * its make function to get the face. page() alone decides where a tile leads. The button lies
 * outside the layout, so resizeEvent() has to place it.
 */
#include "TALVORN/shell/tiles/ControlTileView.h"


#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/tiles/TileHeader.h"
#include "TALVORN/shell/tiles/TileSymbolButton.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <vector>

namespace talvorn {

std::span<const ControlTileView::Row> ControlTileView::rows() {
    // Gathered on the first call and kept for the life of the program, so the span and the
    // pointers findRow() takes from it stay valid.
    static const std::vector<Row> rows = gatherToolRows(&ToolRegistration::tiles);
    return rows;
}

const ControlTileView::Row* ControlTileView::findRow(std::span<const Row> rows, ControlTile tile) {
    for (const Row& row : rows) {
        if (row.tile == tile)
            return &row;
    }
    return nullptr;
}

// Says only where a tile would lead; the constructor checks separately that the page exists. The
// switch has no default, so a compiler that warns about unhandled enum values can point out a new
// tile. Capture and windows also name a module within their destination.
std::optional<ControlTileView::Page> ControlTileView::page(ControlTile tile) {
    using T = ControlTile;
    using D = TalvornDestination;
    switch (tile) {
    case T::keepAwake:
        return Page{D::keepAwake, std::nullopt};
    case T::microphone:
    case T::sound:
        return Page{D::sound, std::nullopt};
    case T::capture:
        return Page{D::capture, TalvornModule::screenshots};
    case T::clipboard:
        return Page{D::clipboard, std::nullopt};
    case T::battery:
        return Page{D::battery, std::nullopt};
    case T::system:
        return Page{D::system, std::nullopt};
    case T::shelf:
        return Page{D::shelf, std::nullopt};
    case T::windows:
        return Page{D::windows, TalvornModule::windows};
    case T::displays:
        return Page{D::displays, std::nullopt};
    case T::aiUsage:
        return Page{D::aiUsage, std::nullopt};
    case T::cleanPaste:
        return Page{D::cleanPaste, std::nullopt};
    case T::wallpaper:
        return Page{D::wallpapers, std::nullopt};
    case T::dictation:
        return Page{D::dictation, std::nullopt};
    case T::todo:
        return Page{D::todo, std::nullopt};
    case T::timer:
        return Page{D::timer, std::nullopt};
    case T::quickToggles:
        return std::nullopt;
    }
    return std::nullopt;
}

ControlTileView::ControlTileView(AppModel& model, const Row& row, bool compact, OpenAction onOpen,
                                 QWidget* parent)
    : QWidget(parent)
    , m_tile(row.tile)
    , m_face(row.make(model, compact)) {
    setObjectName(QStringLiteral("tile-%1").arg(controlTileName(m_tile)));
    setAccessibleName(controlTileTitle(m_tile));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The card fills its cell, with the tile's rows from its top leading corner.
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_face);
    column->addStretch(1);
    auto* card = new DSCard(rows, padding);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // An empty alignment lets the rows widget fill the card; the stretch below the face then takes
    // the spare height and keeps the face at the top.
    card->layout()->setAlignment(rows, Qt::Alignment());
    layout->addWidget(card);
    // A page that has not landed yet is not offered.
    const std::optional<Page> target = page(m_tile);
    if (target && hasDestinationPage(target->destination)) {
        const QString label = QStringLiteral("Open ") + controlTileTitle(m_tile);
        m_open = new TileSymbolButton(QStringLiteral("chevron.right"), 11, KitSystemColors::tertiaryLabel(),
                                      std::nullopt, QSize(20, 20), label, this);
        // Holds its own copies of the page and the action, because it is connected up to twice and
        // outlives the constructor. An empty action makes a click do nothing.
        const auto open = [target = *target, onOpen = std::move(onOpen)] {
            if (onOpen)
                onOpen(target.destination, target.module);
        };
        connect(m_open, &QAbstractButton::clicked, this, open);
        // A tile that is one button (battery, system) opens its page from a click anywhere on it.
        if (auto* whole = qobject_cast<QAbstractButton*>(m_face))
            connect(whole, &QAbstractButton::clicked, this, open);
    }
    // A card without its open button gives the header's title that room ("Quick Toggles").
    for (TileHeader* header : m_face->findChildren<TileHeader*>())
        header->setOpenButtonRoom(m_open != nullptr);
}

void ControlTileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_open) {
        // Keeps the button one padding in from the top right: in a tile 200 wide, a button 20 wide
        // sits at x 170, y 10. Raising it keeps it above the card, which covers the same area.
        m_open->move(width() - padding - m_open->width(), padding);
        m_open->raise();
    }
}

} // namespace talvorn
