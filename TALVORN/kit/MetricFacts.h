#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QWidget>

class QGridLayout;

namespace talvorn {

// One labelled value of a fact list; a list never repeats a label.
using MetricFact = QPair<QString, QString>;

// A list of facts as a grid of small tiles, at least 140 points per column; nothing at all when the
// list is empty. Cells are kept by label and updated in place.
class MetricFacts final : public QWidget {
    Q_OBJECT
public:
    explicit MetricFacts(QWidget* parent = nullptr);
    void setFacts(const QList<MetricFact>& facts);
    const QList<MetricFact>& facts() const { return m_facts; }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QList<MetricFact> m_facts;
    QMap<QString, QWidget*> m_cells;
    QGridLayout* m_grid;
    int m_columns = 2;
};

} // namespace talvorn
