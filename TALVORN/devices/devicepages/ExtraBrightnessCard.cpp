/*
 * Builds a card that shows the controller's brightness level and passes the user's changes back to
 * it. The card stores no level of its own: the switch and slider call the controller, its changed
 * signal runs refresh(), and refresh() copies the controller's state into the widgets. Setting a
 * widget from code could look like user input, so both ways back to the controller are guarded.
 */
#include "TALVORN/devices/devicepages/ExtraBrightnessCard.h"

#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/displays/ExtraBrightnessController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace talvorn {

ExtraBrightnessCard::ExtraBrightnessCard(ExtraBrightnessController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("extraBrightnessCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    QWidget* texts = DevicePageLayout::column(2);
    texts->layout()->addWidget(new KitText(QStringLiteral("Extra brightness"), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
    texts->layout()->addWidget(new KitText(
        QStringLiteral("Brighter than the keys allow, using the screen's HDR headroom. Uses more power and warms the "
                       "screen. Off at 20 % battery and when TALVORN quits."),
        KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    top->addWidget(texts, 1);
    m_switch = new KitSwitch;
    m_switch->setAccessibleName(QStringLiteral("Extra brightness"));
    // refresh() also fires this through setChecked(); the value then equals active(), so nothing
    // is sent back. Switching on keeps a stored level above switchOnLevel and raises a lower one
    // to it.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (on == m_controller.active())
            return;
        if (on)
            m_controller.setLevel(std::max(m_controller.level(), ExtraBrightnessController::switchOnLevel));
        else
            m_controller.turnOff();
    });
    top->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(top);
    m_levelRow = new QWidget;
    auto* levelRow = new QHBoxLayout(m_levelRow);
    levelRow->setContentsMargins(0, 0, 0, 0);
    levelRow->setSpacing(12);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("extraBrightnessLevel"));
    m_slider->setRange(100, 250);
    // Connected after setRange(), which lifts the slider from its default 0 to 100 and would
    // otherwise send 1.0 to the controller during construction.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { m_controller.setLevel(value / 100.0); });
    m_percent = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::label());
    m_percent->setFixedWidth(48);
    levelRow->addWidget(m_slider, 1);
    levelRow->addWidget(m_percent);
    column->addWidget(m_levelRow);
    m_note = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_note->setObjectName(QStringLiteral("extraBrightnessNote"));
    column->addWidget(m_note);
    connect(&controller, &ExtraBrightnessController::changed, this, &ExtraBrightnessCard::refresh);
    refresh();
}

QString ExtraBrightnessCard::percentText(double level) {
    // A level of 1.256 gives 125.6, which rounds to "126 %"; the integer cast keeps decimals out
    // of the text.
    return QStringLiteral("%1 %").arg(qint64(std::round(level * 100)));
}

void ExtraBrightnessCard::refresh() {
    m_switch->setChecked(m_controller.active());
    {
        // Without the block, a level of 1.404 would move the slider to 140 and come back to the
        // controller as 1.4.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::round(m_controller.level() * 100)));
    }
    m_percent->setText(percentText(m_controller.level()));
    m_levelRow->setEnabled(m_controller.active());
    m_note->setVisible(m_controller.note().has_value());
    m_note->setText(m_controller.note().value_or(QString()));
}

} // namespace talvorn
