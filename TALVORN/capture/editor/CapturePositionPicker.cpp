/*
 * Draws a three by three grid of buttons over a rounded panel and reports which one is clicked.
 * The picker holds the selection and its cells read it while painting, so both the checked states
 * and the drawn circles follow setSelection. A click updates the selection first and then calls
 * the stored function, while setSelection called from outside only changes what is shown.
 */
#include "TALVORN/capture/editor/CapturePositionPicker.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace talvorn {
namespace {

class Cell final : public QAbstractButton {
public:
    Cell(CapturePositionPicker& picker, qint64 index)
        : m_picker(picker)
        , m_index(index) {
        setMinimumWidth(10);
        setFixedHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = m_picker.selection() == m_index;
        const auto appearance = KitEnvironment::appearance(this);
        const QColor colour = (chosen ? KitSystemColors::accent() : KitSystemColors::secondaryLabel()).resolve(appearance);
        KitSymbols::paint(painter, QRectF(rect()), chosen ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"),
                          std::min<qreal>(width(), height()), colour);
    }

private:
    CapturePositionPicker& m_picker;
    qint64 m_index;
};

} // namespace

CapturePositionPicker::CapturePositionPicker(qint64 selection, const QStringList& names,
                                             std::function<void(qint64)> write, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_write(std::move(write)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(4);
    for (qint64 index = 0; index < 9; ++index) {
        auto* cell = new Cell(*this, index);
        // Past the end of the list this gives an empty string, so a short list of names is no
        // error.
        const QString name = names.value(static_cast<int>(index));
        cell->setToolTip(name);
        cell->setAccessibleName(name);
        cell->setCheckable(true);
        cell->setChecked(index == selection);
        connect(cell, &QAbstractButton::clicked, this, [this, index] {
            // A click toggles a checkable button before `clicked` is emitted, so a second click on
            // the chosen cell unchecks it; setSelection checks it again before the write.
            setSelection(index);
            if (m_write)
                m_write(index);
        });
        // Index 5 lands in row 1, column 2.
        grid->addWidget(cell, static_cast<int>(index / 3), static_cast<int>(index % 3));
        m_cells.append(cell);
    }
}

void CapturePositionPicker::setSelection(qint64 selection) {
    m_selection = selection;
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setChecked(i == selection);
        // Cells paint from the picker's selection, so each is asked to repaint even when its
        // checked state stays the same.
        m_cells[i]->update();
    }
}

void CapturePositionPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(back, KitSystemColors::secondaryLabel().withOpacity(0.08).resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
