#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

// Nine cells in three rows that pick one of nine positions, row by row from the top left. A click writes
// the cell's index through `write`; a selection outside 0 to 8 marks no cell.
class CapturePositionPicker final : public QWidget {
    Q_OBJECT

public:
    CapturePositionPicker(qint64 selection, const QStringList& names, std::function<void(qint64)> write,
                          QWidget* parent = nullptr);

    void setSelection(qint64 selection);
    qint64 selection() const { return m_selection; }
    const QList<QAbstractButton*>& cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_selection;
    std::function<void(qint64)> m_write;
    QList<QAbstractButton*> m_cells;
};

} // namespace talvorn
