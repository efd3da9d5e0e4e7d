/*
 * Lays out the hint panel's content, a header line above a grid of cells. The constructor does all
 * of it: it sets the dark appearance, builds the cells to learn the widest, settles how many
 * columns fit, then gives the cells one common width and places them row by row. The entries are
 * not changed afterwards; ArrangeHintService creates a new view for each showing.
 */
#include "TALVORN/windows/hints/ArrangeHintView.h"

#include "TALVORN/kit/DSGlass.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/hints/ArrangeHintCell.h"
#include "platform/appearance/Appearance.h"
#include "platform/x11/Compositing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

class HeaderSymbol final : public QWidget {
public:
    HeaderSymbol() {
        // The cast drops a fraction and the 2 extra points make up for it, so the symbol is not
        // clipped: a side of 14.4 would give a 16-point widget.
        setFixedSize(int(KitSymbols::sideForFont(12)) + 2, int(KitSymbols::sideForFont(12)) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitSymbols::paint(painter, QRectF(rect()), u"macwindow.on.rectangle", KitSymbols::sideForFont(12),
                          KitSystemColors::label().resolve(KitEnvironment::appearance(this)));
    }
};

} // namespace

int ArrangeHintView::columnCount(qsizetype entries) {
    return entries == 0 ? 1 : int(std::min<qsizetype>(entries, 4));
}

// Drops columns until margins, cells and gaps fit. Four cells of 230 need 28 + 920 + 24 = 972, too
// much for 960; three need 28 + 690 + 16 = 734 and stay. The result never falls below 1, since it
// is the divisor when the cells are placed.
int ArrangeHintView::columnCount(qsizetype entries, int cellWidth, int availableWidth) {
    int columns = columnCount(entries);
    while (columns > 1 && 2 * margin + columns * cellWidth + (columns - 1) * columnSpacing > availableWidth)
        --columns;
    return columns;
}

ArrangeHintView::ArrangeHintView(const QList<ArrangeHintService::Entry>& entries, int availableWidth,
                                 QWidget* parent)
    : QWidget(parent)
    , m_columns(columnCount(entries.size())) {
    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    // The glass's own opaque form, as with reduced transparency.
    dark.reduceTransparency = !platform::compositorRunning();
    // The compositor is asked once per view, so a change between two showings is picked up by the
    // next one.
    KitEnvironment::setAppearance(this, dark);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Window shortcuts"));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(10);
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new HeaderSymbol, 0, Qt::AlignVCenter);
    auto* title = new KitText(QStringLiteral("Arrange the front window"),
                              KitFont::make(12.5, QFont::DemiBold), KitSystemColors::label());
    title->setMaxLines(1);
    header->addWidget(title, 0, Qt::AlignVCenter);
    // The layout's own spacing of 6 plus these 10 keep the title and the advice at least 16 points
    // apart.
    header->addSpacing(16 - 6);
    header->addStretch(1);
    auto* advice = new KitText(QStringLiteral("Keep holding and press a key"),
                               KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    advice->setMaxLines(1);
    header->addWidget(advice, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(rowSpacing);
    // Every column as wide as the widest cell, so the grid stays even and no title is cut.
    int width = columnWidth;
    QList<ArrangeHintCell*> cells;
    for (const ArrangeHintService::Entry& entry : entries) {
        cells.append(new ArrangeHintCell(entry));
        // Each cell fixes its size in its constructor, so width() is valid before any layout has
        // run.
        width = std::max(width, cells.last()->width());
    }
    m_columns = columnCount(entries.size(), width, availableWidth);
    // A single column wider than the area gives way: its titles are cut rather than the panel.
    width = std::max(1, std::min(width, availableWidth - 2 * margin));
    for (qsizetype index = 0; index < cells.size(); ++index) {
        cells[index]->setFixedWidth(width);
        // Fills row by row: with three columns, index 5 lands in row 1, column 2.
        grid->addWidget(cells[index], int(index / m_columns), int(index % m_columns), Qt::AlignLeft);
        m_cells.append(cells[index]);
    }
    // With no entries the single empty column still keeps this width.
    for (int column = 0; column < m_columns; ++column)
        grid->setColumnMinimumWidth(column, width);
    stack->addLayout(grid);
}

void ArrangeHintView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DSGlass::paintHint(painter, QRectF(rect()), cornerRadius, KitEnvironment::appearance(this));
}

} // namespace talvorn
