/*
 * Lays out the layout palette and links each cell and chip to the choice it stands for. The
 * constructor registers every item through addItem(), which records the pair in m_items and
 * forwards clicks to the callback. Hover signals go to pointerEntered() and pointerLeft(), which
 * keep one shared hovered choice; refreshHover() then derives the header text and the highlight of
 * all items from it. Items are matched by choice, so each choice should appear once in the
 * palette.
 */
#include "TALVORN/windows/extras/WindowPaletteView.h"

#include "TALVORN/kit/DSGlass.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/extras/MiniScreen.h"
#include "TALVORN/windows/extras/WindowPaletteChip.h"
#include "platform/appearance/Appearance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using A = WindowArrangement;

// One chip before it is built: text is painted on it, while label becomes its accessible name.
struct ChipRow {
    const char* text;
    const char* symbol;
    WindowPaletteChoice choice;
    const char* label;
};

} // namespace

// The position in this table is the position in the grid. The constructor's loops use the literal
// bounds 3 and 5, so they must change along with the table's size.
const std::array<std::array<WindowArrangement, 5>, 3>& WindowPaletteView::layoutRows() {
    static const std::array<std::array<WindowArrangement, 5>, 3> rows{{
        {A::leftHalf, A::rightHalf, A::topHalf, A::bottomHalf, A::maximize},
        {A::leftThird, A::centerThird, A::rightThird, A::leftTwoThirds, A::rightTwoThirds},
        {A::topLeftQuarter, A::topRightQuarter, A::bottomLeftQuarter, A::bottomRightQuarter, A::center},
    }};
    return rows;
}

// Rectangles are x, y, width and height with y growing downwards, so bottomHalf starts at y 0.5.
// rightThird starts at 2/3 and is 1/3 wide, ending at 1; center leaves 0.2 free on the left and
// right and 0.15 above and below.
QRectF WindowPaletteView::region(WindowArrangement arrangement) {
    constexpr double third = 1.0 / 3.0;
    constexpr double twoThirds = 2.0 / 3.0;
    switch (arrangement) {
    case A::leftHalf:
        return {0, 0, 0.5, 1};
    case A::rightHalf:
        return {0.5, 0, 0.5, 1};
    case A::topHalf:
        return {0, 0, 1, 0.5};
    case A::bottomHalf:
        return {0, 0.5, 1, 0.5};
    case A::leftThird:
        return {0, 0, third, 1};
    case A::centerThird:
        return {third, 0, third, 1};
    case A::rightThird:
        return {twoThirds, 0, third, 1};
    case A::leftTwoThirds:
        return {0, 0, twoThirds, 1};
    case A::rightTwoThirds:
        return {third, 0, twoThirds, 1};
    case A::topLeftQuarter:
        return {0, 0, 0.5, 0.5};
    case A::topRightQuarter:
        return {0.5, 0, 0.5, 0.5};
    case A::bottomLeftQuarter:
        return {0, 0.5, 0.5, 0.5};
    case A::bottomRightQuarter:
        return {0.5, 0.5, 0.5, 0.5};
    case A::center:
        return {0.2, 0.15, 0.6, 0.7};
    // Reached by maximize, which has a grid cell, and by arrangements such as nextDisplay and
    // restore, which appear only as chips.
    default:
        return {0, 0, 1, 1};
    }
}

WindowPaletteView::WindowPaletteView(const QString& appName, bool multipleDisplays, Choose choose,
                                     QWidget* parent)
    : QWidget(parent)
    , m_appName(appName)
    , m_choose(std::move(choose))
    , m_header(new KitText(appName, KitFont::make(11, QFont::DemiBold), KitSystemColors::secondaryLabel())) {
    // With a padding of 10 on both sides, 242 of the 262 remain for the header, the grid and the
    // chips.
    setFixedWidth(fixedWidth);
    // Leaves the corners outside the rounded shape see-through; paintEvent() fills only the shape.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Window layouts"));
    m_header->setMaxLines(1);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    stack->addWidget(m_header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(gridSpacing);
    grid->setVerticalSpacing(gridSpacing);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            const WindowArrangement arrangement = layoutRows()[row][column];
            auto* cell = new MiniScreen(region(arrangement));
            cell->setAccessibleName(arrangementTitle(arrangement));
            grid->addWidget(cell, row, column, Qt::AlignCenter);
            m_cells.append(cell);
            addItem(cell, WindowPaletteChoice::arrange(arrangement));
            // The arrangement is captured by value because the signal arrives long after the loop
            // has ended.
            connect(cell, &MiniScreen::hoverChanged, this, [this, arrangement](bool inside) {
                inside ? pointerEntered(WindowPaletteChoice::arrange(arrangement))
                       : pointerLeft(WindowPaletteChoice::arrange(arrangement));
            });
        }
    }
    // The grid keeps its own width (five cells and four gaps) at the leading edge.
    auto* gridRow = new QHBoxLayout;
    gridRow->addLayout(grid);
    gridRow->addStretch(1);
    stack->addLayout(gridRow);
    stack->addWidget(new KitDivider);

    std::vector<ChipRow> rows{
        {"Tuck", "arrow.left.to.line", WindowPaletteChoice::tuck(TuckEdge::left), "Tuck Away Left"},
        {"Tuck", "arrow.right.to.line", WindowPaletteChoice::tuck(TuckEdge::right), "Tuck Away Right"},
    };
    // "Next" makes sense only with another display to move to. It goes in before "Undo", which
    // stays last, so the row has three or four chips.
    if (multipleDisplays)
        rows.push_back(
            {"Next", "display.2", WindowPaletteChoice::arrange(A::nextDisplay), "Move to Next Display"});
    rows.push_back(
        {"Undo", "arrow.uturn.backward", WindowPaletteChoice::arrange(A::restore), "Restore Previous Frame"});
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(gridSpacing);
    for (const ChipRow& row : rows) {
        auto* chip = new WindowPaletteChip(QString::fromUtf8(row.text), QString::fromLatin1(row.symbol),
                                           QString::fromUtf8(row.label));
        chipRow->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
        addItem(chip, row.choice);
        // The handler captures this copy, since the rows vector is gone once the constructor
        // returns.
        const WindowPaletteChoice choice = row.choice;
        connect(chip, &WindowPaletteChip::hoverChanged, this,
                [this, choice](bool inside) { inside ? pointerEntered(choice) : pointerLeft(choice); });
    }
    chipRow->addStretch(1);
    stack->addLayout(chipRow);
}

// The item must be a QAbstractButton, as the static_cast does not check it. An empty callback is
// allowed: the click is then ignored, where calling an empty std::function would throw.
void WindowPaletteView::addItem(QWidget* item, const WindowPaletteChoice& choice) {
    m_items.append({item, choice});
    auto* button = static_cast<QAbstractButton*>(item);
    connect(button, &QAbstractButton::clicked, this, [this, choice] {
        if (m_choose)
            m_choose(choice);
    });
}

// Compares by address, so a widget that was not registered here, or null, gives no choice.
std::optional<WindowPaletteChoice> WindowPaletteView::choiceOf(const QWidget* item) const {
    for (const auto& [widget, choice] : m_items) {
        if (widget == item)
            return choice;
    }
    return std::nullopt;
}

QString WindowPaletteView::headerText() const {
    return m_hovered ? m_hovered->title() : m_appName;
}

void WindowPaletteView::pointerEntered(const WindowPaletteChoice& choice) {
    m_hovered = choice;
    refreshHover();
}

void WindowPaletteView::pointerLeft(const WindowPaletteChoice& choice) {
    // If the pointer moves from A to B and B's enter arrives first, the hovered choice is already
    // B when A's leave comes in; the comparison fails and B stays lit. In the other order A is
    // cleared first and B is set afterwards.
    if (m_hovered == choice) {
        m_hovered.reset();
        refreshHover();
    }
}

void WindowPaletteView::refreshHover() {
    m_header->setText(headerText());
    // A cell lights up only for its own arrangement and a chip only for its own choice: the "Next" and
    // "Undo" chips carry arrangements that have no cell.
    for (const auto& [widget, choice] : m_items) {
        // An empty optional equals no choice, so after a reset this is false for each item and the
        // previous highlight goes out.
        const bool hovered = m_hovered == choice;
        if (auto* cell = qobject_cast<MiniScreen*>(widget))
            cell->setHighlighted(hovered);
        else if (auto* chip = qobject_cast<WindowPaletteChip*>(widget))
            chip->setHoverTinted(hovered);
    }
}

// The fill comes first so that the outline lies on top of it. Both take their colours from the
// current appearance at each paint.
void WindowPaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QRectF area(rect());
    painter.fillPath(KitShapes::continuousRoundedRect(area, cornerRadius),
                     DSGlass::styleFor(appearance).fill);
    QColor outline = KitSystemColors::label().resolve(appearance);
    // An opaque label colour becomes an outline at 0.08 alpha; a translucent one is thinned
    // further.
    outline.setAlphaF(outline.alphaF() * 0.08);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(KitShapes::strokeWithin(area, cornerRadius, 1));
}

} // namespace talvorn
