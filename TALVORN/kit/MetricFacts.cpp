/*
 * Shows labelled values as tiles in a grid that reflows with the width. setFacts matches new facts
 * to existing tiles by label, updates those in place, makes or discards the rest, and calls
 * arrange only when the labels or their order differ. resizeEvent calls arrange too, when another
 * number of columns fits. Both paths place tiles from m_facts and m_cells, so these two must agree
 * before arrange runs.
 */
#include "TALVORN/kit/MetricFacts.h"

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// One fact: its label over its value on a faint rounded tile.
class FactCell final : public QWidget {
public:
    FactCell(const QString& label, const QString& value) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(9, 6, 9, 6);
        layout->setSpacing(1);
        m_label = new KitText(label, KitFont::make(10.5, QFont::Medium), KitSystemColors::secondaryLabel());
        m_label->setMaxLines(1);
        m_value = new FittingText(value, KitFont::make(13, QFont::DemiBold, KitFont::Design::rounded),
                                  KitSystemColors::label(), 1, 0.7);
        layout->addWidget(m_label);
        layout->addWidget(m_value);
        setAccessibleName(label + QStringLiteral(", ") + value);
        // The same 140 that resizeEvent counts columns with; change both together, or the grid
        // picks more columns than its tiles can fit.
        setMinimumWidth(140);
    }
    // Rebuilds the accessible name along with the text, so that a screen reader does not keep the
    // old value. An equal value returns early and costs no layout or repaint.
    void setValue(const QString& value) {
        if (m_value->text() == value)
            return;
        m_value->setText(value);
        setAccessibleName(m_label->text() + QStringLiteral(", ") + value);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
        fill.setAlphaF(0.045);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill);
    }

private:
    KitText* m_label;
    FittingText* m_value;
};

} // namespace

MetricFacts::MetricFacts(QWidget* parent) : QWidget(parent) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(6);
    setVisible(false);
}

void MetricFacts::setFacts(const QList<MetricFact>& facts) {
    if (facts == m_facts)
        return;
    QMap<QString, QWidget*> kept;
    for (const MetricFact& fact : facts) {
        // take() removes the tile from m_cells and gives null for an unknown label, so what
        // remains after the loop is the tiles whose labels are gone. The cast relies on m_cells
        // holding nothing but FactCells.
        auto* cell = static_cast<FactCell*>(m_cells.take(fact.first));
        if (cell)
            cell->setValue(fact.second);
        else
            cell = new FactCell(fact.first, fact.second);
        kept.insert(fact.first, cell);
    }
    for (QWidget* each : std::as_const(m_cells))
        discardLater(each);
    m_cells = kept;
    // New values alone keep the grid: placing the cells again would lay the whole page out every second.
    const auto labelsOf = [](const QList<MetricFact>& list) {
        QStringList labels;
        for (const MetricFact& fact : list)
            labels.append(fact.first);
        return labels;
    };
    // Compared before m_facts is overwritten, or the lists would always match. The order counts
    // too: the same labels in another order are placed again. A new label makes this false, and
    // arrange then gives its still parentless tile a parent.
    const bool sameCells = labelsOf(facts) == labelsOf(m_facts);
    m_facts = facts;
    if (!sameCells)
        arrange();
    setVisible(!facts.isEmpty());
}

void MetricFacts::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Columns of 140 with gaps of 6 between them need 146n - 6, so one gap is added to the width
    // before dividing: 286 gives 292 / 146 = 2 columns, 285 gives 1. A narrower widget still gets
    // one column, which keeps arrange from dividing by zero.
    const int columns = std::max(1, (width() + 6) / (140 + 6));
    if (columns != m_columns) {
        m_columns = columns;
        arrange();
    }
}

void MetricFacts::arrange() {
    // Deletes only the layout items; the tiles stay children of this widget and are added again
    // below. With 3 columns, the fact at index 4 goes to row 1, column 1.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    for (qsizetype i = 0; i < m_facts.size(); ++i)
        m_grid->addWidget(m_cells.value(m_facts[i].first), int(i / m_columns), int(i % m_columns));
    for (int column = 0; column < m_columns; ++column)
        m_grid->setColumnStretch(column, 1);
}

} // namespace talvorn
