/*
 * Builds a card that shows a guide's steps as a grid of cells. make() creates the card and the
 * grid, and has makeCell() turn each step into a row: a painted marker with the symbol and number
 * on the left, title and sentence on the right. The marker is larger than its icon to leave room
 * for the badge, and the cell's spacing and margins are reduced or shifted by the same badgeShift
 * to make up for it.
 */
#include "TALVORN/kit/V3Steps.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int iconSide = 42;
constexpr int badgeSide = 18;
// The badge sits 6 points right of and above the icon's top-trailing corner; Qt paints nothing outside a
// widget, so the marker is that much larger and the icon sits 6 points down in it.
constexpr int badgeShift = 6;

class StepMarker final : public QWidget {
public:
    StepMarker(const QString& symbol, const QString& badge, const AdaptiveColor& tint, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_badge(badge)
        , m_tint(tint) {
        // The marker is decoration only; pointer events go through to the widgets beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(iconSide + badgeShift, iconSide + badgeShift);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(0, badgeShift, iconSide, iconSide);
        painter.fillPath(KitShapes::continuousRoundedRect(icon, 12),
                         m_tint.withOpacity(0.13).resolve(appearance));
        KitSymbols::paint(painter, icon, m_symbol, KitSymbols::sideForFont(17), m_tint.resolve(appearance));

        // Flush with the widget's top-right corner: the left edge is at 42 + 6 − 18 = 30, so the
        // badge spans 30 to 48 across and 0 to 18 down.
        const QRectF badge(iconSide + badgeShift - badgeSide, 0, badgeSide, badgeSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tint.resolve(appearance));
        painter.drawEllipse(badge);
        painter.setFont(KitFont::cached(10, QFont::Bold));
        painter.setPen(V3Palette::white().resolve(appearance));
        painter.drawText(badge, Qt::AlignCenter, m_badge);
    }

private:
    QString m_symbol;
    QString m_badge;
    AdaptiveColor m_tint;
};

// The cell comes back without a parent; make() passes it straight to the grid's layout.
QWidget* makeCell(const V3Step& step, int position, const AdaptiveColor& tint) {
    auto* cell = new QWidget;
    cell->setObjectName(step.id());
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    // The marker already has 6 empty points to the right of its icon, so 6 more give a visible gap
    // of 12 between icon and texts.
    row->setSpacing(12 - badgeShift);
    row->addWidget(new StepMarker(step.symbol, V3Steps::badgeText(position), tint, cell), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    // The icon starts badgeShift points down in the marker; the same top margin brings the title
    // level with the icon's upper edge.
    texts->setContentsMargins(0, badgeShift, 0, 0);
    texts->setSpacing(2);
    auto* title =
        new KitText(step.title, KitFont::make(13.5, QFont::DemiBold), KitSystemColors::label(), cell);
    auto* text = new KitText(step.text, V3Palette::caption(), KitSystemColors::secondaryLabel(), cell);
    texts->addWidget(title);
    texts->addWidget(text);
    // Takes up spare height in a cell taller than its texts, so that title and sentence stay
    // together at the top.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    cell->setAccessibleName(step.title + QStringLiteral(", ") + step.text);
    return cell;
}

} // namespace

QString V3Steps::badgeText(int position) {
    // Written with the default locale's digits. Widening comes before the addition, so even the
    // largest int position does not overflow.
    return QLocale().toString(static_cast<qlonglong>(position) + 1);
}

V3Card* V3Steps::make(const QList<V3Step>& steps, const AdaptiveColor& tint, QWidget* parent) {
    auto* card = new V3Card(padding, parent);
    auto* grid = new QWidget(card);
    // One column per step at most, but never fewer than one, so an empty list still gives the grid
    // a usable column count.
    auto* layout = new EqualGrid(minimumColumnWidth, spacing,
                                 static_cast<int>(std::max<qsizetype>(1, steps.size())), grid);
    for (qsizetype i = 0; i < steps.size(); ++i)
        layout->addWidget(makeCell(steps[i], static_cast<int>(i), tint));
    card->addContent(grid);
    return card;
}

} // namespace talvorn
