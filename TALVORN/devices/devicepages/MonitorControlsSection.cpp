/*
 * Shows a column of monitor cards whose sliders write back through the controller. The constructor
 * makes the fixed parts once: header, card holder, empty text and message line. Each `changed`
 * signal then runs refresh(), which drops the cards and builds them again from the controller's
 * state. Input goes the other way: a released slider or a pressed button calls the controller, and
 * the display follows when it signals. No monitor values are stored here.
 */
#include "TALVORN/devices/devicepages/MonitorControlsSection.h"

#include "TALVORN/devices/displays/ExternalDisplayController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

namespace talvorn {

MonitorControlsSection::MonitorControlsSection(ExternalDisplayController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("monitorControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new KitText(QStringLiteral("Monitor controls"), KitFont::make(17, QFont::Bold),
                                  KitSystemColors::label()));
    header->addStretch();
    m_lookAgain = new KitBorderedButton(QStringLiteral("Look Again"), KitBorderedButton::Size::small);
    connect(m_lookAgain, &QAbstractButton::clicked, this, [this] { m_controller.lookAgain(); });
    header->addWidget(m_lookAgain);
    column->addLayout(header);
    auto* cards = new QWidget;
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(12);
    column->addWidget(cards);
    m_empty = new KitText(
        QStringLiteral("No external monitor answers over DDC/CI. Monitors on HDMI, DisplayPort or DVI "
                       "show up here when their control channel is reachable."),
        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    column->addWidget(m_empty);
    m_message = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    column->addWidget(m_message);
    // Connected only once all widgets exist, because refresh() uses every one of them without a
    // null test. The direct call below draws the state the controller already has, without waiting
    // for a signal.
    connect(&m_controller, &ExternalDisplayController::changed, this, &MonitorControlsSection::refresh);
    refresh();
}

void MonitorControlsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // std::exchange returns the old flag and sets it in one step, so the first show looks for
    // monitors and later shows, such as coming back to the page, don't.
    if (!std::exchange(m_looked, true))
        m_controller.lookAgain();
}

void MonitorControlsSection::refresh() {
    m_lookAgain->setText(m_controller.isScanning() ? QStringLiteral("Looking…")
                                                   : QStringLiteral("Look Again"));
    m_lookAgain->setEnabled(!m_controller.isScanning());
    emptyLayout(m_cards);
    for (const std::shared_ptr<ExternalMonitor>& monitor : m_controller.monitors()) {
        // value() gives a default State for a monitor that has no entry, so the lookup needs no
        // test of its own.
        const ExternalDisplayController::State state = m_controller.states().value(monitor->id());
        auto* card = new V3Card(16);
        card->setObjectName(QStringLiteral("monitor-%1").arg(monitor->id()));
        card->addContent(
            new KitText(monitor->name(), KitFont::make(15, QFont::DemiBold), KitSystemColors::label()));
        if (!state.reachable)
            card->addContent(new KitText(
                QStringLiteral("This monitor doesn't answer over DDC/CI. Turn DDC/CI on in its own menu."),
                KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
        for (const Ddc::Control control : ExternalDisplayController::shownControls) {
            // A slider needs a positive maximum: a maximum of 100 gives the range 0 to 100, while
            // 0 would leave nothing to drag, so that control gets no row.
            if (!state.maxima.contains(control) || state.maxima.value(control) <= 0)
                continue;
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            auto* label = new KitText(Ddc::controlName(control), KitFont::make(12, QFont::Normal),
                                      KitSystemColors::label());
            label->setFixedWidth(90);
            row->addWidget(label);
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(QStringLiteral("slider-%1").arg(int(control)));
            slider->setAccessibleName(Ddc::controlName(control));
            slider->setRange(0, state.maxima.value(control));
            // Setting the value here sends nothing to the monitor, since sliderReleased comes only
            // from the user letting go of the handle.
            slider->setValue(state.values.value(control));
            slider->setEnabled(!m_controller.isBusy(monitor->id()));
            // Copied for the handler, which runs long after this loop's `monitor` is gone.
            const QString id = monitor->id();
            connect(slider, &QSlider::sliderReleased, this,
                    [this, slider, id, control] { m_controller.setValue(id, control, slider->value()); });
            row->addWidget(slider, 1);
            card->addContent(line);
        }
        m_cards->addWidget(card);
    }
    // Held back during a scan, so the text doesn't deny monitors that are still being looked for.
    m_empty->setVisible(m_controller.monitors().isEmpty() && !m_controller.isScanning());
    m_message->setText(m_controller.message().value_or(QString()));
    m_message->setVisible(m_controller.message().has_value());
}

} // namespace talvorn
