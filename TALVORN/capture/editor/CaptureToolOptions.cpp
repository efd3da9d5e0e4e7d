/*
 * Puts five option controls together from the kit's slider, segmented control and stepper and from
 * two self-painted button classes. On an edit, a lambda brings the displayed text or check marks
 * up to date first and then calls the caller's function, so that function finds the control
 * already showing the new choice. In the palette, the crop grid and the step counter, the setter
 * changes the display without calling back. The palette and the grid set the check marks for all
 * their buttons, since the buttons know nothing of each other.
 */
#include "TALVORN/capture/editor/CaptureToolOptions.h"

#include "TALVORN/kit/HapticSlider.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QColorDialog>
#include <QConicalGradient>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {
namespace {

// Paints its fixed ink, else the fill last given by setFill, else a rainbow. Only the custom well,
// built without an ink, gets as far as the last two, so setFill on a palette swatch changes
// nothing visible.
class InkSwatch final : public QAbstractButton {
public:
    InkSwatch(std::optional<ScreenshotInk> ink) : m_ink(std::move(ink)) {
        setFixedSize(34, 34);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        const QString name = m_ink ? m_ink->name : QStringLiteral("Custom colour");
        setToolTip(m_ink ? name : QStringLiteral("Pick any colour"));
        setAccessibleName(name);
    }
    void setFill(const std::optional<ScreenshotInk>& fill) {
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        const QRectF circle(6, 6, 22, 22);
        if (m_ink) {
            painter.setBrush(m_ink->color());
            if (ToolInkPalette::isLight(*m_ink)) {
                QColor outline = KitSystemColors::label().resolve(appearance);
                outline.setAlphaF(0.25f);
                painter.setPen(QPen(outline, 1));
            } else {
                painter.setPen(Qt::NoPen);
            }
        } else if (m_fill) {
            painter.setBrush(m_fill->color());
            painter.setPen(Qt::NoPen);
        } else {
            // A Qt conical gradient starts at the given angle, here twelve o'clock, and runs
            // counter-clockwise. The seven stops sit at sixths, so cyan, with i = 3, falls at 0.5
            // opposite the start, and red stands at both 0 and 1 to close the circle without a
            // seam.
            QConicalGradient rainbow(circle.center(), 90);
            const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(128, 0, 255), Qt::red};
            for (int i = 0; i < 7; ++i)
                rainbow.setColorAt(i / 6.0, stops[i]);
            painter.setBrush(rainbow);
            painter.setPen(Qt::NoPen);
        }
        painter.drawEllipse(circle);
        if (isChecked()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(KitSystemColors::accent().resolve(appearance), 2.5));
            // The ring runs from 2 to 32, and half of its 2.5 pen takes it to 0.75 and 33.25, just
            // inside the 34 pixel button. A larger offset or pen would be clipped.
            painter.drawEllipse(circle.adjusted(-4, -4, 4, 4));
        }
    }

private:
    std::optional<ScreenshotInk> m_ink;
    std::optional<ScreenshotInk> m_fill;
};

class CropButton final : public QAbstractButton {
public:
    explicit CropButton(const QString& label) {
        setText(label);
        setCheckable(true);
        setMinimumWidth(10);
        setFixedHeight(26);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        QPainterPath face;
        face.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(face, isChecked() ? KitSystemColors::accent().resolve(appearance)
                                           : KitSystemColors::secondaryLabel().withOpacity(0.12).resolve(appearance));
        painter.setFont(KitFont::make(12, QFont::Medium));
        painter.setPen(isChecked() ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// ---- value row ----

double ToolValueRow::stepFor(double lower, double upper) { return upper - lower > 20 ? 5 : 1; }

// Both tests are strict: -50 to 50 gives 0, while 0 to 100 gives none, because zero is already an
// end there.
std::optional<double> ToolValueRow::neutralFor(double lower, double upper) {
    if (lower < 0 && upper > 0)
        return 0.0;
    return std::nullopt;
}

// The text function must be callable, as it is used here and on later changes; write may be empty.
// m_text has to stay declared before m_value, whose first text is made with it. A range from 0 to
// 20 keeps step 1, while 0 to 100 gets step 5.
ToolValueRow::ToolValueRow(const QString& title, double value, double lower, double upper,
                           std::function<QString(double)> text, std::function<void(double)> write, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_value(new KitText(m_text(value), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_slider(new HapticSlider(value, {lower, upper}, stepFor(lower, upper), neutralFor(lower, upper), [] {})) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addWidget(new KitText(title, KitFont::make(12, QFont::DemiBold), KitSystemColors::secondaryLabel()));
    row->addStretch(1);
    row->addWidget(m_value);
    column->addLayout(row);
    column->addWidget(m_slider);
    m_slider->setAccessibleName(title);
    connect(m_slider, &HapticSlider::valueEdited, this, [this, write = std::move(write)](double v) {
        m_value->setText(m_text(v));
        if (write)
            write(v);
    });
}

void ToolValueRow::setValue(double value) {
    m_slider->setValue(value);
    m_value->setText(m_text(value));
}

QString ToolValueRow::valueText() const { return m_value->text(); }

// ---- option picker ----

ToolOptionPicker::ToolOptionPicker(const QString& title, const QStringList& labels, int current,
                                   std::function<void(int)> choose, QWidget* parent)
    : QWidget(parent), m_control(new KitSegmentedControl(labels)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_control);
    m_control->setAccessibleName(title);
    // A negative index, which make passes when no option equals the current value, leaves the
    // control's own initial choice. The signal is connected only afterwards, so setting the start
    // index does not reach choose.
    if (current >= 0)
        m_control->setCurrentIndex(current);
    connect(m_control, &KitSegmentedControl::currentIndexChanged, this, [choose = std::move(choose)](int index) {
        if (choose)
            choose(index);
    });
}

// ---- ink palette ----

bool ToolInkPalette::isLight(const ScreenshotInk& ink) {
    // With components from 0 to 1, pure green gives 0.587 and counts as light, while pure red
    // gives 0.299 and does not. A sum of exactly 0.5 is not light.
    return 0.299 * ink.red + 0.587 * ink.green + 0.114 * ink.blue > 0.5;
}

ToolInkPalette::ToolInkPalette(const QList<ScreenshotInk>& palette, const ScreenshotInk& current, bool custom,
                               std::function<void(const ScreenshotInk&)> write, QWidget* parent)
    : QWidget(parent), m_palette(palette), m_ink(current), m_write(std::move(write)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(7 - 8);
    int index = 0;
    for (const ScreenshotInk& ink : palette) {
        auto* swatch = new InkSwatch(ink);
        // Qt has already toggled the button when clicked arrives, so a click on the chosen swatch
        // would leave it unchecked; setInk puts the marks right before m_write runs.
        connect(swatch, &QAbstractButton::clicked, this, [this, ink] {
            setInk(ink);
            if (m_write)
                m_write(ink);
        });
        // Seven swatches to a row: index 9 lands in row 1, column 2. The order of m_swatches must
        // match m_palette, because setInk pairs them by position.
        grid->addWidget(swatch, index / 7, index % 7);
        m_swatches.append(swatch);
        ++index;
    }
    if (custom) {
        auto* well = new InkSwatch(std::nullopt);
        connect(well, &QAbstractButton::clicked, this, [this] {
            const QColor picked = QColorDialog::getColor(m_ink.color(), this, QStringLiteral("Custom colour"));
            if (picked.isValid())
                pickCustom(picked);
        });
        grid->addWidget(well, index / 7, index % 7);
        m_custom = well;
    }
    // Comes last because it marks the swatches and the well, which must exist by then.
    setInk(current);
}

void ToolInkPalette::pickCustom(const QColor& color) {
    const ScreenshotInk ink = ScreenshotInk::fromColor(color);
    setInk(ink);
    if (m_write)
        m_write(ink);
}

// An ink found in the palette checks its swatch and turns the well back to the rainbow; any other
// ink checks and fills the well. Without a well, such an ink leaves nothing checked. Equal palette
// entries are all checked together.
void ToolInkPalette::setInk(const ScreenshotInk& ink) {
    m_ink = ink;
    bool inPalette = false;
    for (int i = 0; i < m_swatches.size(); ++i) {
        const bool selected = m_palette[i] == ink;
        inPalette = inPalette || selected;
        m_swatches[i]->setChecked(selected);
        m_swatches[i]->update();
    }
    if (m_custom) {
        m_custom->setChecked(!inPalette);
        static_cast<InkSwatch*>(m_custom)->setFill(inPalette ? std::nullopt : std::optional(ink));
    }
}

// ---- crop grid ----

ToolCropGrid::ToolCropGrid(qint64 current, std::function<void(qint64)> write, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const auto& rows = CaptureEditorStyle::cropAspects();
    for (qint64 i = 0; i < static_cast<qint64>(rows.size()); ++i) {
        auto* button = new CropButton(QString::fromUtf8(rows[static_cast<size_t>(i)].label));
        // As in the palette, setCurrent undoes Qt's own toggle, so clicking the checked button
        // keeps it checked.
        connect(button, &QAbstractButton::clicked, this, [this, i, write] {
            setCurrent(i);
            if (write)
                write(i);
        });
        grid->addWidget(button, static_cast<int>(i / 3), static_cast<int>(i % 3));
        m_buttons.append(button);
    }
    setCurrent(current);
}

// A row outside the table, such as -1, leaves all the buttons unchecked.
void ToolCropGrid::setCurrent(qint64 row) {
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == row);
}

// ---- step counter ----

ToolStepCounter::ToolStepCounter(int next, std::function<void(int)> write, QWidget* parent)
    : QWidget(parent)
    , m_stepper(new KitStepper(1, 99, 1, next))
    , m_restart(new KitBorderedButton(QStringLiteral("Start Again at 1"), KitBorderedButton::Size::small))
    , m_write(std::move(write)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_stepper);
    row->addWidget(m_restart);
    row->addStretch(1);
    m_stepper->setAccessibleName(QStringLiteral("Next step"));
    connect(m_stepper, &KitStepper::valueChanged, this, [this](int value) {
        m_restart->setEnabled(value != 1);
        if (m_write)
            m_write(value);
    });
    connect(m_restart, &QAbstractButton::clicked, this, [this] { m_stepper->setValue(1); });
    m_restart->setEnabled(m_stepper->value() != 1);
}

void ToolStepCounter::setNext(int next) {
    // Keeps a value set from outside from being written back to the caller. The blocked handler
    // also enables the restart button, so that is done by hand below, from the stepper's own
    // value.
    const QSignalBlocker quiet(m_stepper);
    m_stepper->setValue(next);
    m_restart->setEnabled(m_stepper->value() != 1);
}

} // namespace talvorn
