/*
 * Builds the fan page once and then keeps it matched to the controller. The controller's change
 * signal and new statistics samples both run refresh(), which passes state to the status card,
 * picks the card's action button and brings the profile rows up to date. Clicks become calls on
 * the controller, some of them after a confirmation box. Rows are kept by profile id, and their
 * handlers look the profile up in the current library when clicked. While the page is shown, a
 * timer requests the fan state.
 */
#include "TALVORN/power/fans/FanControlPage.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/power/chargepages/ChargeDisclosure.h"
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/power/fans/FanControlText.h"
#include "TALVORN/power/fans/FanProfileEditor.h"
#include "TALVORN/power/fans/FanQuickControls.h"
#include "TALVORN/power/fans/FanStatusCard.h"
#include "TALVORN/vocabulary/StatisticsFollowing.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

using Control = FanControlStatus::Control;
using ServiceStatus = FanControlController::ServiceStatus;

const AdaptiveColor& cyan() {
    static const AdaptiveColor color = V3Palette::adaptive(0x0088A8, 0x5AC8FA);
    return color;
}

KitText* secondary(const QString& text, const QFont& font = V3Palette::detail()) {
    return new KitText(text, font, KitSystemColors::secondaryLabel());
}

QString ruleCount(const FanProfile& profile) {
    return profile.rules.size() == 1 ? QStringLiteral("1 fan")
                                     : QStringLiteral("%1 fans").arg(profile.rules.size());
}

} // namespace

// m_dependencies is declared before m_controller, so it is filled first and the reference is taken
// from the stored copy rather than the moved-from argument. Keep that declaration order.
FanControlPage::FanControlPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(m_dependencies.controller) {
    setObjectName(QStringLiteral("fanControlPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    m_actionHolder = new QWidget;
    auto* actionLayout = new QHBoxLayout(m_actionHolder);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    m_card = new FanStatusCard(m_actionHolder);
    column->addWidget(m_card);

    m_quick = new FanQuickControls(m_controller, m_dependencies.enable);
    column->addWidget(m_quick);

    auto* profiles = new QWidget;
    auto* profileColumn = new QVBoxLayout(profiles);
    profileColumn->setContentsMargins(0, 0, 0, 0);
    profileColumn->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(secondary(QStringLiteral("Save manual speeds or a curve that follows a temperature.")),
                      1);
    m_newProfile = new KitBorderedButton(QStringLiteral("New Profile"));
    m_newProfile->setObjectName(QStringLiteral("fanNewProfile"));
    connect(m_newProfile, &QAbstractButton::clicked, this,
            [this] { edit(makeNewProfile(m_controller.reply())); });
    header->addWidget(m_newProfile);
    profileColumn->addLayout(header);
    m_profileError = new KitText(QString(), V3Palette::detail(), KitSystemColors::red());
    m_profileError->setObjectName(QStringLiteral("fanProfileError"));
    profileColumn->addWidget(m_profileError);
    m_retry = new KitBorderedButton(QStringLiteral("Retry Loading Profiles"));
    m_retry->setObjectName(QStringLiteral("fanRetryProfiles"));
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_controller.loadProfiles(); });
    profileColumn->addWidget(m_retry, 0, Qt::AlignLeft);
    m_empty = secondary(QString());
    m_empty->setObjectName(QStringLiteral("fanProfilesEmpty"));
    profileColumn->addWidget(m_empty);
    m_rowsHolder = new QWidget;
    m_rows = new QVBoxLayout(m_rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    profileColumn->addWidget(m_rowsHolder);
    m_runningNote =
        secondary(QStringLiteral("Return to Automatic before editing or starting another profile."),
                  V3Palette::caption());
    profileColumn->addWidget(m_runningNote);
    auto* surface = new TalvornSurface(QStringLiteral("Profiles"), QStringLiteral("slider.horizontal.3"),
                                       cyan(), profiles);
    surface->setObjectName(QStringLiteral("fanProfiles"));
    column->addWidget(surface);

    auto* service = new ChargeDisclosure(QStringLiteral("Background Service"), false);
    service->setObjectName(QStringLiteral("fanBackgroundService"));
    service->contentLayout()->setSpacing(12);
    service->contentLayout()->setContentsMargins(0, 8, 0, 0);
    service->contentLayout()->addWidget(
        secondary(QStringLiteral("Fan Control and Battery Charging share this service. Removing it stops "
                                 "both kinds of profiles after recovery is confirmed.")));
    auto* remove = new QPushButton(QStringLiteral("Remove Background Service\u2026"));
    remove->setObjectName(QStringLiteral("fanRemoveService"));
    connect(remove, &QAbstractButton::clicked, this, [this] {
        // One pointer guards this box and the delete box, so a single confirmation is up at a
        // time. It is a QPointer and turns null when the closed box deletes itself, which allows
        // the next one.
        if (m_confirmation)
            return;
        auto* box =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("Remove the background service?"),
                            QStringLiteral("Remove the background service?"), QMessageBox::NoButton, this);
        box->setInformativeText(QStringLiteral(
            "TALVORN will stop fan and charging control, confirm recovery, then remove the shared service."));
        QPushButton* confirm =
            box->addButton(QStringLiteral("Stop Profiles and Remove Service"), QMessageBox::DestructiveRole);
        confirm->setObjectName(QStringLiteral("fanConfirmRemoveService"));
        box->addButton(QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Cancel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        // open() returns at once, so the answer arrives here. With a custom button the finished
        // code is not a standard value; comparing clickedButton() with the captured pointer tells
        // confirmation from Cancel or Escape.
        connect(box, &QMessageBox::finished, this, [this, box, confirm] {
            if (box->clickedButton() == confirm)
                m_controller.removeService();
        });
        m_confirmation = box;
        box->open();
    });
    m_removeService = remove;
    service->contentLayout()->addWidget(remove, 0, Qt::AlignLeft);
    m_service = service;
    column->addWidget(service);
    column->addStretch();

    // The interval is only set here; showEvent() starts the timer, so it stays idle on a page that
    // is built but not shown.
    m_refresh.setInterval(refreshMilliseconds);
    connect(&m_refresh, &QTimer::timeout, this, &FanControlPage::requestStatus);
    connect(&m_controller, &FanControlController::changed, this, &FanControlPage::refresh);
    if (m_dependencies.statistics)
        connect(m_dependencies.statistics, &StatisticsFollowing::snapshotChanged, this,
                &FanControlPage::refresh);
    // Several labels above were made without text, so this first pass fills them before any signal
    // arrives.
    refresh();
}

FanControlPage::~FanControlPage() = default;

void FanControlPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_refresh.isActive()) {
        // Each appearance asks at once, then every 3 seconds until the page goes.
        requestStatus();
        m_refresh.start();
    }
}

void FanControlPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_refresh.stop();
}

void FanControlPage::requestStatus() {
    // A refresh never queues behind a request of the user's.
    if (!m_controller.busy())
        m_controller.perform(FanControlController::Operation::status);
}

// The checks run from the most basic obstacle onward: an ineligible computer, a service awaiting
// approval, a service not enabled, then a first load in progress. The reply's own title is used
// once none of these applies, and with no reply that title is "Fan control not confirmed".
QString FanControlPage::cardTitle(const FanControlController& controller) {
    if (!controller.eligible())
        return QStringLiteral("Fan control isn't available on this computer");
    if (controller.serviceStatus() == ServiceStatus::requiresApproval)
        return QStringLiteral("Allow TALVORN's background service");
    if (controller.serviceStatus() != ServiceStatus::enabled)
        return QStringLiteral("Set up fan control");
    if (controller.loadingInitialState())
        return QStringLiteral("Checking fan control\u2026");
    return FanControlStatus{controller.reply()}.title();
}

// Checks eligibility and service state in the order of cardTitle(), but reports a location failure
// ahead of the service state, so it replaces both the approval and the install text.
QString FanControlPage::cardDetail(const FanControlController& controller) {
    if (!controller.eligible())
        return QStringLiteral("Readings still show in System. Saved profiles are kept.");
    if (controller.locationFailure())
        return *controller.locationFailure();
    if (controller.serviceStatus() == ServiceStatus::requiresApproval)
        return FanControlText::allowService;
    if (controller.serviceStatus() != ServiceStatus::enabled)
        return QStringLiteral(
            "Install the background service to choose a speed. This does not change fan control.");
    const FanControlStatus status{controller.reply()};
    switch (status.control()) {
    case Control::app:
        return status.isAtTarget()
                   ? QStringLiteral("The measured speed matches your target. Updates automatically.")
                   : QStringLiteral("The fan is moving toward your target. Updates automatically.");
    case Control::system:
        // Control::system is returned only when a reply exists, so the dereference holds. After a
        // stop, or when the reply allows no start, the controller's text is used, as the
        // invitation to choose a speed would not fit.
        if (status.reply->state == FanReply::State::stopped || !status.reply->canStart)
            return controller.status();
        return QStringLiteral("The system adjusts cooling as needed. Choose a speed below to use TALVORN.");
    case Control::other:
        return QStringLiteral(
            "Another app or TALVORN connection is setting the speed. This panel isn't controlling it.");
    case Control::unconfirmed:
        break;
    }
    return controller.status();
}

// Gives a rule that holds a fixed speed but has its curve fields filled too, so a switch to curve
// mode has two points to begin with instead of none.
FanControlRule FanControlPage::defaultRule(const FanControlReading& reading,
                                           const std::optional<FanReply>& reply) {
    FanControlRule rule;
    rule.fanID = reading.id;
    rule.mode = FanControlRule::Mode::manual;
    // Limits the target to the fan's range: with 1200 to 5000, a target of 800 becomes 1200 and
    // 6000 becomes 5000. Should minimum exceed maximum, the outer min makes maximum win.
    rule.manualRPM = std::min(std::max(reading.minimum, reading.target), reading.maximum);
    rule.sensorID = reply && !reply->sensors.isEmpty() ? reply->sensors.first().id : QString();
    // The curve spans the fan's own range, from its minimum at 35 to its maximum at 75.
    rule.points = {FanCurvePoint{35.0, reading.minimum}, FanCurvePoint{75.0, reading.maximum}};
    rule.hysteresis = 2.0;
    rule.decreaseRPMPerSecond = 100.0;
    return rule;
}

// Builds a value with a fresh id and one default rule for each reported fan, and stores nothing.
// Without a reply the rules stay empty.
FanProfile FanControlPage::makeNewProfile(const std::optional<FanReply>& reply) {
    FanProfile profile{QUuid::createUuid(), QStringLiteral("New Profile"), {}};
    if (reply) {
        for (const FanControlReading& reading : reply->fans)
            profile.rules.append(defaultRule(reading, reply));
    }
    return profile;
}

FanProfileEditor* FanControlPage::editor() const {
    return m_editor;
}

QAbstractButton* FanControlPage::newProfileButton() const {
    return m_newProfile;
}

// An id without a row and a name other than the three both give null. The pointer lasts until
// refreshProfiles() drops that row.
QAbstractButton* FanControlPage::profileButton(const QUuid& id, const QString& which) const {
    const auto found = m_rowById.constFind(id);
    if (found == m_rowById.cend())
        return nullptr;
    if (which == QStringLiteral("start"))
        return found->start;
    if (which == QStringLiteral("edit"))
        return found->edit;
    if (which == QStringLiteral("delete"))
        return found->remove;
    return nullptr;
}

void FanControlPage::edit(const FanProfile& profile) {
    // One editor at a time: the QPointer clears itself when the closed editor is deleted, so a
    // second call while it is open does nothing.
    if (m_editor)
        return;
    // A sensor is labelled by the latest reading with its id.
    FanRuleEditor::SensorLabel label;
    if (m_dependencies.statistics) {
        // The editor can call this function after edit() has returned, so it holds the statistics
        // through a QPointer and reads the hardware afresh each time. It gives no label when the
        // source is gone, has no hardware sample or does not list the id.
        label = [statistics = QPointer<StatisticsFollowing>(m_dependencies.statistics)](
                    const QString& id) -> std::optional<QString> {
            if (!statistics)
                return std::nullopt;
            const std::optional<platform::HardwareSnapshot> hardware = statistics->hardware();
            if (!hardware)
                return std::nullopt;
            for (const platform::SensorReading& reading : hardware->sensors.values) {
                if (reading.id == id)
                    return reading.name;
            }
            return std::nullopt;
        };
    }
    m_editor = new FanProfileEditor(m_controller, profile, this, std::move(label));
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

void FanControlPage::requestDelete(const FanProfile& profile) {
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete profile?"),
                                QStringLiteral("Delete profile?"), QMessageBox::NoButton, this);
    box->setInformativeText(QStringLiteral("This removes the saved profile from this computer."));
    QPushButton* confirm =
        box->addButton(QStringLiteral("Delete ") + profile.name, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("fanConfirmDelete"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The box outlasts this call, and the profile reference may not, so the handler takes a copy
    // of the id. Deletion then names the profile by id, whatever its place or name is by that
    // time.
    const QUuid id = profile.id;
    connect(box, &QMessageBox::finished, this, [this, box, confirm, id] {
        if (box->clickedButton() == confirm)
            m_controller.deleteProfile(id);
    });
    m_confirmation = box;
    box->open();
}

QList<platform::FanReading> FanControlPage::measuredFans() const {
    if (!m_dependencies.statistics)
        return {};
    const std::optional<platform::HardwareSnapshot> hardware = m_dependencies.statistics->hardware();
    if (!hardware)
        return {};
    return hardware->sensors.fans;
}

void FanControlPage::refresh() {
    m_card->update(FanStatusCard::Inputs{FanControlStatus{m_controller.reply()}, cardTitle(m_controller),
                                         cardDetail(m_controller), m_controller.pendingOperation(),
                                         m_controller.loadingInitialState(), measuredFans()});
    refreshAction();
    refreshProfiles();
    const auto status = m_controller.serviceStatus();
    m_service->setVisible(status == ServiceStatus::enabled || status == ServiceStatus::requiresApproval);
    m_removeService->setEnabled(!m_controller.busy());
}

// Chooses a kind first, then replaces the button if the kind differs from the last one, and
// finally sets its enabled state. An empty kind means no button.
void FanControlPage::refreshAction() {
    QString kind;
    if (!m_controller.eligible()) {
        kind.clear();
    } else if (m_controller.serviceStatus() == ServiceStatus::requiresApproval) {
        // Without a way to open the settings there is no approval button, so the click handler
        // below can call the function without testing it.
        kind = m_dependencies.openApprovalSettings ? QStringLiteral("approval") : QString();
    } else if (m_controller.serviceStatus() == ServiceStatus::enabled) {
        const auto& reply = m_controller.reply();
        // With the service enabled, the way back to automatic is offered while a lease is held,
        // while there is no reply, or after a failed recovery. Otherwise the card has no button.
        if (m_controller.holdsLease() || !reply || reply->state == FanReply::State::recoveryFailed)
            kind = QStringLiteral("automatic");
    } else {
        kind = QStringLiteral("install");
    }
    // An unchanged kind keeps the existing button, so frequent refreshes do not take away its
    // focus or interrupt a press.
    if (kind != m_actionKind) {
        delete m_action;
        m_action = nullptr;
        m_actionKind = kind;
        if (kind == QStringLiteral("approval")) {
            auto* button = new KitBorderedButton(QStringLiteral("Allow the Service\u2026"));
            button->setProminent(true);
            connect(button, &QAbstractButton::clicked, this,
                    [this] { m_dependencies.openApprovalSettings(); });
            m_action = button;
        } else if (kind == QStringLiteral("automatic")) {
            auto* button = new KitBorderedButton(QStringLiteral("Use Automatic"));
            button->setToolTip(QStringLiteral("Return fan control to the system"));
            connect(button, &QAbstractButton::clicked, this,
                    [this] { m_controller.perform(FanControlController::Operation::stop); });
            m_action = button;
        } else if (kind == QStringLiteral("install")) {
            auto* button = new KitBorderedButton(QStringLiteral("Install Service"));
            button->setProminent(true);
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (m_dependencies.enable)
                    m_dependencies.enable();
                m_controller.installService();
            });
            m_action = button;
        }
        if (m_action) {
            m_action->setObjectName(QStringLiteral("fanCardAction"));
            m_actionHolder->layout()->addWidget(m_action);
        }
    }
    // These flags depend on state that can change while the kind stays the same, so they are set
    // on every pass. Both kinds have a button by now, new or kept, so m_action is not null.
    if (kind == QStringLiteral("automatic"))
        m_action->setEnabled(!m_controller.busy() && !m_controller.loadingInitialState());
    else if (kind == QStringLiteral("install"))
        m_action->setEnabled(!m_controller.busy() && !m_controller.locationFailure());
    m_actionHolder->setVisible(m_action != nullptr);
}

// Builds the widgets and click handlers of one row; refreshProfiles() fills in the texts, flags
// and visibility afterwards. The row has no parent until it is added to m_rows, whose layout then
// takes it in.
FanControlPage::ProfileRow FanControlPage::makeRow(const FanProfile& profile) {
    ProfileRow row;
    row.row = new QWidget;
    auto* column = new QVBoxLayout(row.row);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(10);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    row.name = new KitText(QString(), V3Palette::emphasis(), KitSystemColors::label());
    names->addWidget(row.name);
    row.summary = secondary(QString(), V3Palette::caption());
    names->addWidget(row.summary);
    line->addLayout(names, 1);
    row.current = new QWidget;
    auto* current = new QHBoxLayout(row.current);
    current->setContentsMargins(0, 0, 0, 0);
    current->setSpacing(4);
    current->addWidget(
        new SymbolTile(QStringLiteral("checkmark.circle"), 12, KitSystemColors::green(), QSizeF(16, 16)));
    current->addWidget(new KitText(QStringLiteral("Current"), V3Palette::detail(), KitSystemColors::green()));
    line->addWidget(row.current);
    const QUuid id = profile.id;
    // A row stays while its profile is renamed or changed, so the buttons keep the id and search
    // the current library on click. The result is a copy; a missing library or id gives nothing,
    // and the click then has no effect.
    auto findProfile = [this, id]() -> std::optional<FanProfile> {
        if (!m_controller.library())
            return std::nullopt;
        for (const FanProfile& candidate : m_controller.library()->profiles)
            if (candidate.id == id)
                return candidate;
        return std::nullopt;
    };
    row.start = new KitBorderedButton(QStringLiteral("Start"));
    connect(row.start, &QAbstractButton::clicked, this, [this, findProfile] {
        const auto profile = findProfile();
        if (!profile)
            return;
        if (m_dependencies.enable)
            m_dependencies.enable();
        m_controller.perform(FanControlController::Operation::start, *profile);
    });
    row.edit = new KitBorderedButton(QStringLiteral("Edit"));
    connect(row.edit, &QAbstractButton::clicked, this, [this, findProfile] {
        if (const auto profile = findProfile())
            edit(*profile);
    });
    row.remove = new KitBorderedButton(QStringLiteral("Delete"));
    connect(row.remove, &QAbstractButton::clicked, this, [this, findProfile] {
        if (const auto profile = findProfile())
            requestDelete(*profile);
    });
    for (QAbstractButton* button : {row.start, row.edit, row.remove})
        line->addWidget(button);
    column->addLayout(line);
    row.validation = secondary(QString(), V3Palette::caption());
    column->addWidget(row.validation);
    return row;
}

// Works in two stages: first the set of rows is matched to the library's ids, then the content of
// every row is set. The second stage relies on the first having made a row for each profile.
void FanControlPage::refreshProfiles() {
    const auto& library = m_controller.library();
    const auto limits = m_controller.fanLimits();
    const bool canEdit = m_controller.canEditProfiles();
    // A new profile needs permission to edit, known fan limits, a loaded library and room in it;
    // at maximumProfiles the button is off.
    m_newProfile->setEnabled(canEdit && !limits.empty() && library &&
                             library->profiles.size() < FanProfileLibrary::maximumProfiles);
    const auto& error = m_controller.profileError();
    m_profileError->setText(error.value_or(QString()));
    m_profileError->setVisible(error.has_value());
    // Retry is for the case where no library is loaded. With a library present the error text
    // shows on its own.
    m_retry->setVisible(error.has_value() && !library);
    // A library that has not loaded does not count as empty: the note stays hidden until a loaded
    // one turns out to have no profiles.
    const bool empty = library && library->profiles.isEmpty();
    m_empty->setText(limits.empty()
                         ? QStringLiteral("Profiles are available once current fan readings are confirmed.")
                         : QStringLiteral("No saved profiles yet."));
    m_empty->setVisible(empty);

    QList<QUuid> order;
    if (library) {
        for (const FanProfile& profile : library->profiles)
            order.append(profile.id);
    }
    // Going from A, B to B, D deletes A's row, takes B out of the layout without deleting it,
    // builds D and adds B, then D. With an unchanged order the widgets stay in place.
    if (order != m_rowOrder) {
        // Rows are kept by profile id; only a change of the set or its order lays them out again.
        for (auto it = m_rowById.begin(); it != m_rowById.end();) {
            if (!order.contains(it.key())) {
                delete it->row;
                it = m_rowById.erase(it);
            } else {
                m_rows->removeWidget(it->row);
                ++it;
            }
        }
        // The conditional yields a list by value, which the loop keeps alive; without a library it
        // is empty and no row is made.
        for (const FanProfile& profile : library ? library->profiles : QList<FanProfile>{}) {
            if (!m_rowById.contains(profile.id))
                m_rowById.insert(profile.id, makeRow(profile));
            m_rows->addWidget(m_rowById.value(profile.id).row);
        }
        m_rowOrder = order;
    }
    const auto& reply = m_controller.reply();
    for (const FanProfile& profile : library ? library->profiles : QList<FanProfile>{}) {
        // operator[] would insert an entry of null pointers for an unknown id; the stage above has
        // made sure that each id is present.
        const ProfileRow& row = m_rowById[profile.id];
        row.name->setText(profile.name);
        row.summary->setText(ruleCount(profile));
        row.current->setVisible(reply && reply->profile && reply->profile->id == profile.id);
        // While the module is off the button stays clickable without canStart(), because its
        // handler calls the enable callback before it requests the start.
        row.start->setEnabled(m_controller.canStart(profile) || !m_controller.enabled());
        row.start->setAccessibleName(QStringLiteral("Start ") + profile.name);
        // Editing needs the fan limits and deleting does not, so a profile can be removed before
        // fan readings are confirmed.
        row.edit->setEnabled(canEdit && !limits.empty());
        row.edit->setAccessibleName(QStringLiteral("Edit ") + profile.name);
        row.remove->setEnabled(canEdit);
        row.remove->setAccessibleName(QStringLiteral("Delete ") + profile.name);
        // Without limits there is nothing to check the rules against, so no message is shown.
        const std::optional<QString> message =
            limits.empty() ? std::nullopt : profile.validationMessage(limits);
        row.validation->setText(message.value_or(QString()));
        row.validation->setVisible(message.has_value());
    }
    m_rowsHolder->setVisible(!m_rowOrder.isEmpty());
    m_runningNote->setVisible(m_controller.isRunning());
}

} // namespace talvorn
