/*
 * Draws the charging card by building its content anew from the controller and the battery facts
 * instead of updating widgets in place. The controller's changed signal, setFacts and
 * setDischargeGroupExpanded all lead to rebuild, which lays out status, notes and profiles and
 * calls addServiceControls for the buttons. Clicks go the other way, as calls on the controller.
 * The profile, rule and cycle views are made once and carried from the old content to the new, so
 * they must be taken out before the old content is retired.
 */
#include "TALVORN/power/chargepages/BatteryChargingView.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/chargepages/BatteryChargeCycleView.h"
#include "TALVORN/power/chargepages/BatteryChargeProfilesView.h"
#include "TALVORN/power/chargepages/BatteryChargeRulesView.h"
#include "TALVORN/power/chargepages/ChargeDisclosure.h"
#include "TALVORN/power/chargepages/ChargePageParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace talvorn {

namespace Parts = ChargePageParts;
using Operation = ChargeRequest::Operation;
using Status = ServiceRegistration::Status;

namespace {

const AdaptiveColor& mint() {
    static const AdaptiveColor color = AdaptiveColor::fixed(QColor(0x00, 0xc7, 0xbe));
    return color;
}

// The layout makes the row the parent of its buttons, so they go when the row goes. Callers leave
// out a button they don't have instead of passing null, which is why the install and repair rows
// choose between two lists.
QWidget* buttonRow(std::initializer_list<QWidget*> items) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget* item : items)
        line->addWidget(item, 0, Qt::AlignVCenter);
    line->addStretch();
    return row;
}

} // namespace

// Members are initialised in the order the header declares them, so m_body has to stay declared
// before m_column and the three views built on it. The closing rebuild draws the first content, as
// changed only reports later changes.
BatteryChargingView::BatteryChargingView(ChargeControlController& controller, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_body(new QWidget),
      m_column(new QVBoxLayout(m_body)),
      m_profiles(new BatteryChargeProfilesView(controller, m_body)),
      m_rules(new BatteryChargeRulesView(controller, m_body)),
      m_cycle(new BatteryChargeCycleView(controller, m_body)) {
    setObjectName(QStringLiteral("batteryCharging"));
    m_column->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_surface = new TalvornSurface(QStringLiteral("Charging Control"), QStringLiteral("powerplug"), mint(), m_body);
    // The card's height follows its wrapped texts at the width it is given, not its one-line size hint.
    m_surface->card()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    frame->addWidget(m_surface);
    connect(&m_controller, &ChargeControlController::changed, this, &BatteryChargingView::rebuild);
    rebuild();
}

BatteryChargingView::~BatteryChargingView() = default;

// Equal facts return early, so a repeated reading doesn't redraw the card. The cycle view gets its
// competitors here because rebuild moves that view without passing them on.
void BatteryChargingView::setFacts(const Facts& facts) {
    if (m_facts == facts)
        return;
    m_facts = facts;
    m_cycle->setCompetitors(facts.competitors);
    rebuild();
}

// No pointer to the group is kept, so the card is redrawn and the new group is made with the flag.
// A click on the group's title only stores the flag, as the group has already opened or closed
// itself.
void BatteryChargingView::setDischargeGroupExpanded(bool expanded) {
    if (m_dischargeExpanded == expanded)
        return;
    m_dischargeExpanded = expanded;
    rebuild();
}

bool BatteryChargingView::eligible() const { return m_controller.compatibility() == ChargeCompatibility::eligible; }

// Required by the controls that begin something: install, both checks, start, top up and the cycle
// view. Return to System, refresh and removal ask only that no request is in progress, so they
// still work with monitoring paused.
bool BatteryChargingView::ready() const { return m_facts.monitoringEnabled && eligible(); }

// A running profile's own figures come first, then the selected profile with the edited limit.
// With neither, the text falls back to 55% and 40 °C.
QString BatteryChargingView::thresholdsText(const ChargeControlController& controller) {
    int resume = 55;
    int temperature = 40;
    if (const auto& active = controller.activeProfile()) {
        resume = active->resumeBelow;
        temperature = active->maximumTemperature;
    } else if (const auto selected = controller.selectedProfile()) {
        // For a profile of 80% that resumes at 70% the gap is 10, so an edited limit of 60% gives
        // 50%. A gap of 15 under a limit of 20% would give 5, which the floor raises to 10.
        const ChargeProfile& p = selected->configuration;
        // The resume level that starting sends: the edited limit less the profile's own gap.
        resume = std::max(10, controller.limit() - (p.limit - p.resumeBelow));
        temperature = p.maximumTemperature;
    }
    // The temperature at which charging resumes is worked out here as 3 °C below the pause
    // temperature, so 40 gives 37.
    return QStringLiteral("Charging resumes at or below %1%. Temperature protection pauses charging at %2 \u00B0C and "
                          "resumes at %3 \u00B0C. Top Up ends at full, on cancellation, when unplugged, or after four "
                          "hours. Quit, sleep, and disconnecting the app release control.")
        .arg(resume)
        .arg(temperature)
        .arg(temperature - 3);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored, and send nothing. Neither does a show without an enabled service.
void BatteryChargingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the card comes on screen it asks Quorvel for its current state, once.
    if (!event->spontaneous() && m_controller.serviceStatus() == Status::enabled)
        m_controller.send(Operation::status);
}

// Whatever the widgets made here hold is lost at the next call, so state that must last belongs in
// members. The old content is deleted later, not at once, since a click on one of its own buttons
// may have led here.
void BatteryChargingView::rebuild() {
    // Deleting a widget deletes its children, so a view left in the old content would go with it
    // and its member would dangle. A view that isn't placed again stays hidden in m_body, as the
    // cycle view does without an enabled service.
    for (QWidget* kept : std::initializer_list<QWidget*>{m_profiles, m_rules, m_cycle}) {
        kept->hide();
        kept->setParent(m_body);
    }
    Parts::retire(m_content);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const bool isEligible = eligible();
    const bool enabledService = m_controller.serviceStatus() == Status::enabled;
    const bool active = m_controller.state() == QStringLiteral("active");
    const bool failed = m_controller.state() == QStringLiteral("error");
    const QString status = m_controller.status();
    const auto compatibility = ChargeCompatibilityText::sentence(m_controller.compatibility());

    const bool statusShown = isEligible || enabledService || failed;
    if (statusShown)
        column->addWidget(Parts::symbolLine(failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("bolt.shield"),
                                            status, QStringLiteral("charging.status"), this));
    if (isEligible && !m_facts.monitoringEnabled)
        column->addWidget(Parts::symbolLine(QStringLiteral("pause.circle"),
                                            QStringLiteral("Monitoring is paused. Enable Battery while your computer is awake "
                                                           "before starting charging control."),
                                            QStringLiteral("monitoringNote"), this));
    if (!isEligible) {
        // The controller's status can be the same sentence as the compatibility text, and the
        // comparison keeps it from appearing twice. If the status line isn't shown, the sentence
        // appears whatever the status says.
        if (compatibility && !(statusShown && status == *compatibility))
            column->addWidget(Parts::symbolLine(QStringLiteral("info.circle"), *compatibility,
                                                QStringLiteral("charging.compatibility"), this));
        column->addWidget(Parts::caption(QStringLiteral("For the system's own charging options, open the desktop's power "
                                                        "settings."),
                                         QStringLiteral("systemChargingNote")));
    }

    if (isEligible) {
        column->addWidget(m_profiles);
        column->addWidget(m_rules);
    } else {
        // The same two views move into this group, so an open rule editor survives a change of
        // eligibility. The group itself is new on each redraw and takes its open state from
        // m_savedExpanded.
        auto* saved = new ChargeDisclosure(QStringLiteral("Saved Profiles & Rules"), m_savedExpanded);
        saved->setObjectName(QStringLiteral("savedGroup"));
        connect(saved, &ChargeDisclosure::expandedChanged, this, [this](bool on) { m_savedExpanded = on; });
        saved->contentLayout()->addWidget(Parts::callout(
            QStringLiteral("Saved configurations remain available. They cannot control charging on this computer."),
            QStringLiteral("savedNote")));
        saved->contentLayout()->addWidget(m_profiles);
        saved->contentLayout()->addWidget(m_rules);
        column->addWidget(saved);
    }
    // Hidden at the top of rebuild, and an explicitly hidden widget stays hidden when its new
    // parent is shown.
    m_profiles->show();
    m_rules->show();

    if (active) {
        // Needs both the active state and a profile, so a profile held in any other state isn't
        // announced as applied. Without a name the line reads, for instance, Applied: Charging
        // Profile · 80% limit · 70% resume.
        if (const auto& profile = m_controller.activeProfile()) {
            const QString name = m_controller.activeProfileName().value_or(QStringLiteral("Charging Profile"));
            column->addWidget(Parts::symbolLine(QStringLiteral("checkmark.shield"),
                                                QStringLiteral("Applied: %1 \u00B7 %2% limit \u00B7 %3% resume")
                                                    .arg(name)
                                                    .arg(profile->limit)
                                                    .arg(profile->resumeBelow),
                                                QStringLiteral("appliedProfile"), this));
        }
    }
    if (!m_facts.competitors.isEmpty()) {
        column->addWidget(Parts::symbolLine(QStringLiteral("app.badge"),
                                            QStringLiteral("Also running: %1").arg(m_facts.competitors.join(QStringLiteral(", "))),
                                            QStringLiteral("competitors"), this));
        if (isEligible)
            column->addWidget(Parts::caption(QStringLiteral("Quit other charging utilities before starting TALVORN charging "
                                                            "control."),
                                             QStringLiteral("competitorsNote")));
    }

    addServiceControls(column);

    if (m_controller.busy()) {
        auto* progressRow = new QWidget;
        progressRow->setObjectName(QStringLiteral("progressRow"));
        auto* line = new QHBoxLayout(progressRow);
        line->setContentsMargins(0, 0, 0, 0);
        auto* spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("progress"));
        spinner->setRange(0, 0);
        spinner->setMaximumWidth(120);
        spinner->setTextVisible(false);
        spinner->setAccessibleName(m_controller.isChecking() ? QStringLiteral("Checking charging control")
                                                             : QStringLiteral("Contacting charging service"));
        line->addWidget(spinner, 0, Qt::AlignVCenter);
        if (m_controller.isChecking()) {
            QAbstractButton* cancel = Parts::button(QStringLiteral("Cancel Check"), QStringLiteral("cancelCheckButton"));
            connect(cancel, &QAbstractButton::clicked, this, [this] { m_controller.disconnect(); });
            line->addWidget(cancel, 0, Qt::AlignVCenter);
        }
        line->addStretch();
        column->addWidget(progressRow);
    }
    // The column gives the content its parent, m_body. A child added to a parent that is already
    // visible has to be shown explicitly.
    m_column->addWidget(m_content);
    m_content->show();
}

// An eligible computer without an enabled service gets the install row, an enabled service gets
// the full controls even if the computer isn't eligible, and with neither nothing is added. Which
// buttons are enabled is settled here and changes only with the next rebuild.
void BatteryChargingView::addServiceControls(QVBoxLayout* column) {
    const bool isEligible = eligible();
    const bool isReady = ready();
    const bool busy = m_controller.busy();
    const bool enabledService = m_controller.serviceStatus() == Status::enabled;
    const bool needsApproval = m_controller.serviceStatus() == Status::requiresApproval;
    const bool active = m_controller.state() == QStringLiteral("active");
    const bool failed = m_controller.state() == QStringLiteral("error");
    const bool alone = m_facts.competitors.isEmpty();
    const auto sendOn = [this](QAbstractButton* button, Operation operation) {
        connect(button, &QAbstractButton::clicked, this, [this, operation] { m_controller.send(operation); });
    };
    // Returns null where the desktop has no such settings, so callers test the result before
    // putting it in a row.
    const auto openSettings = [this](const QString& name) -> QAbstractButton* {
        if (!m_controller.canOpenApprovalSettings())
            return nullptr;
        QAbstractButton* open = Parts::button(QStringLiteral("Open Background Services"), name);
        connect(open, &QAbstractButton::clicked, this, [this] { m_controller.openApprovalSettings(); });
        return open;
    };

    if (isEligible && !enabledService) {
        column->addWidget(Parts::callout(QStringLiteral("Charging control uses a signed background service. The system may "
                                                        "ask for administrator approval. Battery monitoring works without it."),
                                         QStringLiteral("installNote")));
        QAbstractButton* install = Parts::button(QStringLiteral("Install Charging Control"), QStringLiteral("installButton"),
                                                 QStringLiteral("bolt.badge.checkmark"));
        // While approval is pending, installing is held back, and refresh and, where available,
        // the settings button are the way on.
        install->setEnabled(isReady && !busy && !needsApproval);
        connect(install, &QAbstractButton::clicked, this, [this] { m_controller.install(); });
        QAbstractButton* refresh = Parts::button(QStringLiteral("Refresh Control Status"), QStringLiteral("refreshInstall"),
                                                 QStringLiteral("arrow.clockwise"));
        refresh->setEnabled(!busy);
        sendOn(refresh, Operation::status);
        QAbstractButton* open = needsApproval ? openSettings(QStringLiteral("openLoginItems")) : nullptr;
        column->addWidget(open ? buttonRow({install, open, refresh}) : buttonRow({install, refresh}));
    } else if (enabledService) {
        column->addWidget(Parts::caption(
            QStringLiteral("Charging control checks this computer before allowing a limit. A check pauses and resumes "
                           "charging, allowing up to three minutes for fresh battery readings before a limit can be "
                           "enabled. Keep power connected and other charging utilities closed."),
            QStringLiteral("controlsNote")));

        auto* limitRow = new QWidget;
        auto* limitLine = new QHBoxLayout(limitRow);
        limitLine->setContentsMargins(0, 0, 0, 0);
        // Label and stepper both start from the controller's limit but aren't connected. A step
        // goes to setLimit, and the label shows the new figure only when the card is redrawn.
        limitLine->addWidget(Parts::callout(QStringLiteral("Charge limit: %1%").arg(m_controller.limit()),
                                            QStringLiteral("limitLabel")),
                             0, Qt::AlignVCenter);
        auto* stepper = new KitStepper(20, 100, 5, m_controller.limit());
        stepper->setObjectName(QStringLiteral("limitStepper"));
        stepper->setAccessibleName(QStringLiteral("Charge limit"));
        stepper->setEnabled(!busy && !active);
        connect(stepper, &KitStepper::valueChanged, this, [this](int value) { m_controller.setLimit(value); });
        limitLine->addWidget(stepper);
        limitLine->addStretch();
        QAbstractButton* check = Parts::button(QStringLiteral("Check Charging Control"), QStringLiteral("checkButton"));
        check->setEnabled(isReady && !busy && !active && alone);
        sendOn(check, Operation::validate);
        limitLine->addWidget(check);
        column->addWidget(limitRow);

        QAbstractButton* start = Parts::button(QStringLiteral("Start Limit"), QStringLiteral("startButton"),
                                               QStringLiteral("battery.75percent"));
        // The conditions of the charging check plus verified(), so starting has to wait until the
        // controller reports a successful check.
        start->setEnabled(isReady && m_controller.verified() && !busy && !active && alone);
        sendOn(start, Operation::start);
        const bool toppingUp = m_controller.topUp();
        QAbstractButton* topUp = Parts::button(toppingUp ? QStringLiteral("Cancel Top Up") : QStringLiteral("Top Up to 100%"),
                                               QStringLiteral("topUpButton"));
        // Unlike Start Limit, this needs a limit already running, and no cycle. Competing
        // utilities don't block it, so a top up can still be cancelled after one of them has
        // started.
        topUp->setEnabled(isReady && !busy && active && !m_controller.cycle());
        sendOn(topUp, toppingUp ? Operation::cancelTopUp : Operation::topUp);
        QAbstractButton* giveBack = Parts::button(QStringLiteral("Return to System"), QStringLiteral("returnButton"),
                                                  QStringLiteral("arrow.uturn.backward"));
        // Doesn't depend on an active limit, eligibility, monitoring or competitors, so charging
        // can be handed back when the other controls are disabled.
        giveBack->setEnabled(!busy);
        sendOn(giveBack, Operation::stop);
        QAbstractButton* refresh = Parts::button(QStringLiteral("Refresh Control Status"), QStringLiteral("refreshControl"),
                                                 QStringLiteral("arrow.clockwise"));
        refresh->setEnabled(!busy);
        sendOn(refresh, Operation::status);
        column->addWidget(buttonRow({start, topUp, giveBack, refresh}));
        column->addWidget(Parts::caption(thresholdsText(m_controller), QStringLiteral("thresholds")));

        auto* discharge = new ChargeDisclosure(QStringLiteral("Discharge Support"), m_dischargeExpanded);
        discharge->setObjectName(QStringLiteral("dischargeGroup"));
        connect(discharge, &ChargeDisclosure::expandedChanged, this, [this](bool on) { m_dischargeExpanded = on; });
        QVBoxLayout* group = discharge->contentLayout();
        group->addWidget(Parts::caption(
            QStringLiteral("This separate check briefly uses battery power while the adapter stays attached, then verifies "
                           "that charging resumes. Keep the computer open, all drives connected, and at least 30% battery."),
            QStringLiteral("dischargeNote")));
        // A missing reason and an empty one count alike: neither disables the check nor shows a
        // warning line.
        const auto& unavailable = m_controller.dischargeUnavailableReason();
        QAbstractButton* dischargeCheck = Parts::button(QStringLiteral("Check Discharge Support"), QStringLiteral("dischargeCheckButton"));
        dischargeCheck->setEnabled(isReady && !busy && m_controller.verified() && !active && alone &&
                                   !(unavailable && !unavailable->isEmpty()));
        sendOn(dischargeCheck, Operation::validateDischarge);
        group->addWidget(dischargeCheck, 0, Qt::AlignLeft);
        if (unavailable && !unavailable->isEmpty())
            group->addWidget(Parts::symbolLine(QStringLiteral("exclamationmark.triangle"), *unavailable,
                                               QStringLiteral("dischargeUnavailable"), this));
        if (m_controller.dischargeVerified())
            group->addWidget(Parts::symbolLine(QStringLiteral("checkmark.shield"),
                                               QStringLiteral("Discharge and adapter recovery verified for this service session."),
                                               QStringLiteral("dischargeVerified"), this));
        column->addWidget(discharge);

        // Taken from m_body, where rebuild had left it hidden, so it has to be shown again.
        // Disabling the view also disables the widgets inside it.
        column->addWidget(m_cycle);
        m_cycle->setEnabled(isReady);
        m_cycle->show();
    }

    if (enabledService) {
        // Repair is offered only after an error with the service still enabled. It needs an
        // eligible computer but not monitoring, and it calls returnToSystem, not the stop request
        // that Return to System sends.
        if (failed) {
            QAbstractButton* repair = Parts::button(QStringLiteral("Repair Registration"), QStringLiteral("repairButton"));
            repair->setEnabled(isEligible && !busy);
            connect(repair, &QAbstractButton::clicked, this, [this] { m_controller.returnToSystem(); });
            QAbstractButton* open = openSettings(QStringLiteral("openLoginItemsRepair"));
            column->addWidget(open ? buttonRow({repair, open}) : buttonRow({repair}));
            column->addWidget(Parts::caption(QStringLiteral("If the service was unavailable during startup, repair reconnects "
                                                            "it after checking that TALVORN has released control. Keep the "
                                                            "app\u2019s drive connected."),
                                             QStringLiteral("repairNote")));
        }
        // Not tied to eligibility, so a service left on a computer that can't be controlled can
        // still be removed.
        QAbstractButton* remove = Parts::button(QStringLiteral("Remove Charging Control"), QStringLiteral("removeButton"));
        remove->setEnabled(!busy);
        connect(remove, &QAbstractButton::clicked, this, [this] { m_controller.remove(); });
        column->addWidget(remove, 0, Qt::AlignLeft);
        column->addWidget(Parts::caption(QStringLiteral("Removal also stops Fan Control profiles and removes the shared "
                                                        "background service after both recovery checks pass."),
                                         QStringLiteral("removeNote")));
    }
}

} // namespace talvorn
